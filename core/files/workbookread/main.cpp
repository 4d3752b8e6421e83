// qmworkbookread MEMORY-MiB FILE: reads the first sheet of a workbook and writes it to the
// standard output as a WorkbookFrame. The program runs it for every import, so that a file
// that crashes a reader or fills memory ends this process, not the program's windows.
#include "core/files/workbookfile.h"
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {
void limit(int resource, rlim_t value)
{
    struct rlimit r {value, value};
    setrlimit(resource, &r);
}

bool writeAll(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(qMin<qsizetype>(left, 1 << 20)));
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const long memoryMiB = std::strtol(argv[1], nullptr, 10);
    if (memoryMiB > 0)
        limit(RLIMIT_AS, rlim_t(memoryMiB) << 20);
    limit(RLIMIT_CORE, 0);    // a crash leaves no core file behind
    limit(RLIMIT_FSIZE, 0);   // the reader writes no file
    limit(RLIMIT_CPU, 300);   // the program kills it long before, this is in case it cannot

    QByteArray frame;
    try {
        WorkbookFile file;
        file.open(QString::fromLocal8Bit(argv[2]));
        frame = WorkbookFrame::encode(file);
    } catch (const std::bad_alloc &) {
        frame = WorkbookFrame::encodeFailure(WorkbookFile::Failure::TooLarge);
    }
    return writeAll(frame) ? 0 : 1;
}
