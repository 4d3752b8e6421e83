// qmworkbookread MEMORY-MiB FILE: reads the first sheet of a workbook and writes it to the
// standard output as a WorkbookFrame. The program runs it for every import, so that a file
// that crashes a reader or fills memory ends this process, not the program's windows.
// qmworkbookread MEMORY-MiB --frame-fd N [CELLS]: the form the program uses (CELLS: the
// limit on cells, when not the usual one). The path comes on the
// standard input, ended by a NUL byte (the program starts the reader while the user is still
// choosing the file, so the start costs no waiting); the frame goes into the memory file N
// the program made and sized, written as the sheet is read (only the row being read is kept
// here), and the standard output says only "QMSH" and the frame's size, so the sheet is
// never copied through a pipe nor held whole in this process.
#include "core/files/workbookfile.h"
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <algorithm>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void limit(int resource, rlim_t value)
{
    struct rlimit r {
        value, value
    };
    setrlimit(resource, &r);
}

// Started ahead, the reader waits while the user chooses the file: until the path comes it
// touches the heap's pages, and keeps large blocks on that heap, so the read does not wait on
// the kernel for memory. Started when the path is already there, it does none of this.
void warmHeapWhileWaiting(size_t bytes)
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    char *p = static_cast<char *>(malloc(bytes));
    if (!p)
        return;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const size_t chunk = size_t(1) << 20;
    for (size_t at = 0; at < bytes && poll(&input, 1, 0) == 0; at += chunk)
        for (size_t i = at; i < std::min(bytes, at + chunk); i += 4096)
            p[i] = 1;
    asm volatile("" : : "r"(p) : "memory");   // the touching is the point: keep it
    free(p);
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

// The reading's answer to the program: the frame's size once it is written.
bool notice(qsizetype size) { return size >= 0 && writeAll(WorkbookFrame::sharedNotice(size)); }
}

int main(int argc, char **argv)
{
    const bool shared = (argc == 4 || argc == 5) && std::strcmp(argv[2], "--frame-fd") == 0;
    if (argc != 3 && !shared)
        return 2;
    WorkbookLimits limits;
    if (argc == 5)
        limits.cells = qBound<qsizetype>(1, std::strtoll(argv[4], nullptr, 10), limits.cells);
    const long memoryMiB = std::strtol(argv[1], nullptr, 10);
    if (memoryMiB > 0)
        limit(RLIMIT_AS, rlim_t(memoryMiB) << 20);
    limit(RLIMIT_CORE, 0);    // a crash leaves no core file behind
    limit(RLIMIT_FSIZE, 0);   // the reader writes no file
    limit(RLIMIT_CPU, 300);   // the program kills it long before, this is in case it cannot

    const int frameFd = shared ? int(std::strtol(argv[3], nullptr, 10)) : -1;
    if (shared)
        warmHeapWhileWaiting(size_t(24) << 20);
    const QString fileName = shared ? pathFromInput() : QString::fromLocal8Bit(argv[2]);
    if (fileName.isEmpty())
        return 2;
    const WorkbookExcess outOfMemory{WorkbookExcess::What::Memory, 0, qint64(memoryMiB) << 20};
    if (shared) {
        struct stat st = {};
        if (fstat(frameFd, &st) != 0)
            return 1;
        WorkbookFrame::Writer frame(frameFd, qsizetype(st.st_size));
        qsizetype size = -1;
        try {
            WorkbookFile file(limits);
            file.open(fileName, &frame);
            size = frame.finish(file);
        } catch (const std::bad_alloc &) {
            size = frame.finishFailure(WorkbookFile::Failure::TooLarge, outOfMemory);
        }
        return notice(size) ? 0 : 1;
    }
    QByteArray bytes;
    try {
        WorkbookFrame::Writer frame(&bytes);
        WorkbookFile file(limits);
        file.open(fileName, &frame);
        frame.finish(file);
    } catch (const std::bad_alloc &) {
        bytes = WorkbookFrame::encodeFailure(WorkbookFile::Failure::TooLarge, outOfMemory);
    }
    return writeAll(bytes) ? 0 : 1;
}
