#include "core/files/workbookreader.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <memory>

namespace {

WorkbookReader::ChildLimits g_limits;

// A reader started ahead, waiting on its standard input for the path, with the limits it
// was started under.
QPointer<QProcess> g_spare;
WorkbookReader::ChildLimits g_spareLimits;

const QString ReaderName = QStringLiteral("qmworkbookread");

// The most a well-behaved child writes: every cell and its text at the limits, with room.
qsizetype maxFrameBytes(const WorkbookLimits &l) { return 64 + l.cells * 12 + l.textChars * 2; }

std::unique_ptr<QProcess> startReader(const QString &program, const WorkbookReader::ChildLimits &limits, QObject *parent)
{
    auto child = std::make_unique<QProcess>(parent);
    child->setProgram(program);
    child->setArguments({QString::number(limits.memoryMiB)});
    child->setStandardErrorFile(QProcess::nullDevice());
    child->start(QIODevice::ReadWrite);
    return child;
}

// The spare if it is still waiting and was started under today's limits; else a new reader.
std::unique_ptr<QProcess> takeReader(const QString &program, const WorkbookReader::ChildLimits &limits)
{
    std::unique_ptr<QProcess> spare(g_spare.data());
    g_spare.clear();
    if (spare) {
        spare->setParent(nullptr);
        if (spare->state() != QProcess::NotRunning && spare->program() == program
            && g_spareLimits.memoryMiB == limits.memoryMiB)
            return spare;
    }
    return startReader(program, limits, nullptr);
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
    std::unique_ptr<QProcess> reader = takeReader(program, limits);
    QProcess &child = *reader;
    if (!child.waitForStarted(qMax(1000, limits.timeoutMs)))
        return fail(WorkbookText::NoReader, fileName);
    // the absolute path, so the reader never depends on its own working folder
    child.write(QFileInfo(fileName).absoluteFilePath().toUtf8() + '\0');
    child.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();

    const WorkbookLimits sheetLimits;
    QByteArray out;
    qsizetype expected = -1;   // the frame's size, once its header is in
    bool timedOut = false, tooMuch = false;
    const auto complete = [&] { return expected >= 0 && out.size() >= expected; };
    while (!complete() && child.state() != QProcess::NotRunning) {
        const qint64 left = limits.timeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        child.waitForReadyRead(int(qMin<qint64>(left, 1000)));
        out += child.readAllStandardOutput();
        if (expected < 0 && out.size() >= WorkbookFrame::HeaderBytes) {
            expected = WorkbookFrame::frameSize(out);
            if (expected > 0 && expected <= maxFrameBytes(sheetLimits))
                out.reserve(expected);
        }
        if (out.size() > maxFrameBytes(sheetLimits) || expected > maxFrameBytes(sheetLimits)) {
            tooMuch = true;
            break;
        }
    }
    if (timedOut || tooMuch) {
        child.kill();
        child.waitForFinished(5000);
        return fail(timedOut ? WorkbookText::TimedOut : WorkbookText::TooLarge, fileName);
    }
    if (complete()) {
        // the whole frame is here: the child's own ending is not waited for
        child.kill();
        if (QCoreApplication::instance()) {
            QProcess *ending = reader.release();
            ending->setParent(QCoreApplication::instance());
            QObject::connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
        }
    } else {
        out += child.readAllStandardOutput();
        // a crash or a limit the child ran into: the file did that, whatever it is
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return fail(WorkbookText::Unreadable, fileName);
    }

    WorkbookFrame::Sheet sheet;
    if (!WorkbookFrame::decode(out, sheetLimits, &sheet))
        return fail(WorkbookText::Unreadable, fileName);
    out.clear();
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
