#include "core/files/workbookreader.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

WorkbookReader::ChildLimits g_limits;

// A reader child and the memory file its frame goes into: made and sized here, sealed against
// resizing once the child says the frame is written, then mapped for reading.
class ReaderChild : public QProcess
{
public:
    explicit ReaderChild(QObject *parent) : QProcess(parent) {}
    ~ReaderChild() override { closeFrameFile(); }
    void closeFrameFile()
    {
        if (frameFd >= 0)
            ::close(frameFd);
        frameFd = -1;
    }
    int frameFd = -1;
};

// A reader started ahead, waiting on its standard input for the path, with the limits it
// was started under.
QPointer<ReaderChild> g_spare;
WorkbookReader::ChildLimits g_spareLimits;

const QString ReaderName = QStringLiteral("qmworkbookread");

std::unique_ptr<ReaderChild> startReader(const QString &program, const WorkbookReader::ChildLimits &limits, QObject *parent)
{
    auto child = std::make_unique<ReaderChild>(parent);
    // room for the largest frame; the file takes memory only where the child writes
    const int fd = memfd_create("qmworkbookframe", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return child;
    child->frameFd = fd;
    if (ftruncate(fd, WorkbookFrame::maxSize(WorkbookLimits())) != 0) {
        child->closeFrameFile();
        return child;
    }
    child->setProgram(program);
    child->setArguments({QString::number(limits.memoryMiB), QStringLiteral("--frame-fd"), QString::number(fd)});
    // only this child inherits the file, under the same number
    child->setChildProcessModifier([fd] { fcntl(fd, F_SETFD, 0); });
    child->setStandardErrorFile(QProcess::nullDevice());
    child->start(QIODevice::ReadWrite);
    return child;
}

// The spare if it is still waiting and was started under today's limits; else a new reader.
std::unique_ptr<ReaderChild> takeReader(const QString &program, const WorkbookReader::ChildLimits &limits)
{
    std::unique_ptr<ReaderChild> spare(g_spare.data());
    g_spare.clear();
    if (spare) {
        spare->setParent(nullptr);
        if (spare->state() != QProcess::NotRunning && spare->program() == program
            && g_spareLimits.memoryMiB == limits.memoryMiB)
            return spare;
    }
    return startReader(program, limits, nullptr);
}

// The frame the child wrote, mapped read-only once the file can no longer shrink under it.
class SharedFrame
{
public:
    SharedFrame(int fd, qsizetype size)
    {
        struct stat st = {};
        if (size < WorkbookFrame::HeaderBytes || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0
            || fstat(fd, &st) != 0 || st.st_size < size)
            return;
        void *map = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            m_map = map;
            m_size = size;
        }
    }
    ~SharedFrame()
    {
        if (m_map)
            munmap(m_map, size_t(m_size));
    }
    SharedFrame(const SharedFrame &) = delete;
    SharedFrame &operator=(const SharedFrame &) = delete;
    // the bytes, not copied; empty when the file could not be mapped
    QByteArray bytes() const { return QByteArray::fromRawData(static_cast<const char *>(m_map), m_map ? m_size : 0); }

private:
    void *m_map = nullptr;
    qsizetype m_size = 0;
};

// A child whose work is done ends without being waited for; the application reaps it.
void letEnd(std::unique_ptr<ReaderChild> child)
{
    child->closeFrameFile();
    if (child->state() == QProcess::NotRunning)
        return;
    child->kill();
    if (QCoreApplication::instance()) {
        ReaderChild *ending = child.release();
        ending->setParent(QCoreApplication::instance());
        QObject::connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
    } else {
        child->waitForFinished(5000);
    }
}

const QString &messageOf(WorkbookFile::Failure f)
{
    switch (f) {
    case WorkbookFile::Failure::NotFound:
        return WorkbookText::NotFound;
    case WorkbookFile::Failure::CannotOpen:
        return WorkbookText::CannotOpen;
    case WorkbookFile::Failure::Encrypted:
        return WorkbookText::Encrypted;
    case WorkbookFile::Failure::NoSheet:
        return WorkbookText::NoSheet;
    case WorkbookFile::Failure::TooLarge:
        return WorkbookText::TooLarge;
    default:
        return WorkbookText::Unreadable;
    }
}

}

void WorkbookReader::setChildLimits(const ChildLimits &limits) { g_limits = limits; }

WorkbookReader::ChildLimits WorkbookReader::childLimits() { return g_limits; }

QString WorkbookReader::readerProgram()
{
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + ReaderName;
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
#ifdef QM_BUILD_PROGRAM_DIR
    // tests and benchmarks run from the build tree
    const QString built = QStringLiteral(QM_BUILD_PROGRAM_DIR "/") + ReaderName;
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return QString();
}

void WorkbookReader::prepare()
{
    if (!QCoreApplication::instance() || (g_spare && g_spare->state() != QProcess::NotRunning))
        return;
    delete g_spare.data();
    const QString program = readerProgram();
    if (program.isEmpty())
        return;
    // the application owns it, so a spare never used ends with the program
    g_spare = startReader(program, g_limits, QCoreApplication::instance()).release();
    g_spareLimits = g_limits;
}

WorkbookReader::WorkbookReader() = default;

WorkbookReader::~WorkbookReader() = default;

void WorkbookReader::close()
{
    m_kind = Kind::None;
    m_rowCount = m_columnCount = 0;
    m_cells.reset();
}

bool WorkbookReader::fail(const QString &text, const QString &fileName)
{
    close();
    m_error = text.arg(QDir::toNativeSeparators(fileName));
    return false;
}

bool WorkbookReader::open(const QString &fileName)
{
    close();
    m_error.clear();
    if (!QFileInfo::exists(fileName))
        return fail(WorkbookText::NotFound, fileName);
    const QString program = readerProgram();
    if (program.isEmpty())
        return fail(WorkbookText::NoReader, fileName);

    const ChildLimits limits = g_limits;
    std::unique_ptr<ReaderChild> child = takeReader(program, limits);
    if (child->frameFd < 0 || !child->waitForStarted(qMax(1000, limits.timeoutMs))) {
        letEnd(std::move(child));
        return fail(WorkbookText::NoReader, fileName);
    }
    // the absolute path, so the reader never depends on its own working folder
    child->write(QFileInfo(fileName).absoluteFilePath().toUtf8() + '\0');
    child->closeWriteChannel();

    // the child says only that its frame is written, and how long it is
    QElapsedTimer clock;
    clock.start();
    QByteArray notice;
    bool timedOut = false;
    while (notice.size() < WorkbookFrame::NoticeBytes && child->state() != QProcess::NotRunning) {
        const qint64 left = limits.timeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        child->waitForReadyRead(int(qMin<qint64>(left, 1000)));
        notice += child->read(WorkbookFrame::NoticeBytes + 1 - notice.size());
    }
    if (child->state() == QProcess::NotRunning)
        notice += child->read(WorkbookFrame::NoticeBytes + 1 - notice.size());
    const qsizetype size = WorkbookFrame::sharedFrameSize(notice);
    const int fd = std::exchange(child->frameFd, -1);
    letEnd(std::move(child));
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    if (timedOut)
        return fail(WorkbookText::TimedOut, fileName);
    // no notice: a crash or a limit the child ran into; the file did that, whatever it is
    if (size < 0)
        return fail(WorkbookText::Unreadable, fileName);
    if (size > WorkbookFrame::maxSize(WorkbookLimits()))
        return fail(WorkbookText::TooLarge, fileName);

    WorkbookFrame::Sheet sheet;
    {
        const SharedFrame frame(fd, size);
        if (!WorkbookFrame::decode(frame.bytes(), WorkbookLimits(), &sheet))
            return fail(WorkbookText::Unreadable, fileName);
    }
    if (sheet.failure != WorkbookFile::Failure::None)
        return fail(messageOf(sheet.failure), fileName);
    m_cells = std::make_unique<WorkbookCells>(std::move(sheet.cells));
    m_rowCount = sheet.rows;
    m_columnCount = sheet.columns;
    m_kind = sheet.kind;
    return true;
}

QString WorkbookReader::cellText(int row, int col) const
{
    if (!m_cells || row < 0 || col < 0 || row >= m_rowCount || col >= m_columnCount)
        return QString();
    return m_cells->text(row, col);
}
