/*
 * Runs ReferenceImport over sheets built in memory and reads the tables back to check what each
 * import wrote, kept or refused. A sheet goes in as a row count and a cell reader, headings first;
 * run() finds a row's record by its key, updates it or adds a new one, and returns the counts that
 * the tests set against the tables. The larger sheets show that a refused row, a repeated key and
 * the text indexes come out right across batches. The last tests use no database and check the
 * flag parser and the summary text alone.
 */
#include "core/reference/referenceimport.h"
#include "core/data/sqldialect.h"
#include "core/data/textsearch.h"
#include "core/files/importtext.h"
#include "coreenv.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using ReferenceImport::List;

namespace {
// A sheet given row by row, headings first.
ReferenceImport::Sheet sheet(const QList<QStringList> &rows)
{
    // The rows are captured by value, so the reader does not depend on the caller's list. A cell
    // past the end of a short row reads as an empty text: a {} row is thus blank in every column,
    // and a row may leave out its last cells.
    return {int(rows.size()),
            [rows](int r, int c) { return r < rows.size() && c < rows[r].size() ? rows[r][c] : QString(); }};
}

// The import date is handed to run() and ends up in drq, so the tests compare with a fixed day and
// not with the clock.
const QDate Day(2024, 3, 5);

int count(QSqlDatabase db, const QString &table)
{
    return CoreEnv::scalar(db, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}
}

class TestDbReferenceImport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the tests; a skip or a failure in it keeps them from running.
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void materialsUpdateOnlyTheImportedColumns()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        // a material entered by hand: code, category, unit, note and a picture of its own
        QVERIFY(CoreEnv::exec(
            db, QStringLiteral(
                    "INSERT INTO g_ycljgb (clbh, zdclbh, clmcgg, xhgg, pyzjh, dj1, dj2, dw, bzsm, cllb, jiid, fid, "
                    "fid2, jffs) "
                    "VALUES ('A1', '00180001', '钢板', 'δ3', 'gbx', 4, 4, 'kg', '冷轧', '板材', 7, 3, 1, '重量')")));
        QVERIFY(
            CoreEnv::exec(db, QStringLiteral("INSERT INTO g_ycltpb (clbh, clmc, tpmc) VALUES ('A1', '钢板', '正面')")));
        // Six data rows go in. The blank one counts nowhere, the unnamed one is skipped, and four
        // are imported: 钢板 over the record entered by hand, 铝棒 and 圆钢 as new ones, then 铝棒 a
        // second time over its own new row. The table ends with 1 + 2 = 3 rows.
        const ReferenceImport::Result r =
            ReferenceImport::run(db, List::Materials,
                                 sheet({
                                     {"材料名称", "规格", "厂内单价", "外协单价", "调料单价", "比重"},
                                     {" 钢板 ", "δ3", "15800.25", "16000", "0.1", "7.85"},
                                     {"铝棒", "L5", "21", "22", "", "2.7"},
                                     {},                                          // a blank line
                                     {"", "Φ20", "9", "9", "9", "9"},             // no name: left out, deletes nothing
                                     {"圆钢", "", "5", "5.5", "5", "七点八五"},   // a word in a number cell
                                     {"铝棒", "L5", "23", "24", "1", "2.71"},     // the same key again: one row
                                 }),
                                 Day);
        QCOMPARE(r.imported, 4);
        QCOMPARE(r.added, 2);     // 铝棒 and 圆钢
        QCOMPARE(r.updated, 2);   // 钢板 entered by hand, 铝棒 again
        QCOMPARE(r.skipped, 1);
        // Only 七点八五 counts here. The empty 调料单价 of the first 铝棒 row is no number either, but an
        // empty cell is not reported.
        QCOMPARE(r.notNumbers, 1);
        QVERIFY(r.failed.isEmpty());
        QCOMPARE(count(db, QStringLiteral("g_ycljgb")), 3);

        // The sheet has this name with a blank at each end and the record is still found, so names
        // are trimmed before the look-up.
        const QSqlRecord plate = CoreEnv::record(db, QStringLiteral("SELECT * FROM g_ycljgb WHERE clmcgg = '钢板'"));
        QCOMPARE(plate.value("dj1").toDouble(), 15800.25);
        QCOMPARE(plate.value("dj2").toDouble(), 16000.0);
        QCOMPARE(plate.value("tldj").toDouble(), 0.1);
        QCOMPARE(plate.value("clbz").toDouble(), 7.85);
        // The gbx entered by hand gives way to gb: pyzjh is worked out from the imported name,
        // though the sheet has no column for it.
        QCOMPARE(plate.value("pyzjh").toString(), QStringLiteral("gb"));
        QCOMPARE(SqlDialect::dateFromDb(plate.value("drq")), Day);
        // what the sheet does not carry stays, and the picture still belongs to it
        QCOMPARE(plate.value("clbh").toString(), QStringLiteral("A1"));
        QCOMPARE(plate.value("zdclbh").toString(), QStringLiteral("00180001"));
        QCOMPARE(plate.value("jiid").toInt(), 7);
        QCOMPARE(plate.value("fid2").toInt(), 1);
        QCOMPARE(plate.value("cllb").toString(), QStringLiteral("板材"));
        QCOMPARE(plate.value("dw").toString(), QStringLiteral("kg"));
        QCOMPARE(plate.value("bzsm").toString(), QStringLiteral("冷轧"));
        QCOMPARE(plate.value("jffs").toString(), QStringLiteral("重量"));
        // The picture row carries the clbh of its material, so it stays attached only because A1
        // was kept above.
        QCOMPARE(count(db, QStringLiteral("g_ycltpb")), 1);

        const QSqlRecord bar = CoreEnv::record(db, QStringLiteral("SELECT * FROM g_ycljgb WHERE clmcgg = '铝棒'"));
        // The later row wins: 23 and 2.71 replace the 21 and 2.7 of the first.
        QCOMPARE(bar.value("dj1").toDouble(), 23.0);
        QCOMPARE(bar.value("clbz").toDouble(), 2.71);
        QVERIFY(bar.value("clbh").toString().isEmpty());
        const QSqlRecord round = CoreEnv::record(db, QStringLiteral("SELECT * FROM g_ycljgb WHERE clmcgg = '圆钢'"));
        // A word in a number cell does not fail its row: the cell is written as 0 and the row
        // still counts as imported.
        QCOMPARE(round.value("clbz").toDouble(), 0.0);
        QCOMPARE(round.value("xhgg").toString(), QString());

        // the same sheet again finds every row by name and size, an older row's
        // missing size included
        QVERIFY(CoreEnv::exec(db, QStringLiteral("UPDATE g_ycljgb SET xhgg = NULL WHERE clmcgg = '圆钢'")));
        // The stored NULL and the sheet's empty size have to count as the same key, or 圆钢 would be
        // added a second time. The headings name two columns while the rows carry three, and the 6
        // still lands in dj1: cells are taken by their position, not by the heading above them.
        const ReferenceImport::Result again = ReferenceImport::run(
            db, List::Materials, sheet({{"材料名称", "规格"}, {"圆钢", "", "6"}, {"钢板", "δ3", "1"}}), Day);
        QCOMPARE(again.imported, 2);
        QCOMPARE(again.updated, 2);
        QCOMPARE(count(db, QStringLiteral("g_ycljgb")), 3);
        QCOMPARE(CoreEnv::record(db, QStringLiteral("SELECT dj1 FROM g_ycljgb WHERE clmcgg = '圆钢'")).value(0).toDouble(),
                 6.0);
    }

    // Keys met twice in one batch, one of them in the table already with an older row's
    // missing size: the rows end as written one after the other, new rows in sheet order.
    void repeatedKeysEndAsWrittenInTurn()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        // 钢板 has a note and 圆钢 has no size, so the end state shows whether an update spares a
        // column the sheet does not carry and leaves the stored key alone.
        QVERIFY(CoreEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, xhgg, dj1, bzsm) VALUES "
                                                 "('钢板', 'δ3', 4.5, '冷轧'), ('圆钢', NULL, 5.25, '')")));
        // 钢板 goes from 4.5 to 15800.25 and then 16200.5, 角钢 from 12 to 12.75. The updates are 钢板
        // twice, 圆钢 once and the second 角钢, 4 in all; with the 2 added rows that makes the 6
        // imported.
        const ReferenceImport::Result r = ReferenceImport::run(db, List::Materials,
                                                               sheet({
                                                                   {"材料名称", "规格", "厂内单价"},
                                                                   {"钢板", "δ3", "15800.25"},
                                                                   {"角钢", "L50×5", "12"},
                                                                   {"钢板", "δ3", "16200.5"},
                                                                   {"圆钢", "", "5.5"},
                                                                   {"角钢", "L50×5", "12.75"},
                                                                   {"槽钢", "[10", "8.4"},
                                                               }),
                                                               Day);
        QCOMPARE(r.imported, 6);
        QCOMPARE(r.added, 2);   // 角钢 and 槽钢; the rest wrote over a record
        QCOMPARE(r.updated, 4);
        QVERIFY(r.failed.isEmpty());
        QSqlQuery q(db);
        // Ordering by iid shows the order in which rows were added, so 角钢 has to come before 槽钢 as
        // it does in the sheet.
        QVERIFY(q.exec(QStringLiteral("SELECT clmcgg, xhgg, dj1, bzsm FROM g_ycljgb ORDER BY iid")));
        QStringList rows;
        // NULL is spelled out because toString() turns it into an empty text, and the comparison
        // below could not tell the two apart.
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(q.value(0).toString(), q.value(1).isNull() ? QStringLiteral("NULL") : q.value(1).toString())
                        .arg(q.value(2).toDouble())
                        .arg(q.value(3).toString());
        // 圆钢 keeps its NULL: the update writes the price, not the empty size it was matched by.
        QCOMPARE(rows, QStringList({QStringLiteral("钢板|δ3|16200.5|冷轧"), QStringLiteral("圆钢|NULL|5.5|"),
                                    QStringLiteral("角钢|L50×5|12.75|"), QStringLiteral("槽钢|[10|8.4|")}));
    }

    // Parts are matched by 物料编号, so W0070000001 takes the new name and supplier although both
    // differ from the record. lxr, the category, its filing and zdbh have no column in this sheet
    // and stay as they were. The supplier's name goes to the part's own gysmc only, unlike a save
    // through PurchasedPartStore, which writes g_gysb as well.
    void purchasedPartsKeepContactCategoryAndNumber()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(CoreEnv::exec(
            db, QStringLiteral("INSERT INTO g_wgjb (wlbh, wlmc, lxr, wgjlb, zdbh, jiid, fid, gysmc) "
                               "VALUES ('W0070000001', '螺栓', '王工', '螺栓', 'W0070000001', 6, 4, '旧供应商')")));
        const ReferenceImport::Result r = ReferenceImport::run(
            db, List::PurchasedParts,
            sheet({
                {"物料编号", "物料名称", "型号", "规格", "单位", "单价", "供应商", "电话", "传真"},
                {"W0070000001", "六角螺栓", "M12×60", "8.8级", "个", "1.25", "宁波紧固件厂", "13812345678", "0574-88812346"},
                {"LM-12", "螺母", "M12", "", "个", "0.35", "", "", ""},
            }),
            Day);
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.skipped, 0);
        const QSqlRecord bolt = CoreEnv::record(db, QStringLiteral("SELECT * FROM g_wgjb WHERE wlbh = 'W0070000001'"));
        QCOMPARE(bolt.value("wlmc").toString(), QStringLiteral("六角螺栓"));
        QCOMPARE(bolt.value("pyzjh").toString(), QStringLiteral("ljls"));
        QCOMPARE(bolt.value("xh").toString(), QStringLiteral("M12×60"));
        QCOMPARE(bolt.value("gg").toString(), QStringLiteral("8.8级"));
        QCOMPARE(bolt.value("dj").toDouble(), 1.25);
        QCOMPARE(bolt.value("gysmc").toString(), QStringLiteral("宁波紧固件厂"));
        QCOMPARE(bolt.value("lxdh").toString(), QStringLiteral("13812345678"));
        QCOMPARE(bolt.value("czhm").toString(), QStringLiteral("0574-88812346"));
        QCOMPARE(bolt.value("lxr").toString(), QStringLiteral("王工"));
        QCOMPARE(bolt.value("jiid").toInt(), 6);
        QCOMPARE(bolt.value("wgjlb").toString(), QStringLiteral("螺栓"));
        QCOMPARE(bolt.value("zdbh").toString(), QStringLiteral("W0070000001"));
        const QSqlRecord nut = CoreEnv::record(db, QStringLiteral("SELECT * FROM g_wgjb WHERE wlbh = 'LM-12'"));
        QVERIFY(nut.value("lxr").toString().isEmpty());
        QCOMPARE(SqlDialect::dateFromDb(nut.value("drq")), Day);
        // the import keeps no supplier list
        QCOMPARE(count(db, QStringLiteral("g_gysb")), 0);
    }

    // Type and model together are the key: the second Φ20 row writes 2.466 and 19 over the 2.47
    // and 18.5 of the first, so 3 imported rows leave 2 in the table. The row without a type is
    // skipped, and 十二 and xx are the two cells counted as not numbers.
    void specialSteelOneRowPerTypeAndModel()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        const ReferenceImport::Result r = ReferenceImport::run(db, List::SpecialSteel,
                                                               sheet({
                                                                   {"钢材类型", "钢材型号", "每米重量", "单价"},
                                                                   {"不锈钢圆钢", "Φ20", "2.47", "18.5"},
                                                                   {"不锈钢圆钢", "Φ20", "2.466", "19"},
                                                                   {"模具钢", "Cr12MoV", "十二", "xx"},
                                                                   {"", "Φ30", "1", "1"},
                                                               }),
                                                               Day);
        QCOMPARE(r.imported, 3);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(r.notNumbers, 2);
        QCOMPARE(count(db, QStringLiteral("g_tsjgb")), 2);
        const QSqlRecord round = CoreEnv::record(db, QStringLiteral("SELECT * FROM g_tsjgb WHERE gclx = '不锈钢圆钢'"));
        QCOMPARE(round.value("mmzl").toDouble(), 2.466);
        QCOMPARE(round.value("dj").toDouble(), 19.0);
        // pyzjh is left without letters here, but as an empty text and not as NULL. The comparison
        // below cannot show that, since a NULL read with toString() equals an empty string too.
        QVERIFY(!round.value("pyzjh").isNull());
        QCOMPARE(round.value("pyzjh").toString(), QString());
        QCOMPARE(SqlDialect::dateFromDb(round.value("drq")), Day);
        QCOMPARE(CoreEnv::record(db, QStringLiteral("SELECT mmzl FROM g_tsjgb WHERE gclx = '模具钢'")).value(0).toDouble(),
                 0.0);
    }

    // PostgreSQL plans each batch's look-up from the table's statistics; an import into a
    // table that started empty keeps them up with the rows it writes, so the look-up does not
    // turn into a read of the whole table that slows every batch as the table grows.
    void statisticsFollowTheRowsWritten()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        if (!SqlDialect::isPostgres(db))
            QSKIP("SQLite plans without them");
        QVERIFY(CoreEnv::exec(db, QStringLiteral("ANALYZE g_tsjgb")));   // known to be empty
        QList<QStringList> rows{{"钢材类型", "钢材型号", "每米重量", "单价"}};
        // i / 20 and i % 20 together give 200 types with 20 models each, 4000 different keys, so
        // each row is an insert and the table grows all the way.
        for (int i = 0; i < 4000; ++i)
            rows << QStringList{QStringLiteral("不锈钢圆钢%1").arg(i / 20), QStringLiteral("Φ%1").arg(i % 20),
                                QStringLiteral("2.466"), QStringLiteral("15800.25")};
        // If the callback never meets row 3800 this stays at -1, and the last check fails instead
        // of passing unnoticed.
        double known = -1;
        const ReferenceImport::Result r =
            ReferenceImport::run(db, List::SpecialSteel, sheet(rows), Day, [&](const ImportProgress &p) {
                // The figure has to be read while the import is still running: statistics brought
                // up to date only after the end would not help the look-ups of the batches before
                // it.
                if (p.row == 3800)   // what the planner knows near the end
                    known = CoreEnv::scalar(db, QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = "
                                                               "to_regclass('g_tsjgb')"))
                                .toDouble();
                return true;
            });
        QCOMPARE(r.imported, 4000);
        // reltuples is an estimate and may trail the rows written, so the bound lies far below
        // 3800. Had the figure stayed at the 0 of the empty table, it would fail.
        QVERIFY2(known >= 1500, qPrintable(QString::number(known)));
    }

    // A row the database refuses is left out alone: the rows before it, after it and in
    // other batches are written.
    void failedRowIsSkippedAlone()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        // The database itself refuses 坏 in gclx, so this failure arises only when the row is
        // written. The overlong type at the end of the sheet is the other kind, where a value does
        // not fit its column.
        QVERIFY(CoreEnv::refuseInserts(db, QStringLiteral("g_tsjgb"), QStringLiteral("gclx"), QStringLiteral("坏")));
        QList<QStringList> rows{{"钢材类型", "钢材型号", "每米重量", "单价"}};
        // i = 0 stands in sheet row 2, so i = 260 is row 262 and the overlong type after the loop
        // is row 602. The running number as model keeps the keys of the 扁钢 rows apart.
        for (int i = 0; i < 600; ++i)
            rows << QStringList{i == 260 ? QStringLiteral("坏") : QStringLiteral("扁钢"), QString::number(i), "1.5", "4.25"};
        rows << QStringList{QString(101, QChar(u'长')), "1", "1", "1"};   // too long for its column
        int progressed = 0;
        const ReferenceImport::Result r =
            ReferenceImport::run(db, List::SpecialSteel, sheet(rows), Day, [&](const ImportProgress &) {
                ++progressed;
                return true;
            });
        // Progress counts the rows read, refused or not: 600 + 1. Less the two failures 599 are
        // imported, and with an empty table to start from all of those are added.
        QCOMPARE(progressed, 601);
        QCOMPARE(r.imported, 599);
        QCOMPARE(r.skipped, 2);
        QCOMPARE(r.failed.size(), 2);
        QCOMPARE(r.failed[0].first, 262);   // sheet rows count from 1, headings included
        QVERIFY(!r.failed[0].second.isEmpty());
        QCOMPARE(r.failed[1].first, 602);
        // The message gives the letter of the sheet's column, so the user can find the cell: the
        // 101 characters stand in the first column, which is A.
        QVERIFY(r.failed[1].second.contains(QStringLiteral("A列")));
        QCOMPARE(count(db, QStringLiteral("g_tsjgb")), 599);
        QCOMPARE(r.added, 599);
        const QString text = ImportText::summary(r);
        QVERIFY(text.startsWith(
            QStringLiteral("导入完成：新增599行，更新0行，2行未导入。\n已写入的599行已保存在数据库中。")));
        QVERIFY(text.contains(QStringLiteral("第262行没有导入：")));
        QVERIFY(!db.transaction() || db.rollback());   // no transaction left open
    }

    // The text indexes take each batch's new rows at once: after an import with rows added
    // twice in one batch, a row refused mid-batch and a row updated in place, every search
    // finds exactly the rows of a plain LIKE, and the indexes and triggers are as they were.
    void importedRowsAreFoundAsByLike()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        const bool pg = SqlDialect::isPostgres(db);
        QVERIFY(CoreEnv::exec(
            db,
            QStringLiteral("INSERT INTO g_ycljgb (clmcgg, xhgg, pyzjh, dj1) VALUES ('热轧钢板', 'δ3', 'rzgb', 4.5)")));
        QVERIFY(CoreEnv::refuseInserts(db, QStringLiteral("g_ycljgb"), QStringLiteral("xhgg"), QStringLiteral("坏")));
        // Name and SQL of each trigger in a fixed order: the texts taken before and after the
        // import are equal only if no trigger was lost, added or changed. PostgreSQL has no
        // sqlite_master, so nothing is read there.
        const QString triggers =
            QStringLiteral("SELECT group_concat(name || ':' || sql, '|') FROM "
                           "(SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name)");
        const QString before = pg ? QString() : CoreEnv::scalar(db, triggers).toString();

        QList<QStringList> rows{{"材料名称", "规格", "厂内单价", "外协单价", "调料单价", "比重"}};
        // i / 7 and i % 7 give 100 names with 7 sizes each, a different key for each i; the
        // conditions below change that for single rows.
        for (int i = 0; i < 700; ++i) {
            QString name = QStringLiteral("冷轧钢板%1").arg(i / 7), size = QStringLiteral("δ%1×1250").arg(i % 7);
            // 12 gives 冷轧钢板0 with δ5×1250, the key of i = 5; 420 gives 冷轧钢板59 with δ0×1250, the
            // key of i = 413.
            if (i == 12 || i == 420)   // the key of a row added a few rows before, in the same batch
                name = QStringLiteral("冷轧钢板%1").arg(i / 7 - 1);
            // i = 300 stands in sheet row 302, the number the failure has to be reported with.
            if (i == 300)
                size = QStringLiteral("坏");
            // 305 / 7 = 43 and 305 % 7 = 4, so this is 冷轧钢板43 with δ4×1250, the key of i = 305.
            // Anything remembered about that row from the batch's first try must not outlive it,
            // or this row could be written over a record that is no longer there.
            if (i == 310)   // added again after the refused row, in the batch run again
                name = QStringLiteral("冷轧钢板%1").arg(305 / 7), size = QStringLiteral("δ%1×1250").arg(305 % 7);
            // Meets the row inserted by hand before the import, whose price goes from 4.5 to 4.25
            // + 500 = 504.25.
            if (i == 500)
                name = QStringLiteral("热轧钢板"), size = QStringLiteral("δ3");
            rows << QStringList{name, size, QString::number(4.25 + i), "5.5", "0.1", "7.85"};
        }
        // 700 rows less the refused one are 699. Four of them write over a record, which leaves
        // 695 added and 1 + 695 = 696 rows in the table.
        const ReferenceImport::Result r = ReferenceImport::run(db, List::Materials, sheet(rows), Day);
        QCOMPARE(r.imported, 699);
        QCOMPARE(r.updated, 4);   // rows 12, 310, 420 and 热轧钢板, through the batch run again
        QCOMPARE(r.added, 695);
        QCOMPARE(r.failed.size(), 1);
        QCOMPARE(r.failed[0].first, 302);
        QCOMPARE(count(db, QStringLiteral("g_ycljgb")), 1 + 700 - 1 - 4);   // the old row, less refused and repeated
        QCOMPARE(CoreEnv::scalar(db, QStringLiteral("SELECT dj1 FROM g_ycljgb WHERE clmcgg = '热轧钢板'")).toDouble(),
                 504.25);

        const QStringList cols{QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")};
        // Search texts of one, two and more characters, since an index may treat short ones
        // differently. LZ is in upper case, while pyzjh holds lower-case letters such as rzgb. 坏
        // stands only in the refused row, so neither query may find it.
        for (const QString &text :
             {QStringLiteral("钢"), QStringLiteral("热轧"), QStringLiteral("板1"), QStringLiteral("冷轧钢板4"),
              QStringLiteral("δ3"), QStringLiteral("LZ"), QStringLiteral("坏")}) {
            // where is the plain condition and indexedWhere the one that goes through an index.
            // The latter is empty where a text has no such form; both queries are then the same.
            const TTextCondition c = TextSearch::contains(db, QStringLiteral("g_ycljgb"), cols, text);
            const QString like = QStringLiteral("SELECT count(*) FROM g_ycljgb WHERE ") + c.where;
            const QString indexed = QStringLiteral("SELECT count(*) FROM g_ycljgb WHERE ")
                                    + (c.indexedWhere.isEmpty() ? c.where : c.indexedWhere);
            QSqlQuery a(db), b(db);
            QVERIFY(a.prepare(like) && b.prepare(indexed));
            // The two forms share one map of values and need not use all of it, so each query is
            // given only the names that occur in its own text.
            for (auto it = c.values.begin(); it != c.values.end(); ++it) {
                if (like.contains(it.key()))
                    a.bindValue(it.key(), it.value());
                if (indexed.contains(it.key()))
                    b.bindValue(it.key(), it.value());
            }
            QVERIFY2(a.exec() && a.next() && b.exec() && b.next(), qPrintable(a.lastError().text() + b.lastError().text()));
            // Compared inside QVERIFY2 and not with QCOMPARE, so that a failure names the search
            // text it happened for.
            QVERIFY2(a.value(0).toInt() == b.value(0).toInt(), qPrintable(text));
        }
        // What follows reads sqlite_master and the index tables kept for SQLite, so PostgreSQL is
        // done once the searches agree.
        if (pg)
            return;
        // the triggers back as they were, the indexes as a fill from scratch makes them
        QCOMPARE(CoreEnv::scalar(db, triggers).toString(), before);
        // With rank 1 FTS5 also compares an external-content index with the table it was built
        // from, and the statement fails if they differ.
        QVERIFY(CoreEnv::exec(
            db, QStringLiteral("INSERT INTO g_ycljgb_fts (g_ycljgb_fts, rank) VALUES ('integrity-check', 1)")));
        // Keeps the rows as the import left them, because the table itself is emptied and filled
        // anew right below. That fill relies on the last of the gram statements being the one that
        // writes the rows.
        QVERIFY(CoreEnv::exec(db, QStringLiteral("CREATE TEMP TABLE grams AS SELECT * FROM g_ycljgb_gramk")));
        QVERIFY(CoreEnv::exec(db, QStringLiteral("DELETE FROM g_ycljgb_gramk")));
        QVERIFY(CoreEnv::exec(db, TextIndex::sqliteGramStatements(*TextIndex::of(QStringLiteral("g_ycljgb"))).last()));
        // EXCEPT is taken in both directions: the first half counts rows the import left too many,
        // the second half rows it missed. One direction alone would let the other kind of
        // difference pass.
        QCOMPARE(
            CoreEnv::scalar(db, QStringLiteral("SELECT (SELECT count(*) FROM (SELECT * FROM grams EXCEPT SELECT * FROM "
                                               "g_ycljgb_gramk)) + (SELECT count(*) FROM (SELECT * FROM g_ycljgb_gramk "
                                               "EXCEPT SELECT * FROM grams))"))
                .toInt(),
            0);
        // Two empty tables would agree as well, so there must have been a good number of rows to
        // compare.
        QVERIFY(CoreEnv::scalar(db, QStringLiteral("SELECT count(*) FROM grams")).toInt() > 1000);
    }

    // A part added and renamed by a later row of the same batch is found by its new name only.
    void partRenamedInItsBatchIsFoundByItsNewName()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        QList<QStringList> rows{{"物料编号", "物料名称", "型号", "规格", "单位", "单价", "供应商", "电话", "传真"}};
        // W0 to W39 are named 六角螺栓0 to 六角螺栓39; then W7 comes again as 法兰盘. That makes 41 imported
        // rows but only 40 parts.
        for (int i = 0; i < 40; ++i)
            rows << QStringList{
                QStringLiteral("W%1").arg(i), QStringLiteral("六角螺栓%1").arg(i), "M12", "", "个", "1.25", "", "", ""};
        rows << QStringList{"W7", "法兰盘", "DN50", "", "个", "36.5", "", "", ""};
        const ReferenceImport::Result r = ReferenceImport::run(db, List::PurchasedParts, sheet(rows), Day);
        QCOMPARE(r.imported, 41);
        const QStringList cols{QStringLiteral("wlmc"), QStringLiteral("xh")};
        // 六角螺栓7 was the name of W7 alone, so no part may answer to it any more. 螺栓 still fits the
        // 40 parts less the renamed one, which is 39, and 法兰 and 法兰盘 find just that one.
        for (const auto &[text, rowsFound] : {std::pair{QStringLiteral("六角螺栓7"), 0},
                                              {QStringLiteral("螺栓"), 39},
                                              {QStringLiteral("法兰"), 1},
                                              {QStringLiteral("法兰盘"), 1}}) {
            // The indexed condition is taken where there is one, since a name replaced in the
            // table could linger in the index and show up only there.
            const TTextCondition c = TextSearch::contains(db, QStringLiteral("g_wgjb"), cols, text);
            const QString sql = QStringLiteral("SELECT count(*) FROM g_wgjb WHERE ")
                                + (c.indexedWhere.isEmpty() ? c.where : c.indexedWhere);
            QSqlQuery q(db);
            QVERIFY(q.prepare(sql));
            for (auto it = c.values.begin(); it != c.values.end(); ++it)
                if (sql.contains(it.key()))
                    q.bindValue(it.key(), it.value());
            QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
            QVERIFY2(q.value(0).toInt() == rowsFound, qPrintable(text));
        }
        // The searches above try four texts; this has FTS5 check the whole index against the
        // table.
        if (!SqlDialect::isPostgres(db))
            QVERIFY(CoreEnv::exec(
                db, QStringLiteral("INSERT INTO g_wgjb_fts (g_wgjb_fts, rank) VALUES ('integrity-check', 1)")));
    }

    // Texts holding what a batch's rows must carry escaped (quotes, backslashes, control
    // characters, characters outside the BMP) are written as they stand, and the same sheet
    // again finds each of them by its key.
    void textsAreWrittenAsTheyStand()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        const QList<QStringList> texts{
            {QStringLiteral("钢板\"冷轧\""), QStringLiteral("δ3\\4")},
            {QStringLiteral("圆钢\tΦ20\n热轧"), QStringLiteral("{\"x\":1}")},
            {QStringLiteral("角钢\u0001\u001f\u007f"), QStringLiteral("L50×5 \\u0041")},
            {QStringLiteral("铜排😀𠀋"), QStringLiteral("'];--")},
        };
        QList<QStringList> rows{{"材料名称", "规格", "厂内单价"}};
        for (const QStringList &t : texts)
            rows << QStringList{t[0], t[1], QStringLiteral("15800.25")};
        const ReferenceImport::Result r = ReferenceImport::run(db, List::Materials, sheet(rows), Day);
        QCOMPARE(r.added, int(texts.size()));
        QVERIFY(r.failed.isEmpty());
        // Added rows take their iid in sheet order, so the result can be read side by side with
        // texts. The check after the loop makes sure that nothing else was written.
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT clmcgg, xhgg, dj1 FROM g_ycljgb ORDER BY iid")));
        for (const QStringList &t : texts) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), t[0]);
            QCOMPARE(q.value(1).toString(), t[1]);
            QCOMPARE(q.value(2).toDouble(), 15800.25);
        }
        QVERIFY(!q.next());
        // A text altered on its way into the table, or escaped differently in the look-up, would
        // not be found by its key here and would be added again; 4 updates and no new row rule
        // that out.
        const ReferenceImport::Result again = ReferenceImport::run(db, List::Materials, sheet(rows), Day);
        QCOMPARE(again.updated, int(texts.size()));
        QCOMPARE(again.added, 0);
        QCOMPARE(count(db, QStringLiteral("g_ycljgb")), int(texts.size()));
    }

    // Each row is a text and the flag it has to give. TRUE in its three spellings and 1 are true;
    // other words for yes such as 是, another number such as 2, and an empty cell are false.
    void flags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("truth value of an Excel 97 file") << "1" << true;
        QTest::newRow("FALSE") << "FALSE" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("Chinese yes") << "是" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("empty") << "" << false;
    }
    // Qt Test calls flags_data() first and then runs this once for each of its rows.
    void flags()
    {
        QFETCH(QString, text);
        QFETCH(bool, value);
        QCOMPARE(ReferenceImport::flagValue(text), value);
    }

    // Both cases share the same counts and differ only in their two opening lines: a cancelled
    // import also tells the row it reached out of the total, and that the rows already written are
    // not taken back.
    void summaryText_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QStringList>("head");
        QTest::newRow("finished") << false
                                  << QStringList{"导入完成：新增9行，更新3行，13行未导入。",
                                                 "已写入的12行已保存在数据库中。"};
        QTest::newRow("cancelled") << true
                                   << QStringList{"导入已取消，读到第480行（共2001行）：新增9行，更新3行，13行未导入。",
                                                  "已写入的12行已保存在数据库中，没有撤销；后面的行没有导入。"};
    }
    void summaryText()
    {
        QFETCH(bool, cancelled);
        QFETCH(QStringList, head);
        // The result is filled by hand, so the text can be checked without an import. skipped is
        // 13 while failed lists 12 rows: a row can be skipped without a reason listed for it, as
        // one without a name is.
        ImportResult r;
        r.imported = 12;
        r.added = 9;
        r.updated = 3;
        r.skipped = 13;
        r.notNumbers = 3;
        r.cancelled = cancelled;
        r.lastRow = 480;
        r.rows = 2001;
        for (int i = 0; i < 12; ++i)
            r.failed << qMakePair(i + 2, QStringLiteral("原因"));
        const QStringList lines = ImportText::summary(r).split(QLatin1Char('\n'));
        // 2 opening lines, 1 about the number cells, 10 of the 12 failures and 1 for the rest make
        // 14. The failures shown run from row 2 in lines[3] to row 11 in lines[12], and the last
        // line speaks of the 2 left over.
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines.mid(0, 2), head);
        QCOMPARE(lines[2], QStringLiteral("有3个数值单元格不是数字，已按0导入。"));
        QCOMPARE(lines[3], QStringLiteral("第2行没有导入：原因"));
        QCOMPARE(lines[13], QStringLiteral("……另有2行没有导入。"));
    }
};

// A class with Q_OBJECT in a .cpp needs its moc output compiled along with it, which is why the
// .moc is included after the class.
QTEST_MAIN(TestDbReferenceImport)
#include "test_db_referenceimport.moc"
