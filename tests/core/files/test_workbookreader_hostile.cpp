// Workbooks built to hurt the reader: a damaged .xls that crashes the .xls library, and
// .xlsx files that nest without end or expand into gigabytes. Each is refused with our
// message in bounded time and memory, and this process keeps running; real workbooks read
// through the child process exactly as they read in this process.
#include "core/files/workbookfile.h"
#include "core/files/workbookreader.h"
#include "core/files/xlswriter.h"
#include "core/files/xlsxbook.h"
#include "workbookfixture.h"
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <minizip/zip.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString DataDir = QStringLiteral(QM_TEST_DATA_DIR);

const QByteArray ContentTypes = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
const QByteArray Rels = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>");
const QByteArray Workbook = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
const QByteArray WorkbookRels = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/>"
    "</Relationships>");
const QByteArray SstStart = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
const QByteArray SheetStart =
    QByteArrayLiteral("<?xml version=\"1.0\"?><worksheet "
                      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
const QByteArray SheetEnd = QByteArrayLiteral("</sheetData></worksheet>");

// A part written into the package in pieces: `next` gives the following piece, empty at the end.
using Pieces = std::function<QByteArray()>;

Pieces whole(const QByteArray &bytes)
{
    auto given = std::make_shared<bool>(false);
    return [bytes, given] {
        if (*given)
            return QByteArray();
        *given = true;
        return bytes;
    };
}

// An .xlsx package with the given shared strings and sheet, deflated by minizip as it is
// written, so a gigabyte part never sits in memory.
bool writeXlsx(const QString &path, const Pieces &sharedStrings, const Pieces &sheet)
{
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), 0);
    if (!z)
        return false;
    const auto part = [z](const char *name, const Pieces &pieces) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1)
            != ZIP_OK)
            return false;
        for (QByteArray b = pieces(); !b.isEmpty(); b = pieces())
            if (zipWriteInFileInZip(z, b.constData(), unsigned(b.size())) != ZIP_OK)
                return false;
        return zipCloseFileInZip(z) == ZIP_OK;
    };
    const bool ok = part("[Content_Types].xml", whole(ContentTypes)) && part("_rels/.rels", whole(Rels))
                    && part("xl/workbook.xml", whole(Workbook)) && part("xl/_rels/workbook.xml.rels", whole(WorkbookRels))
                    && part("xl/worksheets/sheet1.xml", sheet) && part("xl/sharedStrings.xml", sharedStrings);
    return zipClose(z, nullptr) == ZIP_OK && ok;
}

QByteArray nestedRuns(int levels)
{
    return QByteArray("<r>").repeated(levels) + "<t>x</t>" + QByteArray("</r>").repeated(levels);
}

QByteArray sharedStrings(const QByteArray &items) { return SstStart + items + "</sst>"; }

// 1 GiB of empty string items, a mebibyte at a time.
Pieces emptyItemBomb()
{
    auto sent = std::make_shared<qint64>(-1);
    return [sent]() -> QByteArray {
        const qint64 total = qint64(1) << 30;
        if (*sent < 0) {
            *sent = 0;
            return SstStart;
        }
        if (*sent >= total) {
            if (*sent == total) {
                ++*sent;
                return QByteArrayLiteral("</sst>");
            }
            return QByteArray();
        }
        static const QByteArray chunk = QByteArray("<si/>").repeated((1 << 20) / 5);
        *sent += chunk.size();
        return chunk;
    };
}

long peakKiB(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

QList<QStringList> readAll(const WorkbookReader &r) { return ReadAllCells(r); }

QList<QStringList> readAll(const WorkbookFile &f)
{
    QList<QStringList> out;
    for (int row = 0; row < f.rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < f.columnCount(); ++col)
            cells << f.cells().text(row, col);
        out << cells;
    }
    return out;
}

}

class TestWorkbookHostile : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void init() { WorkbookReader::setChildLimits({}); }
    void cleanup() { WorkbookReader::setChildLimits({}); }

    void hostileFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("limit");   // what a refusal says of the limit passed
        const QString depth = QStringLiteral("单元格文字的嵌套多于限度32层");
        QTest::newRow("damaged xls that crashes FreeXL") << "crash-freexl.xls" << WorkbookText::Unreadable << QString();
        QTest::newRow("200000 nested runs in an inline string") << "nested-inline.xlsx" << WorkbookText::TooLarge << depth;
        QTest::newRow("200000 nested runs in a shared string") << "nested-shared.xlsx" << WorkbookText::TooLarge << depth;
        // counted on past the limit: 200000 cells of a million bytes each
        QTest::newRow("1e6 characters shared by 200000 cells")
            << "amplifier.xlsx" << WorkbookText::TooLarge << QStringLiteral("单元格文字共有190734.9 MB，限度是512 MB");
        QTest::newRow("1 GiB of empty shared strings")
            << "bomb.xlsx" << WorkbookText::TooLarge << QStringLiteral("其中的共享文字解压后有1025 MB，限度是512 MB");
    }
    void hostileFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, limit);
        const QString file = path(name);
        const QByteArray oneCell = SheetStart + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + SheetEnd;
        if (name == "crash-freexl.xls") {
            QVERIFY(QFile::copy(DataDir + "/crash-freexl.xls", file));
        } else if (name == "nested-inline.xlsx") {
            QVERIFY(writeXlsx(file, whole(sharedStrings("<si><t>车削</t></si>")),
                              whole(SheetStart + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + nestedRuns(200000)
                                    + "</is></c></row>" + SheetEnd)));
        } else if (name == "nested-shared.xlsx") {
            QVERIFY(writeXlsx(file, whole(sharedStrings("<si>" + nestedRuns(200000) + "</si>")), whole(oneCell)));
        } else if (name == "amplifier.xlsx") {
            QByteArray rows;
            for (int r = 1; r <= 200000; ++r)
                rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
                        + "\" t=\"s\"><v>0</v></c></row>";
            QVERIFY(writeXlsx(file, whole(sharedStrings("<si><t>" + QByteArray(1000000, 'x') + "</t></si>")),
                              whole(SheetStart + rows + SheetEnd)));
        } else {
            QVERIFY(writeXlsx(file, emptyItemBomb(), whole(oneCell)));
        }
        QVERIFY(QFileInfo(file).size() < 4 << 20);   // small on disk, whatever it unpacks to

        const long selfBefore = peakKiB(RUSAGE_SELF);
        QElapsedTimer clock;
        clock.start();
        WorkbookReader r;
        QVERIFY(!r.open(file));
        QCOMPARE(r.errorString(), limit.isEmpty() ? message.arg(QDir::toNativeSeparators(file))
                                                  : message.arg(QDir::toNativeSeparators(file), limit));
        QVERIFY(!r.isOpen());
        QCOMPARE(r.rowCount(), 0);
        QCOMPARE(r.cellText(0, 0), QString());
        // refused by a limit, not by the clock, and the child stayed within its memory
        QVERIFY2(clock.elapsed() < WorkbookReader::childLimits().timeoutMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(peakKiB(RUSAGE_CHILDREN) < long(WorkbookReader::childLimits().memoryMiB) * 1024);
        QVERIFY(peakKiB(RUSAGE_SELF) - selfBefore < 256 * 1024);

        // the limits are the parser's own: read in this process, the .xlsx is refused as well
        if (name.endsWith(".xlsx")) {
            WorkbookFile f;
            QVERIFY(!f.open(file));
            QCOMPARE(f.failure(), WorkbookFile::Failure::TooLarge);
            QVERIFY(peakKiB(RUSAGE_SELF) < 1024 * 1024);
        }

        // and the next import reads as it should
        QVERIFY(WriteWorkbook(path("after.xls"),
                              QJsonArray{QJsonArray{"工序名称", "加工单价"}, QJsonArray{"数控车", 15800.25}}));
        QVERIFY2(r.open(path("after.xls")), qPrintable(r.errorString()));
        QCOMPARE(r.cellText(1, 1), QStringLiteral("15800.25"));
    }

    // Runs nested up to the limit read; one more level is refused.
    void nestingLimit_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("read");
        QTest::newRow("32 levels") << 32 << true;
        QTest::newRow("33 levels") << 33 << false;
    }
    void nestingLimit()
    {
        QFETCH(int, levels);
        QFETCH(bool, read);
        const QString file = path(QStringLiteral("nested%1.xlsx").arg(levels));
        QVERIFY(writeXlsx(file, whole(sharedStrings("<si>" + nestedRuns(levels) + "</si>")),
                          whole(SheetStart + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>0.3335</v></c></row>"
                                + SheetEnd)));
        WorkbookReader r;
        QCOMPARE(r.open(file), read);
        if (read) {
            QCOMPARE(r.cellText(0, 0), QStringLiteral("x"));
            QCOMPARE(r.cellText(0, 1), QStringLiteral("0.3335"));
        } else {
            QCOMPARE(r.errorString(), WorkbookText::TooLarge.arg(QDir::toNativeSeparators(file),
                                                                 QStringLiteral("单元格文字的嵌套多于限度32层")));
        }
    }

    // A reading that takes longer than the child may take is stopped with our message.
    void timeLimit()
    {
        QVERIFY(WriteWorkbook(path("slow.xls"), QJsonArray{QJsonArray{"工序名称"}, QJsonArray{"数控车"}}));
        WorkbookReader::setChildLimits({1, 1024});
        WorkbookReader r;
        QVERIFY(!r.open(path("slow.xls")));
        QCOMPARE(r.errorString(), WorkbookText::TimedOut.arg(QDir::toNativeSeparators(path("slow.xls"))));
    }

    // Found by fuzzing: a damaged part ended the XML reader in a loop that never returned,
    // and one cell at the far corner of an own .xls made the reader walk four billion cells.
    void fuzzFindings()
    {
        QByteArray items;
        for (int i = 0; i < 2000; ++i)
            items += "<si><t>粗车外圆" + QByteArray::number(i * 7919 % 10007) + "</t></si>";
        const QString damaged = path("damaged-part.xlsx");
        QVERIFY(writeXlsx(damaged, whole(sharedStrings(items)),
                          whole(SheetStart + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + SheetEnd)));
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf("xl/sharedStrings.xml");   // its local header's name
        QVERIFY(at > 0);
        for (qsizetype i = at + 200; i < at + 260; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
        f.close();
        WorkbookReader::setChildLimits({20000, 1024});
        WorkbookReader r;
        QVERIFY(!r.open(damaged));
        QCOMPARE(r.errorString(), WorkbookText::Unreadable.arg(QDir::toNativeSeparators(damaged)));

        auto xls = XlsBegin(path("corner.xls"));
        XlsWriteLabel(*xls, 0, 0, QStringLiteral("工序名称"));
        XlsWriteNumber(*xls, 65535, 65535, 15800.25);
        QVERIFY(XlsEnd(*xls));
        QVERIFY2(r.open(path("corner.xls")), qPrintable(r.errorString()));
        QCOMPARE(r.rowCount(), 65536);
        QCOMPARE(r.cellText(0, 0), QStringLiteral("工序名称"));
        QCOMPARE(r.cellText(65535, 65535), QStringLiteral("15800.25"));
        QCOMPARE(r.cellText(65535, 65534), QString());
    }

    // Every kind the imports read gives through the child what it gives in this process.
    void sameAsInProcess_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("Excel 97 .xls") << "sheet.xls" << int(WorkbookFile::Kind::Excel97);
        QTest::newRow(".xlsx") << "sheet.xlsx" << int(WorkbookFile::Kind::Xlsx);
        QTest::newRow("own .xls export") << "own.xls" << int(WorkbookFile::Kind::OwnXls);
        QTest::newRow("own .xlsx export") << "own.xlsx" << int(WorkbookFile::Kind::Xlsx);
    }
    void sameAsInProcess()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        const QString file = path(name);
        const int rows = 1200;
        const auto text = [](int r) { return QStringLiteral("数控车削粗车外圆Φ%1±0.02").arg(r % 97); };
        if (name == "own.xls") {
            auto xls = XlsBegin(file);
            for (int r = 0; r < rows; ++r) {
                XlsWriteLabel(*xls, quint16(r), 0, QStringLiteral("GX%1").arg(r, 5, 10, QLatin1Char('0')));
                XlsWriteLabel(*xls, quint16(r), 1, text(r));
                XlsWriteNumber(*xls, quint16(r), 3, 15800.25 + r * 0.3335);
            }
            QVERIFY(XlsEnd(*xls));
        } else if (name == "own.xlsx") {
            XlsxBook book;
            QVERIFY(book.open(file));
            for (int r = 0; r < rows; ++r) {
                book.writeString(r, 0, QStringLiteral("GX%1").arg(r, 5, 10, QLatin1Char('0')));
                book.writeString(r, 1, text(r));
                book.writeNumber(r, 3, 15800.25 + r * 0.3335);
            }
            QVERIFY(book.close());
        } else {
            QJsonArray sheet;
            for (int r = 0; r < rows; ++r)
                sheet.append(QJsonArray{QStringLiteral("GX%1").arg(r, 5, 10, QLatin1Char('0')), text(r), QJsonValue(),
                                        15800.25 + r * 0.3335, r % 5 ? QJsonValue("备注") : QJsonValue(13812345678.0)});
            QVERIFY(WriteWorkbook(file, sheet));
        }
        WorkbookFile here;
        QVERIFY(here.open(file));
        WorkbookReader child;
        QVERIFY2(child.open(file), qPrintable(child.errorString()));
        QCOMPARE(int(child.kind()), kind);
        QCOMPARE(int(here.kind()), kind);
        QCOMPARE(child.rowCount(), rows);
        QCOMPARE(child.rowCount(), here.rowCount());
        QCOMPARE(child.columnCount(), here.columnCount());
        QCOMPARE(readAll(child), readAll(here));
        QCOMPARE(child.cellText(rows - 1, 3), QStringLiteral("16200.1165"));
    }

    // What the child hands back is checked before a cell is taken: a frame cut short, with a
    // cell outside the sheet or its row, a text past its block or an index into a block's
    // middle is no sheet.
    void frameChecked()
    {
        WorkbookFile f;
        QByteArray sst = sharedStrings("<si><t>车削</t></si>");
        QByteArray sheet =
            SheetStart + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\"><v>15800.25</v></c></row>" + SheetEnd;
        QBuffer a(&sst), b(&sheet);
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        QVERIFY(f.openXlsxParts(&a, &b));
        const QByteArray good = WorkbookFrame::encode(f);
        WorkbookFrame::Sheet s;
        QVERIFY(s.open(good, {}));
        QCOMPARE(s.text(0, 0), QStringLiteral("车削"));
        QCOMPARE(s.text(0, 1), QString());
        QCOMPARE(s.text(0, 2), QStringLiteral("15800.25"));
        QCOMPARE(s.columns, 3);
        QCOMPARE(s.cellCount, 2);
        // written in place into a memory file, a window at a time, the frame is the same bytes
        const int fd = memfd_create("frame", MFD_CLOEXEC);
        QVERIFY(fd >= 0 && ftruncate(fd, 1 << 20) == 0);
        {
            WorkbookFrame::Writer w(fd, 1 << 20);
            for (const WorkbookCells::Cell &c : f.cells().cells())
                w.put(c.row, c.col, f.cells().bytesOf(c));
            QCOMPARE(w.finish(f), good.size());
        }
        QByteArray inPlace(good.size(), '\0');
        QCOMPARE(pread(fd, inPlace.data(), size_t(inPlace.size()), 0), ssize_t(good.size()));
        ::close(fd);
        QCOMPARE(inPlace, good);
        QCOMPARE(WorkbookFrame::sharedFrameSize(WorkbookFrame::sharedNotice(good.size())), good.size());
        QCOMPARE(WorkbookFrame::sharedFrameSize(WorkbookFrame::sharedNotice(good.size()).left(7)), -1);
        QCOMPARE(WorkbookFrame::sharedFrameSize(good.left(WorkbookFrame::NoticeBytes)), -1);

        // the row's block at 32: its count, (column, end of text) in 16 bits for each cell
        // (the cells are not side by side), the texts
        const qsizetype block = WorkbookFrame::HeaderBytes;
        QVERIFY(!s.open(good.left(good.size() - 1), {}));
        QVERIFY(!s.open(good.left(30) + "END.", {}));
        QByteArray outside = good;
        outside[block + 4] = 9;   // the first cell's column past the sheet's three
        QVERIFY(!s.open(outside, {}));
        QByteArray longText = good;
        longText[block + 10] = char(200);   // the last text past its block
        QVERIFY(!s.open(longText, {}));
        QByteArray twice = good;
        twice[block + 8] = 0;   // the second cell on the first one's place
        QVERIFY(!s.open(twice, {}));
        QByteArray noForm = good;
        noForm[block + 3] = char(0xC0);   // a form of cells that is none
        QVERIFY(!s.open(noForm, {}));
        // cells side by side: the first column, then the ends
        WorkbookFile dense;
        QByteArray denseSheet = SheetStart
                                + "<row r=\"1\"><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\"><v>15800.25</v></c>"
                                  "<c r=\"D1\"><v>2</v></c></row>"
                                + SheetEnd;
        QBuffer c(&sst), d(&denseSheet);
        c.open(QIODevice::ReadOnly);
        d.open(QIODevice::ReadOnly);
        QVERIFY(dense.openXlsxParts(&c, &d));
        const QByteArray side = WorkbookFrame::encode(dense);
        QVERIFY(s.open(side, {}));
        QCOMPARE(s.text(0, 0), QString());
        QCOMPARE(s.text(0, 1), QStringLiteral("车削"));
        QCOMPARE(s.text(0, 2), QStringLiteral("15800.25"));
        QCOMPARE(s.text(0, 3), QStringLiteral("2"));
        QCOMPARE(s.text(0, 4), QString());
        QByteArray shifted = side;
        shifted[block + 4] = 2;   // the first column moved: the last cell past the sheet's four
        QVERIFY(!s.open(shifted, {}));
        QByteArray middle = good;
        middle[good.size() - 8] = char(block + 4);   // the row's index entry inside its block
        QVERIFY(!s.open(middle, {}));
        WorkbookLimits oneCell;
        oneCell.cells = 1;
        QVERIFY(!s.open(good, oneCell));
        QCOMPARE(s.text(0, 0), QString());
        QVERIFY(s.open(WorkbookFrame::encodeFailure(WorkbookFile::Failure::Encrypted), {}));
        QCOMPARE(s.failure, WorkbookFile::Failure::Encrypted);
        // a refusal carries the limit passed and what the file held
        const WorkbookExcess cells{WorkbookExcess::What::Cells, 2000010, 2000000, 200001, 10};
        QVERIFY(s.open(WorkbookFrame::encodeFailure(WorkbookFile::Failure::TooLarge, cells), {}));
        QCOMPARE(s.failure, WorkbookFile::Failure::TooLarge);
        QCOMPARE(int(s.excess.what), int(WorkbookExcess::What::Cells));
        QCOMPARE(s.excess.found, 2000010);
        QCOMPARE(s.excess.limit, 2000000);
        QCOMPARE(s.excess.rows, 200001);
        QCOMPARE(s.excess.columns, 10);
    }
};

QTEST_GUILESS_MAIN(TestWorkbookHostile)
#include "test_workbookreader_hostile.moc"
