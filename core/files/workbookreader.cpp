#include "core/files/workbookreader.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace {

WorkbookReader::ChildLimits g_limits;

const QString ReaderName = QStringLiteral("qmworkbookread");

// The most a well-behaved child writes: every cell and its text at the limits, with room.
qsizetype maxFrameBytes(const WorkbookLimits &l)
{
    return 64 + l.cells * 12 + l.textChars * 2;
}

const QString &messageOf(WorkbookFile::Failure f)
{
    switch (f) {
    case WorkbookFile::Failure::NotFound: return WorkbookText::NotFound;
    case WorkbookFile::Failure::CannotOpen: return WorkbookText::CannotOpen;
    case WorkbookFile::Failure::Encrypted: return WorkbookText::Encrypted;
    case WorkbookFile::Failure::NoSheet: return WorkbookText::NoSheet;
    case WorkbookFile::Failure::TooLarge: return WorkbookText::TooLarge;
    default: return WorkbookText::Unreadable;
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
    QProcess child;
    child.setProgram(program);
    // the absolute path, so a name starting with '-' is never taken for an option
    child.setArguments({QString::number(limits.memoryMiB), QFileInfo(fileName).absoluteFilePath()});
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(qMax(1000, limits.timeoutMs)))
        return fail(WorkbookText::NoReader, fileName);

    const WorkbookLimits sheetLimits;
    QByteArray out;
    bool timedOut = false, tooMuch = false;
    while (child.state() != QProcess::NotRunning) {
        const qint64 left = limits.timeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        child.waitForReadyRead(int(qMin<qint64>(left, 1000)));
        out += child.readAllStandardOutput();
        if (out.size() > maxFrameBytes(sheetLimits)) {
            tooMuch = true;
            break;
        }
    }
    if (timedOut || tooMuch) {
        child.kill();
        child.waitForFinished(5000);
        return fail(timedOut ? WorkbookText::TimedOut : WorkbookText::TooLarge, fileName);
    }
    out += child.readAllStandardOutput();
    // a crash or a limit the child ran into: the file did that, whatever it is
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return fail(WorkbookText::Unreadable, fileName);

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
