// qmworkbookread MEMORY-MiB [FILE]: reads the first sheet of a workbook and writes it to the
// standard output as a WorkbookFrame. The program runs it for every import, so that a file
// that crashes a reader or fills memory ends this process, not the program's windows.
// Without FILE the path comes on the standard input, ended by a NUL byte: the program starts
// the reader while the user is still choosing the file, so the start costs no waiting.
#include "core/files/workbookfile.h"
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {
void limit(int resource, rlim_t value)
{
    struct rlimit r {
        value, value
    };
    setrlimit(resource, &r);
}

// The path up to its NUL byte; empty when the program went away first.
QString pathFromInput()
{
    QByteArray path;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return QString();
        const char *end = static_cast<const char *>(memchr(buffer, '\0', size_t(n)));
        path.append(buffer, end ? end - buffer : n);
        if (end)
            return QString::fromUtf8(path);
        if (path.size() > 65536)
            return QString();
    }
}

bool writeAll(const QByteArray &bytes)
{
    // a pipe as large as the frame, so the program takes it in one or two reads
    const int wanted = int(qMin<qsizetype>(bytes.size(), 16 << 20));
    if (fcntl(STDOUT_FILENO, F_SETPIPE_SZ, wanted) < 0)
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(qMin<qsizetype>(left, 16 << 20)));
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
    if (argc != 2 && argc != 3)
        return 2;
    const long memoryMiB = std::strtol(argv[1], nullptr, 10);
    if (memoryMiB > 0)
        limit(RLIMIT_AS, rlim_t(memoryMiB) << 20);
    limit(RLIMIT_CORE, 0);    // a crash leaves no core file behind
    limit(RLIMIT_FSIZE, 0);   // the reader writes no file
    limit(RLIMIT_CPU, 300);   // the program kills it long before, this is in case it cannot

    const QString fileName = argc == 3 ? QString::fromLocal8Bit(argv[2]) : pathFromInput();
    if (fileName.isEmpty())
        return 2;
    QByteArray frame;
    try {
        WorkbookFile file;
        file.open(fileName);
        frame = WorkbookFrame::encode(file);
    } catch (const std::bad_alloc &) {
        frame = WorkbookFrame::encodeFailure(WorkbookFile::Failure::TooLarge);
    }
    return writeAll(frame) ? 0 : 1;
}
