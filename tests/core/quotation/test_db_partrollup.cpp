// The roll-up of a product's part costs into its part-level quotation detail.
#include "rollupdesk.h"
#include "deskthread.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace TwoPartProduct;

namespace {
// The mixed choice {false, true, true} further down shows how to read the first two flags: false
// selects the in-house amount, first for material, then for processing.
const Bases Inside{false, false, true};

// The expected lists below depend on the iid order. The iid itself is not selected, so the rows of
// two roll-ups can be compared even if their ids differ.
const QString Detail =
    QStringLiteral("SELECT ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, rclje, bmclje, tlje, gljez, "
                   "lljez, hjdj, hjje, ljbz, ljbh_djh FROM g_cpbjmxb WHERE cpbh = ? ORDER BY iid");
}

class TestDbPartRollUp : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots, so the requirement covers the whole class,
    // including figures() and rates(), which open no desk.
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void figures_data();
    void figures();
    void rates_data();
    void rates();
    void detailAndBaseRows();
    void inHouseBasisChangesOnlyAmounts();
    void partsWithoutSummaryOrLines();
    void rollUpAtTwoDesks();
};

void TestDbPartRollUp::figures_data()
{
    QTest::addColumn<QList<double>>("summary");   // dgclje, djjgje, rcl, bmcl, dgflje
    QTest::addColumn<double>("zsl");
    QTest::addColumn<bool>("onAll");
    QTest::addColumn<QList<double>>("expected");   // lljez, gljez, hjdj, hjje
    // C adds the first four summary values and subtracts the fifth: 10 + 20 + 5 + 3 - 2 = 36. With
    // 10 % profit and 5 % fee the unit price is 36 + 3.6 + 1.8 = 41.4, and two pieces make 82.8.
    QTest::newRow("profit on all, P = C = 36")
        << QList<double>{10, 20, 5, 3, 2} << 2.0 << true << QList<double>{3.6, 1.8, 41.4, 82.8};
    // P leaves the material out of C: 36 - 10 = 26, so the profit is 2.6. The fee is still taken
    // from C and stays 1.8, which gives 36 + 2.6 + 1.8 = 40.4.
    QTest::newRow("profit on processing, P = 26")
        << QList<double>{10, 20, 5, 3, 2} << 2.0 << false << QList<double>{2.6, 1.8, 40.4, 80.8};
    // C = 98.82: 9.882 and 4.941 round down
    QTest::newRow("base plate") << QList<double>{27.82, 57.6, 8.5, 6.25, 1.35} << 2.0 << true
                                << QList<double>{9.88, 4.94, 113.64, 227.28};
    // C = 31.72: 1.586 rounds up
    QTest::newRow("side plate") << QList<double>{10.92, 18, 0, 3.2, 0.4} << 1.0 << true
                                << QList<double>{3.17, 1.59, 36.48, 36.48};
    // nothing to take profit from; the fee 0.05 × 3.125 = 0.15625 rounds to 0.16
    QTest::newRow("no profit without processing")
        << QList<double>{3.125, 0, 0, 0, 0} << 3.0 << false << QList<double>{0, 0.16, 3.285, 9.855};
}

void TestDbPartRollUp::figures()
{
    QFETCH(QList<double>, summary);
    QFETCH(double, zsl);
    QFETCH(bool, onAll);
    QFETCH(QList<double>, expected);
    const PartRollUp::Summary s{summary[0], summary[1], summary[2], summary[3], summary[4]};
    // The rates are percentages, profit first, then fee. Profit and fee are rounded to cents
    // before they enter the unit price, but the price itself is not: the last data row gives 3.125
    // + 0.16 = 3.285, and 3 × 3.285 = 9.855.
    const PartRollUp::Figures f = PartRollUp::figures(s, zsl, onAll, {10, 5});
    QCOMPARE(f.lljez, expected[0]);
    QCOMPARE(f.gljez, expected[1]);
    QCOMPARE(f.hjdj, expected[2]);
    QCOMPARE(f.hjje, expected[3]);
}

void TestDbPartRollUp::rates_data()
{
    QTest::addColumn<QString>("profit");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("profitAfter");
    QTest::addColumn<QString>("feeAfter");
    QTest::addColumn<QString>("named");
    QTest::newRow("set") << "12.5"
                         << "6" << true << "12.5"
                         << "6" << QString();
    // An empty text and a lone blank both count as not entered. The defaults go into the texts as
    // well as into the rates, so the caller sees the values that were used.
    QTest::newRow("empty: defaults written back") << ""
                                                  << " " << true << "10"
                                                  << "5" << QString();
    // The second character is the letter O. Such a text is refused and left as typed; the default
    // replaces blank entries, not wrong ones.
    QTest::newRow("profit no number") << "1O"
                                      << "5" << false << "1O"
                                      << "5"
                                      << "利润率";
    QTest::newRow("fee no number") << "10"
                                   << "5%" << false << "10"
                                   << "5%"
                                   << "管理费率";
}

void TestDbPartRollUp::rates()
{
    QFETCH(QString, profit);
    QFETCH(QString, fee);
    QFETCH(bool, ok);
    QFETCH(QString, profitAfter);
    QFETCH(QString, feeAfter);
    QFETCH(QString, named);
    PartRollUp::Rates r;
    QString why;
    // readRates() edits both texts through its pointers, so from here on profit and fee hold their
    // state after the call.
    QCOMPARE(PartRollUp::readRates(&profit, &fee, &r, &why), ok);
    QCOMPARE(profit, profitAfter);
    QCOMPARE(fee, feeAfter);
    if (ok) {
        QCOMPARE(r.profit, profitAfter.toDouble());
        QCOMPARE(r.fee, feeAfter.toDouble());
    } else {
        QVERIFY2(why.contains(named), qPrintable(why));
        // The message must also quote the refused entry. That text was left unchanged, as checked
        // above, so profit or fee still holds it.
        QVERIFY2(why.contains(named == "利润率" ? profit : fee), qPrintable(why));
    }
}

// Compares the product's rows as whole texts, with the total row last. A part row already sums its
// materials, 7.8 + 20.02 = 27.82, so the total is built from part rows only; adding the material
// rows would count their amounts twice.
void TestDbPartRollUp::detailAndBaseRows()
{
    RollUpDesk d;
    QVERIFY2(d.rollUp(), qPrintable(d.error.details()));
    // parts by drawing number, each followed by its materials by code; materials carry no
    // processing, fee or price
    QCOMPARE(
        rows(d.db, Detail, {Bracket}),
        (QStringList{"LJ-07|底板||含2种材料|2|5.05|16.5|27.82|57.6|8.5|6.25|1.35|4.94|9.88|113.64|227.28|是|" + BasePlate,
                     "LJ-07|底板|C0451|圆钢 45#|2|1.2||7.8|||||0|0|||否|" + BasePlate,
                     "LJ-07|底板|C1002|冷轧板 SPCC|2|3.85||20.02|||||0|0|||否|" + BasePlate,
                     "LJ-08|侧板||含1种材料|1|2.1|6|10.92|18|0|3.2|0.4|1.59|3.17|36.48|36.48|是|" + SidePlate,
                     "LJ-08|侧板|C1002|冷轧板 SPCC|1|2.1||10.92|||||0|0|||否|" + SidePlate,
                     PartQuote::TotalRow + "|  |  |  |3|12.2|39|66.56|133.2|17|15.7|3.1|11.47|22.93||263.76|是|     "}));
    // the total row by hand, each summary value times its part quantity (2 and 1):
    //   hjje   = 227.28 + 36.48              = 263.76 (the part rows' totals)
    //   gljez  = 2 × 4.94 + 1 × 1.59         = 11.47  (the summaries' fees)
    //   clje   = 2 × 27.82 + 1 × 10.92       = 66.56
    const QSqlRecord total = d.totalRow();
    QCOMPARE(total.value("hjje").toDouble(), 263.76);
    QCOMPARE(total.value("gljez").toDouble(), 11.47);
    QCOMPARE(total.value("clje").toDouble(), 66.56);
    // The parts have different unit prices, so the total row has none. In the detail that is a
    // null, not a 0.
    QVERIFY(total.value("hjdj").isNull());

    // one base row per detail row, linked by jiid; no value becomes 0 or the empty text
    const QStringList working = rows(d.db, "SELECT iid FROM g_cpbjmxb WHERE cpbh = ? ORDER BY iid", {Bracket});
    // With both lists in iid order this checks the sequence as well as the link: the n-th base row
    // points to the n-th detail row.
    QCOMPARE(rows(d.db, "SELECT jiid FROM g_cpbjmxb_bak WHERE cpbh = ? ORDER BY iid", {Bracket}), working);
    // mid(1, 1) picks the second row, material C0451. Its detail row leaves most amounts empty, so
    // it shows where the zeros are filled in.
    QCOMPARE(rows(d.db,
                  "SELECT djh, clbh, clmc, zs, clje, jgje, rclje, bmclje, tlje, sje, dygje, gljez, hjdj, hjje, ljbz "
                  "FROM g_cpbjmxb_bak WHERE cpbh = ? ORDER BY iid",
                  {Bracket})
                 .mid(1, 1),
             QStringList{"|C0451|圆钢 45#|0|7.8|0|0|0|0|0|0|0|0|0|否"});
    QCOMPARE(TestEnv::scalar(d.db, "SELECT hjdj FROM g_cpbjmxb_bak WHERE cpbh = ? AND ljbh = ?",
                             {Bracket, PartQuote::TotalRow})
                 .toDouble(),
             0.0);

    // again: one set of each, the other product's rows untouched
    QVERIFY(TestEnv::exec(d.db, "INSERT INTO g_cpbjmxb (cpbh, ljbh, ljbz) VALUES (?, 'KT-01', '是')", {Housing}));
    // The second run must clear by product. The bracket keeps 6 rows (2 parts, 3 materials, 1
    // total), and the row just inserted for the housing stays.
    QVERIFY(d.rollUp());
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxb WHERE cpbh = ?", {Bracket}), 6);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxb_bak WHERE cpbh = ?", {Bracket}), 6);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxb WHERE cpbh = ?", {Housing}), 1);
    // The join drops a base row whose jiid matches no detail row, so 6 means that the base rows
    // are linked to the rows of the second run.
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxb_bak b JOIN g_cpbjmxb w ON w.iid = b.jiid WHERE b.cpbh = ?", {Bracket}),
             6);
}

// Splits the columns into two queries: those that must not change with the basis and the two
// amounts that do. Fee, profit and price stay equal although clje and jgje fall, so the in-house
// amounts do not feed into the price.
void TestDbPartRollUp::inHouseBasisChangesOnlyAmounts()
{
    RollUpDesk d;
    const QString rest = QStringLiteral("SELECT ljbh, clbh, sl, zzl, zs, rclje, bmclje, tlje, gljez, lljez, hjdj, hjje "
                                        "FROM g_cpbjmxb WHERE cpbh = ? ORDER BY iid");
    const QString amounts = QStringLiteral("SELECT clje, jgje FROM g_cpbjmxb WHERE cpbh = ? ORDER BY iid");
    QVERIFY(d.rollUp(Outside));
    const QStringList outside = rows(d.db, rest, {Bracket});
    QVERIFY(d.rollUp(Inside));
    QCOMPARE(rows(d.db, rest, {Bracket}), outside);
    const QStringList inside = rows(d.db, amounts, {Bracket});
    // The first five rows are the parts with their materials. A part's amount is again the sum of
    // its materials, 7.2 + 18.48 = 25.68, and material rows have no processing amount.
    QCOMPARE(inside.mid(0, 5), (QStringList{"25.68|50.4", "7.2|", "18.48|", "10.08|15.6", "10.08|"}));
    // total: 2 × 25.68 + 10.08 = 61.44 and 2 × 50.4 + 15.6 = 116.4
    const QSqlRecord total = d.totalRow();
    QCOMPARE(total.value("clje").toDouble(), 61.44);
    QCOMPARE(total.value("jgje").toDouble(), 116.4);
    // a mixed choice: in-house material, outside processing
    QVERIFY(d.rollUp({false, true, true}));
    QCOMPARE(rows(d.db, amounts, {Bracket}).first(), QString("25.68|57.6"));
}

// A part without a summary row and without material lines, and a product without parts.
void TestDbPartRollUp::partsWithoutSummaryOrLines()
{
    RollUpDesk d;
    QVERIFY(TestEnv::exec(d.db, "INSERT INTO g_gyljxxb (djh, ljbh, ljmc, cpbh, zsl) VALUES ('L0070000009', 'LJ-09', '垫片', ?, 4)",
                          {Bracket}));
    QVERIFY(d.rollUp());
    // Index 5 is the new part, after three rows for LJ-07 and two for LJ-08. It is listed with its
    // quantity 4 and zero amounts instead of being left out.
    QCOMPARE(rows(d.db, Detail, {Bracket}).at(5),
             QString("LJ-09|垫片||含0种材料|4|0|0|0|0|0|0|0|0|0|0|0|是|L0070000009"));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxb WHERE cpbh = ?", {Bracket}), 7);
    QCOMPARE(d.totalRow().value("hjje").toDouble(), 263.76);

    QVERIFY(d.rollUp(Outside, Housing));
    QCOMPARE(rows(d.db, "SELECT ljbh, sl, clje, hjje FROM g_cpbjmxb WHERE cpbh = ?", {Housing}),
             QStringList{PartQuote::TotalRow + "|0|0|0"});
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxb_bak WHERE cpbh = ?", {Housing}), 1);
}

// Desks A and B roll up one product while a third desk holds its base rows: A has cleared
// the detail and waits, B has started. B's roll-up replaces A's rows whole: the detail is
// that of one roll-up, never A's and B's rows side by side.
void TestDbPartRollUp::rollUpAtTwoDesks()
{
    RollUpDesk d;
    QVERIFY(d.rollUp());
    const QStringList once = rows(d.db, Detail, {Bracket});
    // Guards the comparison at the end, since two empty lists would also be equal.
    QVERIFY(once.size() > 2);
    // Runs in each desk's thread on the connection handed to it, because a Qt SQL connection may
    // be used only in the thread that created it.
    auto rollUp = [](QSqlDatabase own) {
        PartRollUp r(own);
        return r.run(Bracket, Outside, PartRollUp::Rates{10, 5});
    };
    DeskThread a(d.db, rollUp), b(d.db, rollUp);
    {
        // The rows must be held before A starts and released before the waits below, which is why
        // the holder has its own block. With the wait inside it, both desks would stay blocked
        // until the 30 seconds ran out. B starts only once A is blocked, which fixes their order.
        Holder base(d.db, QStringLiteral("SELECT iid FROM g_cpbjmxb_bak WHERE cpbh = ?"), {Bracket});
        QVERIFY(base.held());
        QVERIFY(a.startAndWaitUntilBlocked());
        QVERIFY(b.startAndWaitUntilBlocked());
    }
    QVERIFY(a.wait(30000) && b.wait(30000));
    QVERIFY(a.succeeded());
    QVERIFY(b.succeeded());
    QCOMPARE(rows(d.db, Detail, {Bracket}), once);
    QCOMPARE(TestEnv::scalar(d.db, QStringLiteral("SELECT COUNT(*) FROM g_cpbjmxb_bak WHERE cpbh = ?"), {Bracket}).toInt(),
             once.size());
}

QTEST_MAIN(TestDbPartRollUp)
#include "test_db_partrollup.moc"
