// The import reader against a plain loop over the same cells through the library underneath:
// a 10,000-row × 5-column sheet as Excel 97 .xls (written by python3-xlwt, read through
// FreeXL), as the program's own BIFF2 .xls (a plain walk over its records) and as .xlsx
// (written by python3-openpyxl, read through minizip and QXmlStreamReader). The reader reads
// in its child process (qmworkbookread); the same reading in this process is timed beside
// it, so the first ratio is what the isolation costs, the second what the reader adds to
// the library. All sides turn every cell into a QString. Each timing is the first read in
// a fresh process (the median of several). Run: build/bench/bench_workbookreader [runs].
// Targets: the child process adds < 20 %, the reader < 20 %. The child is timed as an
// import window uses it (started as the file dialog opens) and started cold, for comparison.
#include "core/data/numbertext.h"
#include "core/files/workbookfile.h"
#include "core/files/workbookreader.h"
#include "core/files/xlswriter.h"
#include "workbookfixture.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <freexl.h>
#include <iconv.h>
#include <minizip/unzip.h>
#include <vector>

namespace {
const int Rows = 10000;
const int Columns = 5;

QString cellOf(int r, int c)
{
    switch (c) {
    case 0:
        return QStringLiteral("GX%1").arg(r, 6, 10, QLatin1Char('0'));
    case 1:
        return QStringLiteral("数控车削粗车外圆%1").arg(r % 97);
    case 4:
        return r % 3 ? QStringLiteral("备注说明") : QString();
    default:
        return QString();
    }
}
double numberOf(int r, int c) { return c == 2 ? r * 0.25 + 15800.25 : 13812345678.0 + r; }

// ---- what a plain program would write with each library, cell by cell

qint64 plainFreexl(const QString &file)
{
    qint64 chars = 0;
    const void *h = nullptr;
    if (freexl_open(QFile::encodeName(file).constData(), &h) != FREEXL_OK)
        return -1;
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_select_active_worksheet(h, 0);
    freexl_worksheet_dimensions(h, &rows, &cols);
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            freexl_get_cell_value(h, r, c, &v);
            QString s;
            if (v.type == FREEXL_CELL_INT)
                s = QString::number(v.value.int_value);
            else if (v.type == FREEXL_CELL_DOUBLE)
                s = QString::number(v.value.double_value, 'g', 15);
            else if (v.type != FREEXL_CELL_NULL)
                s = QString::fromUtf8(v.value.text_value);
            chars += s.size();
        }
    freexl_close(h);
    return chars;
}

QByteArray unzipPart(unzFile z, const char *name)
{
    QByteArray out;
    unz_file_info64 info;
    if (unzLocateFile(z, name, 1) != UNZ_OK || unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
        || unzOpenCurrentFile(z) != UNZ_OK)
        return out;
    out.resize(qsizetype(info.uncompressed_size));
    qsizetype got = 0;
    int n;
    while (got < out.size() && (n = unzReadCurrentFile(z, out.data() + got, unsigned(out.size() - got))) > 0)
        got += n;
    unzCloseCurrentFile(z);
    return out;
}

qint64 plainXlsx(const QString &file)
{
    qint64 chars = 0;
    unzFile z = unzOpen64(QFile::encodeName(file).constData());
    if (!z)
        return -1;
    QStringList shared;
    {
        QXmlStreamReader xml(unzipPart(z, "xl/sharedStrings.xml"));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("t"))
                shared << xml.readElementText();
    }
    QXmlStreamReader xml(unzipPart(z, "xl/worksheets/sheet1.xml"));
    bool sharedCell = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("c")) {
            sharedCell = xml.attributes().value(QLatin1String("t")) == QLatin1String("s");
        } else if (xml.name() == QLatin1String("v")) {
            const QString v = xml.readElementText();
            chars += (sharedCell ? shared.value(v.toInt()) : QString::number(v.toDouble(), 'g', 15)).size();
        } else if (xml.name() == QLatin1String("t")) {
            chars += xml.readElementText().size();   // an inline string
        }
    }
    unzClose(z);
    return chars;
}

qint64 plainBiff2(const QString &file)
{
    qint64 chars = 0;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    iconv_t cd = iconv_open("UTF-8", "GBK");
    const char *p = bytes.constData();
    for (qsizetype pos = 0; pos + 4 <= bytes.size();) {
        const quint16 type = qFromLittleEndian<quint16>(p + pos);
        const quint16 len = qFromLittleEndian<quint16>(p + pos + 2);
        const char *d = p + pos + 4;
        pos += 4 + len;
        QString s;
        if (type == 0x0003) {
            s = QString::number(qFromLittleEndian<double>(d + 7), 'g', 15);
        } else if (type == 0x0004) {
            char out[800];
            char *in = const_cast<char *>(d + 8), *dst = out;
            size_t inLeft = quint8(d[7]), outLeft = sizeof out;
            iconv(cd, &in, &inLeft, &dst, &outLeft);
            s = QString::fromUtf8(out, dst - out);
        }
        chars += s.size();
    }
    iconv_close(cd);
    return chars;
}

qint64 readerLoop(const QString &file)
{
    qint64 chars = 0;
    WorkbookReader r;
    if (!r.open(file))
        return -1;
    for (int row = 0; row < r.rowCount(); ++row)
        for (int col = 0; col < r.columnCount(); ++col)
            chars += r.cellText(row, col).size();
    return chars;
}

// The same reading in this process, as the child does it.
qint64 inProcessLoop(const QString &file)
{
    qint64 chars = 0;
    WorkbookFile f;
    if (!f.open(file))
        return -1;
    for (int row = 0; row < f.rowCount(); ++row)
        for (int col = 0; col < f.columnCount(); ++col)
            chars += f.cells().text(row, col).size();
    return chars;
}

// What an import window does: the reader starts as the file dialog opens; the user takes
// far longer than the 300 ms given here to choose the file.
qint64 preparedLoop(const QString &file, QElapsedTimer *t)
{
    WorkbookReader::prepare();
    QThread::msleep(300);
    t->start();
    return readerLoop(file);
}

// In the child: one timed read; prints milliseconds and the characters read.
int runOne(const QString &mode, const QString &file)
{
    QElapsedTimer t;
    t.start();
    qint64 chars = -1;
    if (mode == QLatin1String("reader"))
        chars = readerLoop(file);
    else if (mode == QLatin1String("prepared"))
        chars = preparedLoop(file, &t);
    else if (mode == QLatin1String("inprocess"))
        chars = inProcessLoop(file);
    else if (mode == QLatin1String("freexl"))
        chars = plainFreexl(file);
    else if (mode == QLatin1String("xlsx"))
        chars = plainXlsx(file);
    else if (mode == QLatin1String("biff2"))
        chars = plainBiff2(file);
    std::printf("%.3f %lld\n", t.nsecsElapsed() / 1e6, static_cast<long long>(chars));
    return chars < 0 ? 1 : 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One read in a fresh process: milliseconds (negative on failure) and the characters read.
double timeInFreshProcess(const QString &mode, const QString &file, qint64 *chars)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), mode, file});
    p.waitForFinished(120000);
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || out.size() != 2)
        return -1;
    *chars = out[1].toLongLong();
    return out[0].toDouble();
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--run"))
        return runOne(args[2], args[3]);
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 7;

    QTemporaryDir dir;
    QJsonArray rows;
    for (int r = 0; r < Rows; ++r) {
        QJsonArray row;
        for (int c = 0; c < Columns; ++c) {
            if (c == 2 || c == 3)
                row.append(numberOf(r, c));
            else if (cellOf(r, c).isEmpty())
                row.append(QJsonValue());
            else
                row.append(cellOf(r, c));
        }
        rows.append(row);
    }
    const QString xls = dir.filePath(QStringLiteral("sheet.xls"));
    const QString xlsx = dir.filePath(QStringLiteral("sheet.xlsx"));
    const QString own = dir.filePath(QStringLiteral("own.xls"));
    if (!WriteWorkbook(xls, rows) || !WriteWorkbook(xlsx, rows)) {
        std::fprintf(stderr, "python3-xlwt and python3-openpyxl are needed\n");
        return 1;
    }
    {
        auto f = XlsBegin(own);
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c) {
                if (c == 2 || c == 3)
                    XlsWriteNumber(*f, quint16(r), quint16(c), numberOf(r, c));
                else if (!cellOf(r, c).isEmpty())
                    XlsWriteLabel(*f, quint16(r), quint16(c), cellOf(r, c));
            }
        XlsEnd(*f);
    }

    std::printf("%d rows x %d columns, median of %d fresh processes each (min-max)\n", Rows, Columns, runs);
    std::printf("%-26s %22s %22s %22s %22s %9s %9s %8s\n", "kind", "child started ahead ms", "child started cold ms",
                "in-process ms", "plain library ms", "isolation", "cold", "reader");
    const struct {
        const char *kind, *plain;
        QString file;
    } cases[] = {{"Excel 97 .xls (FreeXL)", "freexl", xls},
                 {"own BIFF2 .xls (records)", "biff2", own},
                 {".xlsx (minizip + XML)", "xlsx", xlsx}};
    const QString modes[] = {QStringLiteral("prepared"), QStringLiteral("reader"), QStringLiteral("inprocess"), QString()};
    int rc = 0;
    for (const auto &c : cases) {
        // the four alternate, so a busy machine slows them alike
        qint64 chars[4] = {};
        std::vector<double> ms[4];
        for (int i = 0; i < runs; ++i)
            for (int m = 0; m < 4; ++m)
                ms[m].push_back(timeInFreshProcess(modes[m].isEmpty() ? QString::fromLatin1(c.plain) : modes[m], c.file,
                                                   &chars[m]));
        bool failed = false;
        for (const auto &v : ms)
            failed = failed || *std::min_element(v.begin(), v.end()) < 0;
        if (failed) {
            std::printf("%-26s failed\n", c.kind);
            rc = 1;
            continue;
        }
        char cell[4][64];
        double med[4];
        for (int m = 0; m < 4; ++m) {
            med[m] = median(ms[m]);
            std::snprintf(cell[m], sizeof cell[m], "%.1f (%.1f-%.1f)", med[m],
                          *std::min_element(ms[m].begin(), ms[m].end()), *std::max_element(ms[m].begin(), ms[m].end()));
        }
        const bool same = chars[0] == chars[3] && chars[1] == chars[3] && chars[2] == chars[3];
        std::printf("%-26s %22s %22s %22s %22s %8.2fx %8.2fx %7.2fx%s\n", c.kind, cell[0], cell[1], cell[2], cell[3],
                    med[0] / med[2], med[1] / med[2], med[2] / med[3], same ? "" : "  (texts differ)");
    }
    return rc;
}
