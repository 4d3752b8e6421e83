// The copy of a product's part-level data from a similar product.
#include "partcopydesk.h"
#include "core/data/pinyin.h"
#include "core/quotation/quotationstore.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace TwoPartProduct;

class TestDbPartCopy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void refusals_data();
    void refusals();
    void copiesEveryGroup();
    void headerNumber();
    void failureLeavesTargetAsItWas();
};

void TestDbPartCopy::refusals_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("no source") << QString() << Housing << SheetText::NoCode;
    QTest::newRow("no target") << Bracket << QString() << SheetText::NoCode;
    QTest::newRow("same") << Bracket << Bracket << SheetText::SameCode;
    QTest::newRow("fine") << Bracket << Housing << QString();
}

void TestDbPartCopy::refusals()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, message);
    QCOMPARE(PartCopy::refusal(source, target), message);
    if (message.isEmpty())
        return;
    CopyDesk d;
    PartCopy c(d.db);
    QVERIFY(!c.run(source, {target, QStringLiteral("x"), QStringLiteral("y")}));
    QCOMPARE(c.lastDbError().message(), message);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gyljxxb"), 2);
}

void TestDbPartCopy::copiesEveryGroup()
{
    CopyDesk d;
    targetRows(d.db, QString());
    // another product's line of today: the copy's numbers go on from it
    QVERIFY(TestEnv::exec(d.db, "INSERT INTO g_gyclxxb (zdbh, cpbh) VALUES ('ZD24050600700012', '00730009')"));
    QVERIFY2(d.copy(), qPrintable(d.error.details()));

    // processes: the source's in entry order, sequence numbers cleared
    QCOMPARE(rows(d.db,
                  "SELECT ljbh_djh, ljbh, pxxh, gxbh, gxmc, zbgs, djgs, dj, dj_l, jgje, jgje_l, ygxm FROM g_gygxmcb "
                  "WHERE cpbh = ? ORDER BY iid",
                  {Housing}),
             (QStringList{BasePlate + "|LJ-07|0|G01|铣削|30|12.5|1.8|1.6|45.6|40.32|张三",
                          BasePlate + "|LJ-07|0|G02|钻孔|10|4|1.5|1.2|12|10.08|张三",
                          SidePlate + "|LJ-08|0|G05|折弯|20|6|1.5|1.3|18|15.6|李四"}));
    // parts keep their document numbers; the source keeps its own
    QCOMPARE(rows(d.db, "SELECT djh, ljbh, ljmc, zsl, gyr, zzl, zclje FROM g_gyljxxb WHERE cpbh = ? ORDER BY iid", {Housing}),
             (QStringList{SidePlate + "|LJ-08|侧板|1|李四|2.1|10.92", BasePlate + "|LJ-07|底板|2|张三|10.1|55.64"}));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gyljxxb WHERE cpbh = ?", {Bracket}), 2);

    // material lines: new numbers "ZD" + date + user + counter, in the source's order; no net size
    QCOMPARE(rows(d.db,
                  "SELECT zdbh, ljbh_djh, clbh, bz, sl, zl, zzl, clje, dj, dj_l, cldj, cldj_l, COALESCE(jgg, '-') "
                  "FROM g_gyclxxb WHERE cpbh = ? ORDER BY iid",
                  {Housing}),
             (QStringList{"ZD24050600700013|" + BasePlate + "|C1002|板料|2|3.85|7.7|40.04|5.2|4.8|20.02|18.48|-",
                          "ZD24050600700014|" + BasePlate + "|C0451|棒料|2|1.2|2.4|15.6|6.5|6|7.8|7.2|-",
                          "ZD24050600700015|" + SidePlate + "|C1002|板料|1|2.1|2.1|10.92|5.2|4.8|10.92|10.08|-"}));
    // one dimension row per copied line: the first source row, or zeros; the target's old
    // plate rows are gone, its blank rows (no blank line copied) stay
    QCOMPARE(rows(d.db, "SELECT zdbh, gl_iid, djh, ljbh, clbh, hd, cd, kd FROM g_gygsb_bl WHERE cpbh = ? ORDER BY iid",
                  {Housing}),
             (QStringList{"ZD24050600700013|0||LJ-07|C1002|3|520.5|320", "ZD24050600700015|0||LJ-08|C1002|3|420|215"}));
    QCOMPARE(rows(d.db, "SELECT zdbh, gl_iid, ljbh, clbh, d2, cd FROM g_gygsb_ybl WHERE cpbh = ?", {Housing}),
             (QStringList{"ZD24050600700014|0|LJ-07|C0451|0|0"}));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gygsb_mp WHERE cpbh = ?", {Housing}), 1);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gygsb_bl WHERE cpbh = ?", {Bracket}), 3);

    // the header: the target's names, today, no order or quotation number, the source's figures
    QCOMPARE(rows(d.db,
                  "SELECT cpbh, cpmc, khmc, ddh, bjdh, swje, hjje, llbl, llje, swll, zgs, clje, jgje, bzje, glbl, "
                  "glje, bzsm, yclfbz, jgfbz, COALESCE(zt, '-'), COALESCE(ywy, '-') FROM g_cpbjhzb WHERE cpbh = ?",
                  {Housing}),
             (QStringList{Housing
                          + "|电机壳体|南方模具|||0|15800.25|10|22.93|13|0.7|66.56|133.2|120|5|11.47|含包装|"
                            "厂外价格|厂内价格|-|-"}));
    QCOMPARE(SqlDialect::dateFromDb(TestEnv::scalar(d.db, "SELECT bjrq FROM g_cpbjhzb WHERE cpbh = ?", {Housing})),
             Now.date());

    // unit costs: target's names, no customer data, today's change date, this operator
    QCOMPARE(rows(d.db,
                  "SELECT ljbh_djh, ljbh, cpmc, khmc, ddbh, lxr, lxdh, xgrq, czy, ljsl, dgzl, djgs, dgclje, dgclje_l, "
                  "dgflje, dgjje, dgljdj, djjgje, djjgje_l, djjgje_rcl, djjgje_bmcl, gljez, lljez "
                  "FROM g_cpxxbhljb WHERE cpbh = ? ORDER BY iid",
                  {Housing}),
             (QStringList{BasePlate
                              + "|LJ-07|电机壳体|||||2024-05-06|wangli|2|5.05|16.5|27.82|25.68|1.35|12.5|1.5|57.6|"
                                "50.4|8.5|6.25|4.94|9.88",
                          SidePlate
                              + "|LJ-08|电机壳体|||||2024-05-06|wangli|1|2.1|6|10.92|10.08|0.4|4.25|0.75|18|15.6|"
                                "0|3.2|1.59|3.17"}));
    QCOMPARE(SqlDialect::dateFromDb(
                 TestEnv::scalar(d.db, "SELECT jhrq FROM g_cpxxbhljb WHERE cpbh = ? AND ljbh = 'LJ-07'", {Housing})),
             QDate(2024, 6, 30));
    QVERIFY(TestEnv::scalar(d.db, "SELECT jhrq FROM g_cpxxbhljb WHERE cpbh = ? AND ljbh = 'LJ-08'", {Housing}).isNull());

    // purchased parts: target's names and today, the mnemonic worked out from the name
    QCOMPARE(rows(d.db,
                  "SELECT wlbh, wlmc, pyzjh, xh, gg, dw, dj, sl, je, gysmc, cpmc FROM g_wgjmxb WHERE cpbh = ? "
                  "ORDER BY iid",
                  {Housing}),
             (QStringList{"W0070000001|深沟球轴承|sgqzc|6204|20x47x14|个|8.5|4|34|人本轴承|电机壳体",
                          "W0070000002|内六角螺栓 M8x25|" + pyzjh("内六角螺栓 M8x25")
                              + "||M8x25|个|0.35|16|5.6|标准件商行|电机壳体"}));
    QVERIFY(pyzjh("内六角螺栓 M8x25").startsWith("nljls"));
    QCOMPARE(SqlDialect::dateFromDb(TestEnv::scalar(d.db, "SELECT MIN(drq) FROM g_wgjmxb WHERE cpbh = ?", {Housing})),
             Now.date());

    // the target's old rows are gone; the source is untouched
    for (const char *t : {"g_gygxmcb", "g_gyljxxb", "g_gyclxxb", "g_cpxxbhljb"})
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE cpbh = ? AND ljbh = 'KT-01'").arg(t), {Housing}), 0);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_wgjmxb WHERE wlmc = '油封'"), 0);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gyclxxb WHERE cpbh = ?", {Bracket}), 3);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_wgjmxb WHERE cpbh = ? AND pyzjh = 'x'", {Bracket}), 2);

    // deleting a copied part in the target leaves the source's part of the same number
    QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_gyljxxb WHERE cpbh = ? AND djh = ?", {Housing, BasePlate}));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gyljxxb WHERE djh = ?", {BasePlate}), 1);
}

// The copied header gets a document number of its own, and keeps it on the next copy.
void TestDbPartCopy::headerNumber()
{
    CopyDesk d;
    targetRows(d.db, QString());
    QVERIFY(TestEnv::exec(d.db, "INSERT INTO g_cpbjhzb (djh, cpbh) VALUES ('BJ0070000041', '00730009')"));
    QVERIFY(d.copy());
    QCOMPARE(d.header, QString("BJ0070000042"));
    QCOMPARE(rows(d.db, "SELECT djh FROM g_cpbjhzb WHERE cpbh = ?", {Housing}), QStringList{"BJ0070000042"});
    QVERIFY(
        TestEnv::exec(d.db, "INSERT INTO g_plmxb (djh, wlbh, wlmc, sl) VALUES ('BJ0070000042', 'F01', '润滑脂', 2)"));
    QVERIFY(d.copy());
    QCOMPARE(rows(d.db, "SELECT djh FROM g_cpbjhzb WHERE cpbh = ?", {Housing}), QStringList{"BJ0070000042"});
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gyclxxb WHERE cpbh = ?", {Housing}), 3);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gygsb_bl WHERE cpbh = ?", {Housing}), 2);

    // a source without a header leaves the target without one
    QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_cpbjhzb WHERE cpbh = ?", {Bracket}));
    QVERIFY(d.copy());
    QVERIFY(d.header.isEmpty());
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjhzb WHERE cpbh = ?", {Housing}), 0);
}

void TestDbPartCopy::failureLeavesTargetAsItWas()
{
    CopyDesk d;
    targetRows(d.db, QStringLiteral("BJ0070000003"));
    // the unit costs (fifth group) cannot be written: the four groups before roll back
    QVERIFY(TestEnv::exec(d.db, "DROP TABLE g_cpxxbhljb"));
    QVERIFY(!d.copy());
    QVERIFY(d.error.isError());
    QCOMPARE(rows(d.db, "SELECT ljbh FROM g_gyljxxb WHERE cpbh = ?", {Housing}), QStringList{"KT-01"});
    QCOMPARE(rows(d.db, "SELECT gxmc FROM g_gygxmcb WHERE cpbh = ?", {Housing}), QStringList{"车削"});
    QCOMPARE(rows(d.db, "SELECT zdbh FROM g_gyclxxb WHERE cpbh = ?", {Housing}), QStringList{"ZD24050600700009"});
    QCOMPARE(rows(d.db, "SELECT kd FROM g_gygsb_bl WHERE cpbh = ?", {Housing}), QStringList{"300"});
    QCOMPARE(rows(d.db, "SELECT djh, hjje FROM g_cpbjhzb WHERE cpbh = ?", {Housing}),
             QStringList{"BJ0070000003|980.5"});
}

QTEST_MAIN(TestDbPartCopy)
#include "test_db_partcopy.moc"
