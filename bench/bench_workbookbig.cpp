// Peak memory and time of reading a workshop's longest lists: .xlsx sheets of 200,000 × 10
// and 1,000,000 × 20 cells, read through the import reader (its child process streams the
// sheet into a memory file; this process reads the cells from there), beside two plain
// readings of the same file: python3-openpyxl in read-only mode walking every cell, and
// unzip -p of the sheet's XML into a pipe that discards it. Each reading runs in a fresh
// process; peak RSS is the kernel's (getrusage) of that process and of its children.
// Run: build/bench/bench_workbookbig [ROWSxCOLUMNS ...]   (default: 200000x10 1000000x20)
// One reading of a file: bench_workbookbig --run reader|unzip FILE (ms, characters, peak KiB
// here and in children); the sheet alone: bench_workbookbig --write ROWSxCOLUMNS FILE.
#include "core/files/workbookreader.h"
#include "core/files/xlsxbook.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>
#include <sys/resource.h>

namespace {
long peakKiB(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

bool writeSheet(const QString &file, int rows, int columns)
{
    XlsxBook book;
    if (!book.open(file))
        return false;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (c % 4 == 0)
                book.writeString(r, c, QStringLiteral("WL%1-%2").arg(r, 7, 10, QLatin1Char('0')).arg(c));
            else if (c % 4 == 1)
                book.writeString(r, c, QStringLiteral("数控车削粗车外圆Φ%1").arg(r % 97));
            else
                book.writeNumber(r, c, 15800.25 + r * 0.25 + c);
        }
    return book.close();
}

const char *OpenpyxlScript = R"(
import sys, time, resource, openpyxl
t = time.monotonic()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
chars = 0
for row in wb.worksheets[0].iter_rows(values_only=True):
    for v in row:
        if v is not None:
            chars += len(str(v))
print("%.1f %d %d 0" % ((time.monotonic() - t) * 1000, chars, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
)";

// One reading in this (fresh) process: milliseconds, characters, peak KiB here and in children.
int runOne(const QString &mode, const QString &file)
{
    QElapsedTimer t;
    t.start();
    qint64 chars = 0;
    if (mode == QLatin1String("reader")) {
        WorkbookReader::setChildLimits({std::numeric_limits<int>::max(), 1024});   // however busy the machine
        WorkbookReader r;
        if (!r.open(file)) {
            std::fprintf(stderr, "%s\n", qPrintable(r.errorString()));
            return 1;
        }
        for (int row = 0; row < r.rowCount(); ++row)
            for (int col = 0; col < r.columnCount(); ++col)
                chars += r.cellText(row, col).size();
        // the child is counted once it was reaped, which the event loop does
        QElapsedTimer reaped;
        reaped.start();
        while (peakKiB(RUSAGE_CHILDREN) == 0 && reaped.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    } else if (mode == QLatin1String("unzip")) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return 1;
    } else {
        return 1;
    }
    std::printf("%.1f %lld %ld %ld\n", t.nsecsElapsed() / 1e6, static_cast<long long>(chars), peakKiB(RUSAGE_SELF),
                peakKiB(RUSAGE_CHILDREN));
    return 0;
}

QList<QByteArray> fresh(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().trimmed().split(' ');
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--run"))
        return runOne(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("--write")) {
        const QStringList rc = args[2].split(QLatin1Char('x'));
        return writeSheet(args[3], rc.value(0).toInt(), rc.value(1).toInt()) ? 0 : 1;
    }
    QStringList sizes = args.mid(1);
    if (sizes.isEmpty())
        sizes = {QStringLiteral("200000x10"), QStringLiteral("1000000x20")};

    QTemporaryDir dir;
    std::printf("%-12s %-22s %10s %14s %16s %16s\n", "sheet", "reading", "ms", "characters", "peak RSS MiB",
                "child peak MiB");
    for (const QString &size : sizes) {
        const QStringList rc = size.split(QLatin1Char('x'));
        const int rows = rc.value(0).toInt(), columns = rc.value(1).toInt();
        const QString file = dir.filePath(size + QStringLiteral(".xlsx"));
        if (rows <= 0 || columns <= 0 || !writeSheet(file, rows, columns)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(size));
            return 1;
        }
        const auto line = [&](const char *what, const QList<QByteArray> &out) {
            if (out.size() != 4) {
                std::printf("%-12s %-22s failed\n", qPrintable(size), what);
                return;
            }
            std::printf("%-12s %-22s %10.0f %14lld %16.1f %16.1f\n", qPrintable(size), what, out[0].toDouble(),
                        out[1].toLongLong(), out[2].toDouble() / 1024, out[3].toDouble() / 1024);
        };
        std::printf("%-12s file %.1f MiB\n", qPrintable(size), QFileInfo(file).size() / 1048576.0);
        const QString self = QCoreApplication::applicationFilePath();
        line("import reader", fresh(self, {QStringLiteral("--run"), QStringLiteral("reader"), file}));
        // Debian's python, where the Debian modules live
        line("openpyxl read-only", fresh(QStringLiteral("/usr/bin/python3"),
                                         {QStringLiteral("-c"), QString::fromLatin1(OpenpyxlScript), file}));
        line("unzip -p sheet xml", fresh(self, {QStringLiteral("--run"), QStringLiteral("unzip"), file}));
    }
    return 0;
}
