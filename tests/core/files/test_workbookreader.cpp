/*
 * Checks that WorkbookReader gives the first sheet of a workbook as text, cell by cell, whatever
 * wrote the file. The tests make their own files: with WriteWorkbook(), with the program's own
 * .xls and .xlsx writers, from XML parts zipped by zipParts(), or by cutting and patching the
 * bytes of a good file. A reader then opens the file, and either the whole grid, holes included,
 * or the error message is compared. Numbers are expected in the form GeneralNumberText() gives,
 * which has a test of its own here.
 */
#include "core/data/numbertext.h"
#include "core/files/workbookreader.h"
#include "core/files/xlswriter.h"
#include "core/files/xlsxbook.h"
#include "workbookfixture.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// True only if all the bytes went out. An empty array succeeds as well, 0 bytes of 0, and leaves
// the empty file that one row of unreadableFiles() needs.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Every cell of the first sheet as the reader gives it, row by row.
QList<QStringList> readAll(const WorkbookReader &r) { return ReadAllCells(r); }
// A package of the given parts, zipped by python's zipfile (no spreadsheet library): for
// layouts the writers above never produce.
bool zipParts(const QString &path, const QMap<QString, QString> &parts)
{
    // The parts travel as one JSON object on standard input, so quotes and Chinese text in the XML
    // need no quoting on a command line.
    QJsonObject o;
    for (auto it = parts.begin(); it != parts.end(); ++it)
        o.insert(it.key(), it.value());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, json, zipfile\nparts = json.load(sys.stdin)\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                            "    [z.writestr(k, v) for k, v in parts.items()]\n"),
             path});
    p.write(QJsonDocument(o).toJson());
    // json.load() reads to the end of its input; with the channel left open python would go on
    // waiting until the 30 seconds are over.
    p.closeWriteChannel();
    return p.waitForFinished(30000) && p.exitCode() == 0;
}
const QString Rels = QStringLiteral(
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>");
// Two sheets: the first in the workbook's order is the second part in the package.
const QString Workbook = QStringLiteral(
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"首页\" sheetId=\"2\" r:id=\"rId7\"/><sheet name=\"其它\" sheetId=\"1\" r:id=\"rId3\"/>"
    "</sheets></workbook>");
// The first sheet's target starts at the package root, with a leading slash, while that of the
// shared strings is relative to xl/. The reader has to resolve both forms.
const QString WorkbookRels = QStringLiteral(
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"/xl/worksheets/sheet2.xml\"/>"
    "<Relationship Id=\"rId9\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/>"
    "</Relationships>");
// Text 0 is plain. Text 1 has two runs to be joined, the blank that starts the second being kept,
// while the phonetic text in rPh stays out: "粗车 外圆".
const QString Shared =
    QStringLiteral("<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                   "<si><t>车削</t></si>"
                   "<si><r><rPr><b/></rPr><t>粗车</t></r><r><t xml:space=\"preserve\"> 外圆</t></r><rPh sb=\"0\" "
                   "eb=\"1\"><t>ふりがな</t></rPh></si>"
                   "</sst>");
QString sheet(const QString &data)
{
    return QStringLiteral(
               "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
               "<sheetData>%1</sheetData></worksheet>")
        .arg(data);
}
}

class TestWorkbookReader : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The folder lasts for all tests and is not emptied between them, so a new test needs file
    // names of its own, and none may write missing.xls.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void generalNumberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("telephone") << 13812345678.0 << "13812345678";
        QTest::newRow("price") << 15800.25 << "15800.25";
        QTest::newRow("sum error") << 0.1 + 0.2 << "0.3";
        // The sixteenth digit is lost: at fifteen digits ...3456 rounds to ...346, and a zero
        // fills the last place.
        QTest::newRow("16 digits rounded") << 1234567890123456.0 << "1234567890123460";
        QTest::newRow("large") << 1.5e20 << "150000000000000000000";
        QTest::newRow("small") << -1e-7 << "-0.0000001";
        QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("zero") << -0.0 << "0";
        QTest::newRow("whole") << 30.0 << "30";
    }
    void generalNumberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(GeneralNumberText(value), text);
    }

    // One sheet, written by each independent writer: texts, numbers, Booleans, holes and a
    // blank row read the same from both kinds.
    void independentWriters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("truth");   // FreeXL gives a Boolean cell as its number
        QTest::newRow("xlwt .xls") << "terms.xls" << int(WorkbookReader::Kind::Excel97) << "1";
        QTest::newRow("openpyxl .xlsx") << "terms.xlsx" << int(WorkbookReader::Kind::Xlsx) << "TRUE";
    }
    void independentWriters()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, truth);
        // A null value stands for a hole. The third row is all holes and must still count, or the
        // rows below it would move up.
        const QJsonArray rows{
            QJsonArray{"工序名称", "工艺术语", "备注"},
            QJsonArray{"车削", "粗车外圆 Φ50±0.02", QJsonValue()},
            QJsonArray{QJsonValue(), QJsonValue(), QJsonValue()},
            QJsonArray{"电话", 13812345678.0, 15800.25},
            QJsonArray{0.1 + 0.2, 1.5e20, true},
            QJsonArray{QJsonValue(), "  留空白  ", -1e-7},
        };
        QVERIFY(WriteWorkbook(path(name), rows));
        WorkbookReader r;
        QVERIFY2(r.open(path(name)), qPrintable(r.errorString()));
        QCOMPARE(int(r.kind()), kind);
        QCOMPARE(r.rowCount(), 6);
        QCOMPARE(r.columnCount(), 3);
        QList<QStringList> want{
            {"工序名称", "工艺术语", "备注"},
            {"车削", "粗车外圆 Φ50±0.02", ""},
            {"", "", ""},
            {"电话", "13812345678", "15800.25"},
            {"0.3", "150000000000000000000", truth},
            {"", "  留空白  ", "-0.0000001"},
        };
        QCOMPARE(readAll(r), want);
        // Asking beyond the last row or column gives an empty text, so callers need not check the
        // range first.
        QCOMPARE(r.cellText(99, 0), QString());
        QCOMPARE(r.cellText(0, 99), QString());
    }

    // The program's own exports: the bare BIFF2 stream of the .xls writer and the .xlsx of
    // the spreadsheet export.
    void ownExports()
    {
        // Nothing is written in row 1, yet it must come back as a blank row between rows 0 and 2.
        auto xls = XlsBegin(path("own.xls"));
        XlsWriteLabel(*xls, 0, 0, QStringLiteral("工序名称"));
        XlsWriteLabel(*xls, 0, 1, QStringLiteral("加工单价"));
        XlsWriteLabel(*xls, 2, 0, QStringLiteral("数控车"));
        XlsWriteNumber(*xls, 2, 1, 15800.25);
        // 65535 is the largest number 16 bits hold; the telephone number in the next cell is far
        // beyond that and goes in through XlsWriteNumber().
        XlsWriteInteger(*xls, 3, 1, 65535);
        XlsWriteNumber(*xls, 3, 2, 13812345678.0);
        // out of order, and a cell written twice: the later one counts
        XlsWriteLabel(*xls, 0, 2, QStringLiteral("旧"));
        XlsWriteLabel(*xls, 0, 2, QStringLiteral("备注"));
        QVERIFY(XlsEnd(*xls));
        WorkbookReader r;
        QVERIFY2(r.open(path("own.xls")), qPrintable(r.errorString()));
        QCOMPARE(r.kind(), WorkbookReader::Kind::OwnXls);
        QCOMPARE(r.rowCount(), 4);
        QCOMPARE(r.columnCount(), 3);
        QCOMPARE(readAll(r), (QList<QStringList>{{"工序名称", "加工单价", "备注"},
                                                 {"", "", ""},
                                                 {"数控车", "15800.25", ""},
                                                 {"", "65535", "13812345678"}}));

        XlsxBook book;
        QVERIFY(book.open(path("own.xlsx")));
        book.writeString(0, 0, QStringLiteral("工序名称"));
        book.writeString(1, 0, QStringLiteral("铣削"));
        book.writeNumber(1, 1, 0.1 + 0.2);
        book.writeString(3, 2, QStringLiteral("备注"));
        QVERIFY(book.close());
        // The same reader opens a second file, so the cells, size and kind of the first must be
        // gone: a leftover 65535 in the last row would fail the comparison.
        QVERIFY2(r.open(path("own.xlsx")), qPrintable(r.errorString()));
        QCOMPARE(r.kind(), WorkbookReader::Kind::Xlsx);
        QCOMPARE(readAll(r),
                 (QList<QStringList>{{"工序名称", "", ""}, {"铣削", "0.3", ""}, {"", "", ""}, {"", "", "备注"}}));
    }

    // What Excel and other writers put in an .xlsx that openpyxl does not: the first sheet
    // in workbook order stored as another part, rich and phonetic runs, inline strings,
    // cells and rows without references, formulas with cached values, numbers as written, a
    // row out of order with a cell given twice.
    void xlsxLayouts()
    {
        // sheet1.xml belongs to the second sheet and holds a lone 1 in A1. That 1 would show up if
        // the reader went by part names instead of following the workbook's order through rId7.
        QVERIFY(zipParts(path("layouts.xlsx"),
                         {{"_rels/.rels", Rels},
                          {"xl/workbook.xml", Workbook},
                          {"xl/_rels/workbook.xml.rels", WorkbookRels},
                          {"xl/sharedStrings.xml", Shared},
                          {"xl/worksheets/sheet1.xml", sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")},
                          {"xl/worksheets/sheet2.xml",
                           sheet("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>"
                                 "<c r=\"E2\" t=\"inlineStr\"><is><t>行内</t></is></c></row>"
                                 "<row><c r=\"A3\"><f>1+1</f><v>2</v></c><c r=\"B3\" t=\"str\"><f>A1</f><v>公式</v></c>"
                                 "<c r=\"C3\" t=\"b\"><v>0</v></c><c r=\"D3\" s=\"4\"/></row>"
                                 "<row r=\"4\"><c r=\"A4\"><v>13812345678.0</v></c><c r=\"B4\"><v>-007.50</v></c>"
                                 "<c r=\"C4\"><v>0.30000000000000004</v></c><c r=\"D4\"><v>1.5E+20</v></c>"
                                 "<c r=\"E4\"><v>-0.000</v></c></row>"
                                 "<row r=\"1\"><c r=\"C1\"><v>7</v></c><c r=\"C1\"><v>8</v></c></row>")}}));
        // The cell after B2 has no reference and so falls in C2; E2 comes next, which leaves D2
        // empty. The row after row 2 has no number either and becomes row 3.
        WorkbookReader r;
        QVERIFY2(r.open(path("layouts.xlsx")), qPrintable(r.errorString()));
        QCOMPARE(r.rowCount(), 4);
        QCOMPARE(r.columnCount(), 5);
        // Row 1 stands last in the XML but comes first here, and its second C1, 8, wins over 7.
        // Formulas give their stored result, and D3, which has only a style, is empty. Numbers are
        // written anew from their value: -007.50 becomes -7.5 and -0.000 becomes 0.
        QCOMPARE(readAll(r), (QList<QStringList>{{"", "", "8", "", ""},
                                                 {"", "车削", "粗车 外圆", "", "行内"},
                                                 {"2", "公式", "FALSE", "", ""},
                                                 {"13812345678", "-7.5", "0.3", "150000000000000000000", "0"}}));
    }

    // A file no reader takes: a message of ours naming it, and nothing to read.
    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "empty.xls" << QByteArray() << WorkbookText::Unreadable;
        QTest::newRow("text") << "notes.xls" << QByteArray("工序名称,工艺术语\n车削,粗车\n") << WorkbookText::Unreadable;
        // Eight signature bytes and 504 zeros make 512, the size of a compound file's header: the
        // first bytes look like an .xls, but no workbook follows.
        QTest::newRow("compound file header only")
            << "header.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')
            << WorkbookText::Unreadable;
        QTest::newRow("zip without workbook") << "other.xlsx" << QByteArray() << WorkbookText::Unreadable;
        QTest::newRow("missing") << "missing.xls" << QByteArray() << WorkbookText::NotFound;
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // The zip is built here, so its row carries no bytes, and for missing.xls nothing is made,
        // which is what sets NotFound apart from Unreadable.
        if (name == "other.xlsx")
            QVERIFY(zipParts(path(name), {{"readme.txt", "not a workbook"}}));
        else if (name != "missing.xls")
            QVERIFY(writeBytes(path(name), bytes));
        WorkbookReader r;
        QVERIFY(!r.open(path(name)));
        QCOMPARE(r.errorString(), message.arg(QDir::toNativeSeparators(path(name))));
        QVERIFY(!r.isOpen());
        // A reader whose open() failed can still be asked: it has no rows and gives empty text.
        QCOMPARE(r.rowCount(), 0);
        QCOMPARE(r.cellText(0, 0), QString());
    }

    // Each kind cut short, and damaged inside.
    void damagedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("keep");   // bytes kept; 0: a byte in the middle changed
        QTest::newRow("xls cut") << "cut.xls" << 2000;
        // A zip keeps its table of contents at the end, so a package cut after 600 bytes has lost
        // it.
        QTest::newRow("xlsx cut") << "cut.xlsx" << 600;
        QTest::newRow("own xls cut") << "cut_own.xls" << 300;
        QTest::newRow("own xls without end") << "noend_own.xls" << -4;
    }
    void damagedFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, keep);
        const QString whole = path("whole_" + name);
        if (name.contains("own")) {
            auto xls = XlsBegin(whole);
            for (int i = 0; i < 50; ++i)
                XlsWriteLabel(*xls, quint16(i), 0, QStringLiteral("粗车外圆%1").arg(i));
            QVERIFY(XlsEnd(*xls));
        } else {
            QJsonArray rows;
            // 300 rows are there to make the file longer than the bytes kept. Asked for more than
            // there is, left() returns the whole array, and the file would open as a good one.
            for (int i = 0; i < 300; ++i)
                rows.append(QJsonArray{QStringLiteral("车削%1").arg(i), QStringLiteral("粗车外圆%1").arg(i), i * 0.25});
            QVERIFY(WriteWorkbook(whole, rows));
        }
        QByteArray bytes = readBytes(whole);
        // A positive keep is the number of bytes kept from the start, a negative one the number
        // taken off the end: -4 leaves all but the last four, the size of a BIFF end record, which
        // has no data.
        bytes = keep > 0 ? bytes.left(keep) : bytes.left(bytes.size() + keep);
        QVERIFY(writeBytes(path(name), bytes));
        WorkbookReader r;
        QVERIFY(!r.open(path(name)));
        QCOMPARE(r.errorString(), WorkbookText::Unreadable.arg(QDir::toNativeSeparators(path(name))));
    }

    // A password-protected workbook is named as such.
    void encrypted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xls with a password record") << "locked.xls";
        QTest::newRow("encrypted xlsx package") << "locked.xlsx";
    }
    void encrypted()
    {
        QFETCH(QString, name);
        QByteArray bytes;
        if (name.endsWith(".xls")) {
            // the writer's WRITEACCESS record turned into FILEPASS, as Excel writes it first
            QVERIFY(WriteWorkbook(path("open.xls"), QJsonArray{QJsonArray{"车削", "粗车"}}));
            bytes = readBytes(path("open.xls"));
            // These are record type 0x005C and length 0x0070, low byte first. Changing only the
            // first byte below gives type 0x002F and leaves the length right, so the records after
            // it can still be found.
            const qsizetype at = bytes.indexOf(QByteArray("\x5c\x00\x70\x00", 4));
            // indexOf() gives -1 when the bytes are not there, and the next line would then write
            // outside the array.
            QVERIFY(at > 0);
            bytes[at] = 0x2F;
        } else {
            // the compound-file directory of an encrypted package names its streams in UTF-16
            bytes = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');
            const QString stream = QStringLiteral("EncryptedPackage");
            // utf16() gives the characters in the machine's byte order, which is the file's low
            // byte first on little-endian machines. The 16 characters make 32 bytes.
            bytes += QByteArray(reinterpret_cast<const char *>(stream.utf16()), stream.size() * 2) + QByteArray(1024, '\0');
        }
        QVERIFY(writeBytes(path(name), bytes));
        WorkbookReader r;
        QVERIFY(!r.open(path(name)));
        QCOMPARE(r.errorString(), WorkbookText::Encrypted.arg(QDir::toNativeSeparators(path(name))));
    }
};

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "test_workbookreader.moc"
