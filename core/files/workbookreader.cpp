#include "core/files/workbookreader.h"
#include "core/data/numbertext.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <cmath>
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
    child->setArguments({QString::number(limits.memoryMiB), QStringLiteral("--frame-fd"), QString::number(fd),
                         QString::number(limits.cells)});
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
            && g_spareLimits.memoryMiB == limits.memoryMiB && g_spareLimits.cells == limits.cells)
            return spare;
    }
    return startReader(program, limits, nullptr);
}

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

// The frame the child wrote, mapped read-only once the file can no longer shrink under it;
// the program reads the cells from here for as long as the sheet is open. Owns the file.
class WorkbookReader::SharedFrame
{
public:
    SharedFrame(int fd, qsizetype size) : m_fd(fd)
    {
        struct stat st = {};
        if (size < WorkbookFrame::HeaderBytes || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0
            || fstat(fd, &st) != 0 || st.st_size < size)
            return;
        void *map = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            m_map = map;
            m_size = size;
        }
    }
    ~SharedFrame()
    {
        if (m_map)
            munmap(m_map, size_t(m_size));
        ::close(m_fd);
    }
    SharedFrame(const SharedFrame &) = delete;
    SharedFrame &operator=(const SharedFrame &) = delete;
    // the bytes, not copied; empty when the file could not be mapped
    QByteArrayView bytes() const { return QByteArrayView(static_cast<const char *>(m_map), m_map ? m_size : 0); }

private:
    int m_fd;
    void *m_map = nullptr;
    qsizetype m_size = 0;
};

namespace {
QString megabytes(qint64 bytes)
{
    // rounded up, so a file just over a limit never reads as being at it
    return GeneralNumberText(std::ceil(double(bytes) * 10 / (1 << 20)) / 10);
}

// How the wait for the child ended.
enum class Waited { Notice, Ended, TimedOut, Stopped };

// Waits for the child's notice in an event loop; at each period of the time limit asks `goOn`.
Waited waitInLoop(QProcess *child, int timeoutMs, const WorkbookReader::GoOn *goOn, QEventLoop **current,
                  const bool *cancelled, QByteArray *notice)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QElapsedTimer clock;
    clock.start();
    bool stopped = false, timedOut = false;
    const auto complete = [&] { return notice->size() >= WorkbookFrame::NoticeBytes; };
    const auto take = [&] {
        *notice += child->read(WorkbookFrame::NoticeBytes + 1 - notice->size());
        if (complete())
            loop.quit();
    };
    QObject::connect(child, &QProcess::readyReadStandardOutput, &loop, take);
    QObject::connect(child, &QProcess::finished, &loop, [&] {
        take();
        loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        if (complete() || child->state() == QProcess::NotRunning)
            return;
        if (!goOn) {
            timedOut = true;
            loop.quit();
        } else if ((*goOn)(clock.elapsed())) {
            limit.start(timeoutMs);
        } else if (!complete()) {   // the sheet may have come while the question was open
            stopped = true;
            loop.quit();
        }
    });
    *notice += child->read(WorkbookFrame::NoticeBytes + 1 - notice->size());
    if (!complete() && child->state() != QProcess::NotRunning) {
        limit.start(timeoutMs);
        *current = &loop;
        loop.exec();
        *current = nullptr;
    }
    if (*cancelled || stopped)
        return Waited::Stopped;
    if (timedOut)
        return Waited::TimedOut;
    return complete() ? Waited::Notice : Waited::Ended;
}

// Waits for the child's notice here, up to the time limit.
Waited waitHere(QProcess *child, int timeoutMs, QByteArray *notice)
{
    QElapsedTimer clock;
    clock.start();
    while (notice->size() < WorkbookFrame::NoticeBytes && child->state() != QProcess::NotRunning) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return Waited::TimedOut;
        child->waitForReadyRead(int(qMin<qint64>(left, 1000)));
        *notice += child->read(WorkbookFrame::NoticeBytes + 1 - notice->size());
    }
    if (child->state() == QProcess::NotRunning)
        *notice += child->read(WorkbookFrame::NoticeBytes + 1 - notice->size());
    return notice->size() >= WorkbookFrame::NoticeBytes ? Waited::Notice : Waited::Ended;
}
}

QString WorkbookText::tooLarge(const QString &fileName, const WorkbookExcess &e)
{
    using W = WorkbookExcess::What;
    const QString limit = QString::number(e.limit);
    QString what;
    switch (e.what) {
    case W::FileBytes:
        what = QStringLiteral("文件有%1 MB，限度是%2 MB").arg(megabytes(e.found), megabytes(e.limit));
        break;
    case W::PartBytes:
        what = e.found > 0
                   ? QStringLiteral("其中的共享文字解压后有%1 MB，限度是%2 MB").arg(megabytes(e.found), megabytes(e.limit))
                   : QStringLiteral("其中的共享文字解压后多于限度%1 MB").arg(megabytes(e.limit));
        break;
    case W::SheetBytes:
        what = e.found > 0
                   ? QStringLiteral("工作表解压后有%1 MB，限度是%2 MB").arg(megabytes(e.found), megabytes(e.limit))
                   : QStringLiteral("工作表解压后多于限度%1 MB").arg(megabytes(e.limit));
        break;
    case W::Depth:
        what = QStringLiteral("单元格文字的嵌套多于限度%1层").arg(limit);
        break;
    case W::SharedStrings:
        what = QStringLiteral("共享文字多于限度%1条").arg(limit);
        break;
    case W::Cells:
        what = QStringLiteral("工作表有%1个有内容的单元格（%2行×%3列），限度是%4个单元格")
                   .arg(QString::number(e.found), QString::number(e.rows), QString::number(e.columns), limit);
        break;
    case W::TextBytes:
        what = e.found > 0
                   ? QStringLiteral("单元格文字共有%1 MB，限度是%2 MB").arg(megabytes(e.found), megabytes(e.limit))
                   : QStringLiteral("单元格文字多于限度%1 MB").arg(megabytes(e.limit));
        break;
    case W::Memory:
        what = QStringLiteral("读取它所需的内存多于读取程序的限度%1 MB").arg(megabytes(e.limit));
        break;
    case W::None:
        what = QStringLiteral("数据过多或结构异常");
        break;
    }
    return TooLarge.arg(QDir::toNativeSeparators(fileName), what);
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
    m_sheet = {};
    m_frame.reset();
}

bool WorkbookReader::fail(const QString &text, const QString &fileName)
{
    close();
    m_error = text.arg(QDir::toNativeSeparators(fileName));
    return false;
}

bool WorkbookReader::open(const QString &fileName) { return read(fileName, nullptr, false); }

bool WorkbookReader::open(const QString &fileName, const GoOn &goOn)
{
    return read(fileName, goOn ? &goOn : nullptr, true);
}

void WorkbookReader::cancel()
{
    m_cancelled = true;
    if (m_loop)
        m_loop->quit();
}

bool WorkbookReader::read(const QString &fileName, const GoOn *goOn, bool inLoop)
{
    close();
    m_error.clear();
    m_cancelled = m_stopped = false;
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
    QByteArray notice;
    const Waited waited = inLoop && QCoreApplication::instance()
                              ? waitInLoop(child.get(), limits.timeoutMs, goOn, &m_loop, &m_cancelled, &notice)
                              : waitHere(child.get(), limits.timeoutMs, &notice);
    const qsizetype size = WorkbookFrame::sharedFrameSize(notice);
    const int fd = std::exchange(child->frameFd, -1);
    letEnd(std::move(child));
    auto frame = std::make_unique<SharedFrame>(fd, waited == Waited::Notice ? size : 0);
    if (waited == Waited::Stopped) {
        m_stopped = true;
        return fail(WorkbookText::Stopped, fileName);
    }
    if (waited == Waited::TimedOut)
        return fail(WorkbookText::TimedOut, fileName);
    // no notice: a crash or a limit the child ran into; the file did that, whatever it is
    if (size < 0 || size > WorkbookFrame::maxSize(WorkbookLimits()))
        return fail(WorkbookText::Unreadable, fileName);
    WorkbookFrame::Sheet sheet;
    if (!sheet.open(frame->bytes(), WorkbookLimits()))
        return fail(WorkbookText::Unreadable, fileName);
    if (sheet.failure == WorkbookFile::Failure::TooLarge) {
        close();
        m_error = WorkbookText::tooLarge(fileName, sheet.excess);
        return false;
    }
    if (sheet.failure != WorkbookFile::Failure::None)
        return fail(messageOf(sheet.failure), fileName);
    m_frame = std::move(frame);
    m_sheet = sheet;
    m_rowCount = sheet.rows;
    m_columnCount = sheet.columns;
    m_kind = sheet.kind;
    return true;
}

QString WorkbookReader::cellText(int row, int col) const
{
    if (!m_frame || row < 0 || col < 0 || row >= m_rowCount || col >= m_columnCount)
        return QString();
    return m_sheet.text(row, col);
}
