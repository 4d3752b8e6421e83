#include "app/helpers/gridexport.h"
#include "testenv.h"
#include "workbookcheck.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/sqldialect.h"
#include "core/files/xlswriter.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>
#include <QtTest>

namespace {
QByteArray rec(quint16 type, const QByteArray &data)
{
    QByteArray r(4, 0);
    qToLittleEndian(type, r.data());
    qToLittleEndian(quint16(data.size()), r.data() + 2);
    return r + data;
}
QByteArray cell(quint16 row, quint16 col)
{
    QByteArray r(7, 0);
    qToLittleEndian(row, r.data());
    qToLittleEndian(col, r.data() + 2);
    return r;
}
QByteArray label(quint16 row, quint16 col, const QByteArray &bytes)
{
    return rec(4, cell(row, col) + char(bytes.size()) + bytes);
}
QByteArray number(quint16 row, quint16 col, double v)
{
    QByteArray d(8, 0);
    qToLittleEndian(v, d.data());
    return rec(3, cell(row, col) + d);
}
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
const char *kXlrd = R"(
import sys, json, xlrd
# a BIFF2 file carries no code page: the reader is told the desk's (GBK)
s = xlrd.open_workbook(sys.argv[1], encoding_override='gbk').sheet_by_index(0)
print(json.dumps([[[s.cell_type(r, c), s.cell_value(r, c)] for c in range(s.ncols)] for r in range(s.nrows)], ensure_ascii=False))
)";
}

class TestDbGridExport : public QObject
{
    Q_OBJECT

    static QSqlDatabase server() { return QSqlDatabase::database(QStringLiteral("adoacccon"), false); }

    void fixture(TestEnv &)
    {
        QVERIFY(TestEnv::exec(
            server(),
            QStringLiteral("CREATE TABLE cp (iid INTEGER, bh VARCHAR(40), sl INTEGER, dj %1, bz VARCHAR(300))")
                .arg(TestEnv::wantsPostgres() ? "DOUBLE PRECISION" : "REAL")));
    }
    void insert(int iid, const QVariant &bh, const QVariant &sl, const QVariant &dj,
                const QVariant &bz = QVariant(QMetaType(QMetaType::QString)))
    {
        QVERIFY(TestEnv::exec(server(), QStringLiteral("INSERT INTO cp VALUES (?, ?, ?, ?, ?)"), {iid, bh, sl, dj, bz}));
    }

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void oneRowByteForByte()
    {
        TestEnv env;
        fixture(env);
        insert(1, "A1", 3, 2.5);
        TListGrid grid;
        grid.setColumns(
            {{.field = "bh", .caption = "编号"}, {.field = "sl", .caption = "数量"}, {.field = "dj", .caption = "单价"}});
        QVERIFY(grid.setQuery(server(), QStringLiteral("SELECT bh, sl, dj FROM cp")));
        const QString name = env.path("one");
        env.ui.fileNames << name;
        QVERIFY(ExportGridToXls(&grid));
        QCOMPARE(env.ui.texts(), QStringList{GridExportText::XlsDone});
        QCOMPARE(env.ui.opened.size(), 1);
        QCOMPARE(env.ui.opened.first().toLocalFile(), QFileInfo(name).absolutePath());
        const QByteArray bytes = readAll(name + ".xls");   // default extension added

        QByteArray head = QByteArray::fromHex("0900040005001000"
                                              "1F0002001500")
                          + rec(0x1E, QByteArray("\x07General", 8))
                          + rec(0x1E, QByteArray("\x01"
                                                 "0",
                                                 2));
        QVERIFY(bytes.startsWith(head));
        const QByteArray fmt6("/\"$/\"#,##0_);//(/\"$/\"#,##0//)");
        QCOMPARE(fmt6.size(), 29);
        QVERIFY(bytes.contains(rec(0x1E, char(29) + fmt6)));
        QByteArray tail = rec(0x1E, QByteArray("\x13yyyy-mm-dd hh:mm:ss")) + label(0, 0, QByteArray::fromHex("B1E0BAC5"))
                          + label(0, 1, QByteArray::fromHex("CAFDC1BF")) + label(0, 2, QByteArray::fromHex("B5A5BCDB"))
                          + label(1, 0, "A1") + QByteArray::fromHex("02000900010001000000000300") + number(1, 2, 2.5)
                          + QByteArray::fromHex("0A000000");
        QVERIFY(bytes.endsWith(tail));
        // BOF, count, 21 formats (their texts add up to 262 bytes), ours, cells, EOF
        QCOMPARE(bytes.size(), 8 + 6 + 21 * 5 + 262 + tail.size());
    }

    void cellTypesHiddenColumnsAndReader()
    {
        TestEnv env;
        fixture(env);
        insert(1, "材料-甲", 70000, 1.25, "备注");
        insert(2, "B", -1, 0.5);
        insert(3, QVariant(QMetaType(QMetaType::QString)), 65535, -3.75, QString(300, QChar(0x94A2)));   // 300 × 钢
        TListGrid grid;
        grid.setColumns({{.field = "bh", .caption = "编号"},
                         {.field = "iid", .caption = "序号", .visible = false},
                         {.field = "sl", .caption = "数量"},
                         {.field = "dj", .caption = "单价"},
                         {.field = "bz", .caption = "备注"},
                         {.field = "none", .caption = "无字段"}});
        QVERIFY(grid.setQuery(server(), QStringLiteral("SELECT * FROM cp ORDER BY iid")));
        const QString name = env.path("types.xls");
        DbError error;
        QVERIFY2(WriteGridXls(&grid, XlsGridKind::DataGrid, name, &error), qPrintable(error.message()));
        const QByteArray bytes = readAll(name);
        QVERIFY(bytes.contains(number(1, 2, 70000)));
        QVERIFY(bytes.contains(number(2, 2, -1)));
        QVERIFY(bytes.contains(QByteArray::fromHex("0200090003000200000000FFFF")));   // INTEGER 65535
        QVERIFY(bytes.contains(number(3, 3, -3.75)));

        const QJsonArray rows = runPython(kXlrd, name);
        QCOMPARE(rows.size(), 4);
        const QJsonArray h = rows[0].toArray();
        QCOMPARE(h[0].toArray()[1].toString(), QStringLiteral("编号"));
        QCOMPARE(h[1].toArray()[0].toInt(), 0);   // hidden column: empty
        QCOMPARE(h[2].toArray()[1].toString(), QStringLiteral("数量"));
        QCOMPARE(h[5].toArray()[1].toString(), QStringLiteral("无字段"));
        const QJsonArray r1 = rows[1].toArray();
        QCOMPARE(r1[0].toArray()[1].toString(), QStringLiteral("材料-甲"));
        QCOMPARE(r1[2].toArray()[1].toDouble(), 70000.0);
        QCOMPARE(r1[3].toArray()[1].toDouble(), 1.25);
        QCOMPARE(r1[4].toArray()[1].toString(), QStringLiteral("备注"));
        QCOMPARE(r1.size() > 5 ? r1[5].toArray()[0].toInt() : 0, 0);   // no field: no cell
        QCOMPARE(rows[2].toArray()[2].toArray()[1].toDouble(), -1.0);
        // a long label is cut to 127 whole characters (254 bytes)
        QCOMPARE(rows[3].toArray()[4].toArray()[1].toString(), QString(127, QChar(0x94A2)));
        QCOMPARE(rows[3].toArray()[2].toArray()[1].toDouble(), 65535.0);

        // the plain-grid variant leaves sheet column 0 for its row-number column
        const QString plain = env.path("plain.xls");
        QVERIFY(WriteGridXls(&grid, XlsGridKind::PlainGrid, plain, &error));
        const QJsonArray p = runPython(kXlrd, plain);
        QCOMPARE(p[0].toArray()[0].toArray()[0].toInt(), 0);
        QCOMPARE(p[0].toArray()[1].toArray()[1].toString(), QStringLiteral("编号"));
        QCOMPARE(p[1].toArray()[3].toArray()[1].toDouble(), 70000.0);
    }

    void xlsRefusalsAndFailures()
    {
        TestEnv env;
        fixture(env);
        TListGrid grid;
        // empty grid: nothing at all
        QVERIFY(grid.setQuery(server(), QStringLiteral("SELECT * FROM cp")));
        QVERIFY(!ExportGridToXls(&grid));
        QVERIFY(env.ui.shown.isEmpty());
        // no name chosen: nothing
        insert(1, "A", 1, 1.0);
        QVERIFY(grid.setQuery(server(), QStringLiteral("SELECT * FROM cp")));
        env.ui.fileNames << QString();
        QVERIFY(!ExportGridToXls(&grid));
        QVERIFY(env.ui.shown.isEmpty());
        // a file that cannot be written: a clear message, never the success text
        env.ui.fileNames << env.path("no/such/folder/x.xls");
        QVERIFY(!ExportGridToXls(&grid));
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY(env.ui.lastText().contains(QStringLiteral("无法写入文件")));
        QVERIFY(env.ui.opened.isEmpty());
        // more rows than the format numbers: refused before any dialog
        env.ui.clear();
        QVERIFY(grid.setQuery(
            server(), QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 65536) "
                                     "SELECT n FROM s")));
        QCOMPARE(grid.rowCount(), 65536);
        QVERIFY(!ExportGridToXls(&grid));
        QCOMPARE(env.ui.texts(), QStringList{GridExportText::XlsTooManyRows});
        QVERIFY(env.ui.unexpected.isEmpty());
        // the same rows as a search shows them, its first screen before its count: counted
        // before the refusal, not taken for one screen
        env.ui.clear();
        TGridQuery later;
        later.columns = QStringLiteral("n");
        later.from = QStringLiteral("(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 65536) "
                                    "SELECT n FROM s) nums");
        later.where = QStringLiteral("n > 0");
        later.orderBy = QStringLiteral("n");
        later.key = QStringLiteral("n");
        for (bool dialog : {true, false}) {
            QVERIFY(grid.setQuery(server(), later, TListPager::Count::Later));
            QCOMPARE(grid.rowCount(), int(TListPager::BlockRows));
            DbError error;
            QVERIFY(dialog ? !ExportGridToXls(&grid)
                           : !WriteGridXls(&grid, XlsGridKind::DataGrid, env.path("later.xls"), &error));
            QCOMPARE(grid.rowCount(), 65536);
            if (!dialog)
                QCOMPARE(error.message(), GridExportText::XlsTooManyRows);
        }
        QCOMPARE(env.ui.texts(), QStringList{GridExportText::XlsTooManyRows});
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // A failure says our text in one form, its cause in the details: a file that cannot be
    // written, and a list whose table went away before the export read it.
    void failuresSayOursWithTheCause()
    {
        TestEnv env;
        fixture(env);
        insert(1, "A1", 3, 15800.25);
        TListGrid grid;
        grid.setColumns({{.field = "bh", .caption = "编号"}, {.field = "dj", .caption = "单价"}});
        QVERIFY(grid.setQuery(server(), QStringLiteral("SELECT bh, dj FROM cp")));
        const QString nowhere = env.path("no/such/folder/x.xls");
        DbError error;
        QVERIFY(!WriteGridXls(&grid, XlsGridKind::DataGrid, nowhere, &error));
        QCOMPARE(error.kind(), DbError::Kind::File);
        QVERIFY2(error.message().startsWith(GridExportText::XlsCannotWrite.arg(QDir::toNativeSeparators(nowhere), "")),
                 qPrintable(error.message()));
        QVERIFY(!error.details().isEmpty());

        QVERIFY(TestEnv::exec(server(), QStringLiteral("DROP TABLE cp")));
        error = {};
        QVERIFY(!WriteGridXls(&grid, XlsGridKind::DataGrid, env.path("gone.xls"), &error));
        QCOMPARE(error.message(), GridExportText::XlsCannotRead);
        QVERIFY2(error.details().contains(QStringLiteral("cp")), qPrintable(error.details()));
        error = {};
        QVERIFY(!WriteGridXlsx(&grid, env.path("gone.xlsx"), &error));
        QCOMPARE(error.kind(), DbError::Kind::Other);
        QVERIFY(!error.message().contains(QStringLiteral("cp")));
        QVERIFY2(error.details().contains(QStringLiteral("cp")), qPrintable(error.details()));
    }

    // Whatever the engine stores (SQLite: ISO text and 1, PostgreSQL: a timestamp and true),
    // the grid and both exports give the same texts.
    void datesAndBooleansAlike()
    {
        TestEnv env;
        QSqlDatabase db = server();
        QVERIFY(TestEnv::exec(db, SqlDialect::expand(db, QStringLiteral("CREATE TABLE dq (iid INTEGER, drq %DATETIME%, "
                                                                        "sj %DATETIME%, sfxz BOOLEAN, je %DOUBLE%)"))));
        const QVariantList rows[] = {
            {1, SqlDialect::toDb(db, QDate(2024, 3, 5)),
             SqlDialect::toDb(db, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), true, 15800.25},
            {2, SqlDialect::toDb(db, QDate(1999, 12, 31)),
             SqlDialect::toDb(db, QDateTime(QDate(2001, 1, 2), QTime(0, 0))), false, 1234567.5},
            {3, SqlDialect::toDb(db, QDate()), SqlDialect::toDb(db, QDateTime()), QVariant(QMetaType(QMetaType::Bool)),
             0.0000001},
        };
        for (const QVariantList &r : rows)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO dq VALUES (?, ?, ?, ?, ?)"), r));
        TListGrid grid;
        grid.setColumns({{.field = "drq", .caption = "日期", .kind = TGridKind::Date},
                         {.field = "sj", .caption = "时间", .kind = TGridKind::DateTime},
                         {.field = "sfxz", .caption = "选定", .kind = TGridKind::Bool},
                         {.field = "je", .caption = "金额"}});
        QVERIFY(grid.setQuery(db, QStringLiteral("SELECT * FROM dq ORDER BY iid")));
        const auto shown = [&grid](int row, int col, int role = Qt::DisplayRole) {
            return grid.model()->index(row, col).data(role);
        };
        QCOMPARE(shown(0, 0).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(shown(0, 1).toString(), QStringLiteral("2024-03-05 14:07:09"));
        QCOMPARE(shown(1, 1).toString(), QStringLiteral("2001-01-02"));
        QCOMPARE(shown(2, 0).toString(), QString());
        QCOMPARE(shown(0, 2).toString(), QString());   // a check box, no text
        QCOMPARE(shown(0, 2, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(shown(1, 2, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(shown(2, 2, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(shown(1, 3).toString(), QStringLiteral("1234567.5"));
        QCOMPARE(shown(2, 3).toString(), QStringLiteral("0.0000001"));

        DbError error;
        const QString xls = env.path("dq.xls");
        QVERIFY2(WriteGridXls(&grid, XlsGridKind::DataGrid, xls, &error), qPrintable(error.message()));
        const QJsonArray x = runPython(kXlrd, xls);
        QCOMPARE(x.size(), 4);
        const auto text = [&x](int r, int c) { return x[r].toArray()[c].toArray()[1].toVariant(); };
        QCOMPARE(text(1, 0).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(text(1, 1).toString(), QStringLiteral("2024-03-05 14:07:09"));
        QCOMPARE(text(1, 2).toString(), QStringLiteral("True"));
        QCOMPARE(text(2, 0).toString(), QStringLiteral("1999-12-31"));
        QCOMPARE(text(2, 1).toString(), QStringLiteral("2001-01-02"));
        QCOMPARE(text(2, 2).toString(), QStringLiteral("False"));
        QCOMPARE(text(2, 3).toDouble(), 1234567.5);
        QCOMPARE(text(3, 0).toString(), QString());

        const QString xlsx = env.path("dq.xlsx");
        QVERIFY2(WriteGridXlsx(&grid, xlsx, &error), qPrintable(error.message()));
        const QJsonArray b = readXlsxCells(xlsx);
        QCOMPARE(b.size(), 4);
        QCOMPARE(QJsonDocument(b[1].toArray()).toJson(QJsonDocument::Compact),
                 QStringLiteral(R"([["A2","s","2024-03-05"],["B2","s","2024-03-05 14:07:09"],["C2","s","True"],["D2","n",15800.25]])")
                     .toUtf8());
        QCOMPARE(QJsonDocument(b[2].toArray()).toJson(QJsonDocument::Compact),
                 QStringLiteral(R"([["A3","s","1999-12-31"],["B3","s","2001-01-02"],["C3","s","False"],["D3","n",1234567.5]])")
                     .toUtf8());
        QCOMPARE(b[3].toArray().size(), 1);   // nulls leave no cell
        QCOMPARE(b[3].toArray()[0].toArray()[2].toDouble(), 0.0000001);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void exportFileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("written");
        QTest::newRow("xls for xlsx") << "/home/q/aux.xls"
                                      << "xlsx"
                                      << "/home/q/aux.xlsx";
        QTest::newRow("XLS for xlsx") << "/home/q/A.XLS"
                                      << "xlsx"
                                      << "/home/q/A.xlsx";
        QTest::newRow("none for xlsx") << "/home/q/aux"
                                       << "xlsx"
                                       << "/home/q/aux.xlsx";
        QTest::newRow("xlsx kept") << "/home/q/aux.xlsx"
                                   << "xlsx"
                                   << "/home/q/aux.xlsx";
        QTest::newRow("XLSX kept") << "/home/q/报价单.XLSX"
                                   << "xlsx"
                                   << "/home/q/报价单.XLSX";
        QTest::newRow("other extension kept") << "/home/q/报价.2024"
                                              << "xlsx"
                                              << "/home/q/报价.2024.xlsx";
        QTest::newRow("trailing dot") << "/home/q/aux."
                                      << "xlsx"
                                      << "/home/q/aux.xlsx";
        QTest::newRow("dotted folder") << "/home/q.xls/aux"
                                       << "xlsx"
                                       << "/home/q.xls/aux.xlsx";
        QTest::newRow("xlsx for xls") << "/home/q/aux.Xlsx"
                                      << "xls"
                                      << "/home/q/aux.xls";
        QTest::newRow("xls kept") << "/home/q/A.XLS"
                                  << "xls"
                                  << "/home/q/A.XLS";
        QTest::newRow("none for xls") << "/home/q/one"
                                      << "xls"
                                      << "/home/q/one.xls";
    }
    void exportFileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, extension);
        QFETCH(QString, written);
        QCOMPARE(WorkbookFileName(chosen, extension), written);
    }

    // A name put right to a file that exists is written only after the question.
    void exportReplacesOnlyWhenAsked()
    {
        TestEnv env;
        fixture(env);
        insert(1, "螺栓", 3, 15800.25, "x");
        TListGrid grid;
        grid.setColumns(
            {{.field = "bh", .caption = "编号"}, {.field = "sl", .caption = "数量"}, {.field = "dj", .caption = "单价"}});
        QVERIFY(grid.setQuery(server(), QStringLiteral("SELECT * FROM cp ORDER BY iid")));
        const auto oldFile = [&](const char *name) {
            QFile f(env.path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old workbook");
        };
        oldFile("aux.xls");
        oldFile("aux.xlsx");
        // .xlsx export, "aux.xls" chosen: aux.xlsx is the file, it exists, No keeps both
        env.ui.fileNames << env.path("aux.xls");
        env.ui.answers << QMessageBox::No;
        QVERIFY(!ExportGridToExcel(&grid));
        QCOMPARE(env.ui.texts(), QStringList{GridExportText::ExcelOverwrite});
        QCOMPARE(readAll(env.path("aux.xls")), QByteArray("old workbook"));
        QCOMPARE(readAll(env.path("aux.xlsx")), QByteArray("old workbook"));
        QVERIFY(!QFile::exists(env.path("aux.xls.xlsx")));
        // Yes replaces aux.xlsx; aux.xls stays as it was
        env.ui.clear();
        env.ui.fileNames << env.path("aux.xls");
        env.ui.answers << QMessageBox::Yes;
        QVERIFY(ExportGridToExcel(&grid));
        QCOMPARE(readXlsxCells(env.path("aux.xlsx")).size(), 2);
        QCOMPARE(readAll(env.path("aux.xls")), QByteArray("old workbook"));
        // .xls export, "aux.xlsx" chosen: aux.xls exists and is asked for; No keeps it
        env.ui.clear();
        env.ui.fileNames << env.path("aux.xlsx");
        env.ui.answers << QMessageBox::No;
        QVERIFY(!ExportGridToXls(&grid));
        QCOMPARE(env.ui.texts(), QStringList{GridExportText::ExcelOverwrite});
        QCOMPARE(readAll(env.path("aux.xls")), QByteArray("old workbook"));
        QVERIFY(!QFile::exists(env.path("aux.xlsx.xls")));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void excelExport()
    {
        TestEnv env;
        fixture(env);
        insert(1, "螺栓", 3, 2.5, "x");
        insert(2, "B2", QVariant(QMetaType(QMetaType::Int)), 70000.5);
        TListGrid grid;
        grid.setColumns({{.field = "bh", .caption = "编号"},
                         {.field = "iid", .caption = "序号", .visible = false},
                         {.field = "sl", .caption = "数量"},
                         {.field = "dj", .caption = "单价"},
                         {.field = "bz", .caption = "备注"}});
        QVERIFY(grid.setQuery(server(), QStringLiteral("SELECT * FROM cp ORDER BY iid")));

        env.ui.fileNames << env.path("A.XLS");
        QVERIFY(ExportGridToExcel(&grid));
        const QString saved = env.path("A.xlsx");   // the right extension in place of the other
        QVERIFY(!QFile::exists(env.path("A.XLS.xlsx")));
        QVERIFY(QFile::exists(saved));
        QCOMPARE(env.ui.opened.size(), 1);
        QCOMPARE(env.ui.opened.first().toLocalFile(), saved);
        QVERIFY(env.ui.shown.isEmpty());
        const QJsonArray rows = readXlsxCells(saved);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(QJsonDocument(rows[0].toArray()).toJson(QJsonDocument::Compact),
                 QStringLiteral(R"([["A1","s","编号"],["B1","s","数量"],["C1","s","单价"],["D1","s","备注"]])").toUtf8());
        QCOMPARE(QJsonDocument(rows[1].toArray()).toJson(QJsonDocument::Compact),
                 QStringLiteral(R"([["A2","s","螺栓"],["B2","n",3],["C2","n",2.5],["D2","s","x"]])").toUtf8());
        QCOMPARE(QJsonDocument(rows[2].toArray()).toJson(QJsonDocument::Compact),   // nulls leave no cell
                 QStringLiteral(R"([["A3","s","B2"],["C3","n",70000.5]])").toUtf8());

        // an existing file: asked; No leaves it, Yes replaces it
        const QString b = env.path("b.XLSX");
        QFile f(b);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        env.ui.clear();
        env.ui.fileNames << b;
        env.ui.answers << QMessageBox::No;
        QVERIFY(!ExportGridToExcel(&grid));
        QCOMPARE(env.ui.texts(), QStringList{GridExportText::ExcelOverwrite});
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("询问"));
        QCOMPARE(readAll(b), QByteArray("old"));
        env.ui.fileNames << b;
        env.ui.answers << QMessageBox::Yes;
        QVERIFY(ExportGridToExcel(&grid));
        QCOMPARE(readXlsxCells(b).size(), 3);

        // the library cannot write the file
        env.ui.clear();
        env.ui.fileNames << env.path("no/such/dir/c.xlsx");
        QVERIFY(!ExportGridToExcel(&grid));
        QCOMPARE(env.ui.texts(), QStringList{GridExportText::ExcelFailed});
        QVERIFY(env.ui.opened.isEmpty());
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestDbGridExport)
#include "test_db_gridexport.moc"
