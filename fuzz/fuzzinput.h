#pragma once
#include <QByteArray>
#include <QString>
#include <sys/mman.h>
#include <unistd.h>

// The fuzz input as a file the readers can open by name, kept in memory (FreeXL and minizip
// open files, not buffers).
class MemoryFile
{
public:
    MemoryFile(const uint8_t *data, size_t size) : m_fd(memfd_create("fuzz", 0))
    {
        size_t done = 0;
        while (m_fd >= 0 && done < size) {
            const ssize_t n = write(m_fd, data + done, size - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    QString name() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

private:
    int m_fd;
};
