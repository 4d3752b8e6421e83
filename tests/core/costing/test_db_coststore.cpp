/*
 * Runs CostStore against a database engine and reads back what it stored. Each test opens its own
 * CoreEnv, adds lines with addFromPriceList or addOther, changes them with postLine or postEdits,
 * and checks the outcome through line() and total(). Lines are addressed by iid, and a post also
 * takes the line as it was read, which lets the store notice changes made in between. Most prices
 * are exact in binary, so sums can be compared without a tolerance.
 */
#include "core/costing/coststore.h"
#include "core/data/sqldialect.h"
#include "coreenv.h"
#include <QtTest>

// Lets CostList be a test data column, for addColumn and QFETCH. It must stand at global scope,
// ahead of its first use.
Q_DECLARE_METATYPE(CostList)

namespace {
// Two products are needed to show that lines and totals of one do not leak into the other.
const CostProduct Bracket{QStringLiteral("20240070000001"), QStringLiteral("00730001"), QStringLiteral("安装支架"),
                          QStringLiteral("冲压件"), QStringLiteral("李明")};
const CostProduct Housing{QStringLiteral("20240070000002"), QStringLiteral("00730002"), QStringLiteral("电机壳体"),
                          QStringLiteral("铸件"), QStringLiteral("王芳")};
// A fixed time without a fraction of a second, so the stored date can be compared exactly.
const QDateTime Day(QDate(2024, 5, 6), QTime(0, 0));

// A price list row under its own column names. The stored line uses others: clmcgg becomes clmc,
// xhgg becomes clxhgg, and dj2 becomes dj.
QVariantMap material(const QString &clbh, const QString &name, double price)
{
    return {{QStringLiteral("clbh"), clbh},
            {QStringLiteral("clmcgg"), name},
            {QStringLiteral("xhgg"), QStringLiteral("δ3")},
            {QStringLiteral("dw"), QStringLiteral("公斤")},
            {QStringLiteral("dj2"), price}};
}

// A row for both the processing and the outsourced lists. It has no code or size, only a name, a
// unit and a price.
QVariantMap process(const QString &name, double price)
{
    return {{QStringLiteral("gxmc"), name}, {QStringLiteral("dw"), QStringLiteral("件")}, {QStringLiteral("dj2"), price}};
}
}

class TestDbCostStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // A picked row becomes a line of its product with quantity 1, the in-house price as price
    // and amount unrounded, the product's columns and salesman; totals are per product.
    void pickedLinesAndTotals()
    {
        CoreEnv env;
        CostStore store(env.server());
        // The return value is the number of lines added. The two prices give 6.8125 + 13 =
        // 19.8125, which is the total expected for this product below.
        QCOMPARE(store.addFromPriceList(CostList::Materials, Bracket,
                                        {material(QStringLiteral("C0001"), QStringLiteral("冷轧板 SPCC"), 6.8125),
                                         material(QStringLiteral("C0002"), QStringLiteral("镀锌板"), 13)},
                                        Day),
                 2);
        // The same material for the second product: its 6.8125 must not show up in the first
        // product's total.
        QCOMPARE(store.addFromPriceList(CostList::Materials, Housing,
                                        {material(QStringLiteral("C0001"), QStringLiteral("冷轧板 SPCC"), 6.8125)}, Day),
                 1);
        // 0.0625 has four decimals, so a pick that rounded to three would be caught by the total
        // of this list.
        QCOMPARE(store.addFromPriceList(CostList::Outsourced, Bracket, {process(QStringLiteral("镀锌"), 0.0625)}, Day), 1);

        // The smallest iid belongs to the line added first, the 冷轧板 SPCC of Bracket.
        const QVariantMap first = store.line(
            CostList::Materials, CoreEnv::scalar(env.server(), QStringLiteral("SELECT MIN(iid) FROM g_clcbb")).toInt());
        QCOMPARE(first.value(QStringLiteral("djh")).toString(), Bracket.djh);
        QCOMPARE(first.value(QStringLiteral("cplb")).toString(), Bracket.cplb);
        QCOMPARE(first.value(QStringLiteral("clmc")).toString(), QStringLiteral("冷轧板 SPCC"));
        QCOMPARE(first.value(QStringLiteral("clxhgg")).toString(), QStringLiteral("δ3"));
        QCOMPARE(first.value(QStringLiteral("czy")).toString(), Bracket.ywy);
        QCOMPARE(first.value(QStringLiteral("sl")).toDouble(), 1.0);
        QCOMPARE(first.value(QStringLiteral("dj")).toDouble(), 6.8125);
        QCOMPARE(first.value(QStringLiteral("je")).toDouble(), 6.8125);
        QCOMPARE(first.value(QStringLiteral("drq")).toDateTime(), Day);
        // toString() gives an empty text for NULL as well, so the check holds for either way of
        // storing no note.
        QCOMPARE(first.value(QStringLiteral("bzsm")).toString(), QString());

        bool ok = false;
        QCOMPARE(store.total(CostList::Materials, Bracket.djh, &ok), 19.8125);
        QVERIFY(ok);
        QCOMPARE(store.total(CostList::Materials, Housing.djh), 6.8125);
        // Nothing was added to this list. The total is 0 and ok is true, which tells an empty list
        // from a failed query.
        QCOMPARE(store.total(CostList::Processing, Bracket.djh, &ok), 0.0);
        QVERIFY(ok);
        QCOMPARE(store.total(CostList::Outsourced, Bracket.djh), 0.0625);
        // The lines come back in the order picked. Housing has a C0001 too, and a query that
        // ignored the product would list it here as well.
        QCOMPARE(CoreEnv::column(env.server(), CostStore::linesSql(CostList::Materials),
                                 {{QStringLiteral(":djh"), Bracket.djh}}, QStringLiteral("clbh")),
                 (QStringList{QStringLiteral("C0001"), QStringLiteral("C0002")}));
    }

    // A grid post writes quantity × price rounded to 3 decimals, ties to even, whatever amount
    // was typed; an other-cost line keeps quantity 1 and takes the amount as its price.
    void postedFigures_data()
    {
        QTest::addColumn<CostList>("list");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("typedAmount");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("storedQuantity");
        QTest::addColumn<double>("storedPrice");
        // 2.5 × 1.2345 = 3.08625, stored as 3.086. The typed 99 is discarded.
        QTest::newRow("material 2.5 x 1.2345") << CostList::Materials << 2.5 << 1.2345 << 99.0 << 3.086 << 2.5 << 1.2345;
        // 0.0625 is exact in binary and lies halfway between 0.062 and 0.063, so it goes to the
        // even 0.062.
        QTest::newRow("processing tie down") << CostList::Processing << 1.0 << 0.0625 << 0.0 << 0.062 << 1.0 << 0.0625;
        // 0.1875 is also an exact tie, between 0.187 and 0.188, and here the even digit is the
        // upper one.
        QTest::newRow("outsourced tie up") << CostList::Outsourced << 1.0 << 0.1875 << 5.0 << 0.188 << 1.0 << 0.1875;
        // 3 × 0.3335 is 1.0005 on paper, a tie that would go to 1.000. Neither 0.3335 nor 1.0005
        // has an exact binary form, so the computed product is no tie and 1.001 is expected.
        QTest::newRow("3 x 0.3335") << CostList::Materials << 3.0 << 0.3335 << 1.0 << 1.001 << 3.0 << 0.3335;
        // The typed quantity 4 and price 100 are both dropped: the amount 120 becomes the price,
        // and the quantity is 1.
        QTest::newRow("other cost") << CostList::Other << 4.0 << 100.0 << 120.0 << 120.0 << 1.0 << 120.0;
    }
    void postedFigures()
    {
        QFETCH(CostList, list);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, typedAmount);
        QFETCH(double, amount);
        QFETCH(double, storedQuantity);
        QFETCH(double, storedPrice);
        CoreEnv env;
        CostStore store(env.server());
        int iid = 0;
        // addOther returns the new iid itself. addFromPriceList returns a count, so the other
        // lists look up the highest iid, which in a fresh database is the line just added.
        if (list == CostList::Other) {
            iid = store.addOther(Bracket, QStringLiteral("包装费"), price, Day, QString());
        } else {
            const QVariantMap row = list == CostList::Materials
                                        ? material(QStringLiteral("C0001"), QStringLiteral("圆钢 45#"), price)
                                        : process(QStringLiteral("车削"), price);
            QCOMPARE(store.addFromPriceList(list, Bracket, {row}, Day), 1);
            iid = CoreEnv::scalar(env.server(),
                                  QStringLiteral("SELECT MAX(iid) FROM %1").arg(CostStore::table(list).name()))
                      .toInt();
        }
        QVERIFY(iid > 0);
        // The line is read right before the post, so what is passed as read agrees with what is
        // stored and only the figures are under test.
        QVERIFY2(store.postLine(list, iid, store.line(list, iid),
                                {{QStringLiteral("sl"), quantity},
                                 {QStringLiteral("dj"), price},
                                 {QStringLiteral("je"), typedAmount},
                                 {QStringLiteral("bzsm"), QStringLiteral("加急")}}),
                 qPrintable(store.lastError()));
        const QVariantMap stored = store.line(list, iid);
        QCOMPARE(stored.value(QStringLiteral("je")).toDouble(), amount);
        QCOMPARE(stored.value(QStringLiteral("sl")).toDouble(), storedQuantity);
        QCOMPARE(stored.value(QStringLiteral("dj")).toDouble(), storedPrice);
        QCOMPARE(stored.value(QStringLiteral("bzsm")).toString(), QStringLiteral("加急"));
        // The product has a single line in this list, so its total must equal the rounded amount.
        QCOMPARE(store.total(list, Bracket.djh), amount);
    }

    // A post on a line another desk deleted, or a note longer than its column, writes nothing
    // and says why in our words.
    void refusedPosts()
    {
        CoreEnv env;
        CostStore store(env.server());
        QCOMPARE(store.addFromPriceList(CostList::Processing, Bracket, {process(QStringLiteral("铣削"), 45.5)}, Day), 1);
        const int iid = CoreEnv::scalar(env.server(), QStringLiteral("SELECT MAX(iid) FROM g_cljgb")).toInt();
        // Kept for both posts below. By the second one the line has been removed, as if by another
        // desk.
        const QVariantMap read = store.line(CostList::Processing, iid);
        // 300 characters are more than the note column holds. The quantity of 2 in the same post
        // is valid by itself.
        QVERIFY(!store.postLine(CostList::Processing, iid, read,
                                {{QStringLiteral("sl"), 2.0},
                                 {QStringLiteral("dj"), 45.5},
                                 {QStringLiteral("bzsm"), QString(300, QLatin1Char('x'))}}));
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::TooLong);
        // The message must name the field at fault, 备注说明, not only the kind of error.
        QVERIFY(store.lastError().contains(QStringLiteral("备注说明")));
        // Had the quantity been written without the note, the total would be 2 × 45.5 = 91. Still
        // 45.5 means that the whole post was refused.
        QCOMPARE(store.total(CostList::Processing, Bracket.djh), 45.5);
        QVERIFY(store.removeLine(CostList::Processing, iid));
        QVERIFY(!store.postLine(CostList::Processing, iid, read,
                                {{QStringLiteral("sl"), 2.0}, {QStringLiteral("dj"), 45.5}}));
        QVERIFY(store.lastError().contains(QStringLiteral("已不存在")));
    }

    // Two desks post one line from what each read: the second post of a quantity, price or
    // amount over a line changed since is refused in our words and writes nothing, so the
    // stored amount stays the stored quantity × price; a note alone is still written.
    void postsOverAChangedLine_data()
    {
        QTest::addColumn<CostList>("list");
        QTest::newRow("materials") << CostList::Materials;
        QTest::newRow("outsourced") << CostList::Outsourced;
        QTest::newRow("other") << CostList::Other;
    }
    void postsOverAChangedLine()
    {
        QFETCH(CostList, list);
        CoreEnv env;
        // Two stores on the test's server stand for the two desks; each keeps its own copy of the
        // line it read.
        CostStore deskA(env.server()), deskB(env.server());
        int iid = 0;
        if (list == CostList::Other) {
            iid = deskA.addOther(Bracket, QStringLiteral("运输费"), 158.25, Day, QString());
        } else {
            const QVariantMap row = list == CostList::Materials
                                        ? material(QStringLiteral("C0001"), QStringLiteral("冷轧板 SPCC"), 15.8)
                                        : process(QStringLiteral("镀锌"), 15.8);
            QCOMPARE(deskA.addFromPriceList(list, Bracket, {row}, Day), 1);
            iid = CoreEnv::scalar(env.server(),
                                  QStringLiteral("SELECT MAX(iid) FROM %1").arg(CostStore::table(list).name()))
                      .toInt();
        }
        // Both reads come before either post, so both desks start from the same figures and the
        // first post makes the other copy stale.
        const QVariantMap readA = deskA.line(list, iid), readB = deskB.line(list, iid);
        // the grid's editable numbers as typed, then derived as a post derives them
        auto edited = [list](const QVariantMap &line, const char *column, double value) {
            QVariantMap typed;
            // The three numbers are copied first, so that postedValues works from a full set with
            // just the one edited column replaced.
            for (const char *c : {"sl", "dj", "je"})
                typed.insert(QLatin1String(c), line.value(QLatin1String(c)));
            typed.insert(QLatin1String(column), value);
            return CostStore::postedValues(list, typed);
        };
        // B raises the price from 15.8 to 16.25. An other-cost line takes its price from the
        // amount, so there the amount is edited instead.
        const QVariantMap byB = edited(readB, list == CostList::Other ? "je" : "dj", 16.25);
        QVERIFY2(deskB.postEdits(list, iid, readB, byB), qPrintable(deskB.lastError()));
        const QVariantMap storedByB = deskB.line(list, iid);

        // A still holds the price 15.8, so its amount is 0.3335 × 15.8 = 5.269. Written over B's
        // price of 16.25, that would no longer be quantity × price.
        const QVariantMap byA = edited(readA, list == CostList::Other ? "je" : "sl", 0.3335);
        QVERIFY(!deskA.postEdits(list, iid, readA, byA));
        QCOMPARE(deskA.lastError(), CostText::LineChanged);
        // The whole line is compared, so a refused post may not have changed even one column.
        QCOMPARE(deskA.line(list, iid), storedByB);

        // The same outdated copy is accepted here because the post carries only the note and none
        // of the figures.
        QVERIFY2(deskA.postEdits(list, iid, readA, {{QStringLiteral("bzsm"), QStringLiteral("加急")}}),
                 qPrintable(deskA.lastError()));
        const QVariantMap now = deskA.line(list, iid);
        QCOMPARE(now.value(QStringLiteral("bzsm")).toString(), QStringLiteral("加急"));
        // B's amount must survive A's note.
        QCOMPARE(now.value(QStringLiteral("je")), storedByB.value(QStringLiteral("je")));

        // read afresh, the quantity goes through with the amount of the stored price
        const QVariantMap again = deskA.line(list, iid);
        QVERIFY2(deskA.postEdits(list, iid, again, edited(again, list == CostList::Other ? "je" : "sl", 0.3335)),
                 qPrintable(deskA.lastError()));
        const QVariantMap last = deskA.line(list, iid);
        // 0.3335 × 16.25 = 5.419375, stored as 5.419. The expected value comes from postedAmount
        // so that the rounding rule is not repeated here; an other-cost line keeps the typed
        // 0.3335 as it is.
        QCOMPARE(last.value(QStringLiteral("je")).toDouble(),
                 list == CostList::Other ? 0.3335 : CostStore::postedAmount(0.3335, 16.25));
        QCOMPARE(last.value(QStringLiteral("dj")).toDouble(), list == CostList::Other ? 0.3335 : 16.25);
    }

    // A pick of more lines than one batch adds them all, in order.
    void largePickInBatches()
    {
        CoreEnv env;
        CostStore store(env.server());
        QList<QVariantMap> rows;
        // The number is padded to three digits, so 7 gives 工序007 and each name shows its place in
        // the pick.
        for (int i = 0; i < 450; ++i)
            rows << process(QStringLiteral("工序%1").arg(i, 3, 10, QLatin1Char('0')), 0.25);
        QCOMPARE(store.addFromPriceList(CostList::Processing, Housing, rows, Day), 450);
        // 450 × 0.25 = 112.5 exactly. A lost or doubled batch would change this sum as well as the
        // count.
        QCOMPARE(store.total(CostList::Processing, Housing.djh), 112.5);
        const QStringList names = CoreEnv::column(env.server(), CostStore::linesSql(CostList::Processing),
                                                  {{QStringLiteral(":djh"), Housing.djh}}, QStringLiteral("gxmc"));
        // With the count right, the first and last names show that the batches were stored in the
        // order picked.
        QCOMPARE(names.size(), 450);
        QCOMPARE(names.first(), QStringLiteral("工序000"));
        QCOMPARE(names.last(), QStringLiteral("工序449"));
    }

    // Ticks: set on one row, cleared on every row of that price list only; item names may
    // repeat and list by name.
    void ticksAndItemNames()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(CoreEnv::exec(
            db, QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg, dj2) VALUES ('C0001', '圆钢', 5.5)")));
        QVERIFY(CoreEnv::exec(
            db, QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg, dj2) VALUES ('C0002', '方钢', 7.25)")));
        QVERIFY(CoreEnv::exec(db, QStringLiteral("INSERT INTO g_jgdjb (gxmc, dj2) VALUES ('车削', 12)")));
        // The database assigns the iids, so they are looked up and not assumed.
        const int round = CoreEnv::scalar(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE clbh = 'C0001'")).toInt();
        const int turning = CoreEnv::scalar(db, QStringLiteral("SELECT iid FROM g_jgdjb")).toInt();
        CostStore store(db);
        QVERIFY(store.setTick(PriceList::Materials, round, true));
        // A tick in the second price list serves as the control: clearing the materials must leave
        // it set.
        QVERIFY(store.setTick(PriceList::Processes, turning, true));
        // The flag is bound as a parameter, which leaves the spelling of a boolean to the database
        // driver.
        const QString ticked = QStringLiteral("SELECT clbh FROM g_ycljgb WHERE sfxz = :on ORDER BY clbh");
        // C0002 was not ticked, so a tick that reached every row would add it to this result.
        QCOMPARE(CoreEnv::column(db, ticked, {{QStringLiteral(":on"), true}}, QStringLiteral("clbh")),
                 QStringList{QStringLiteral("C0001")});
        QVERIFY(store.clearTicks(PriceList::Materials));
        QVERIFY(CoreEnv::column(db, ticked, {{QStringLiteral(":on"), true}}, QStringLiteral("clbh")).isEmpty());
        QCOMPARE(CoreEnv::column(db, QStringLiteral("SELECT gxmc FROM g_jgdjb WHERE sfxz = :on"),
                                 {{QStringLiteral(":on"), true}}, QStringLiteral("gxmc")),
                 QStringList{QStringLiteral("车削")});

        QVERIFY(store.addItemName(QStringLiteral("运输费")) > 0);
        // The iid of the first 包装费 is kept for the removal below. A second row with the same name
        // is added after it.
        const int packing = store.addItemName(QStringLiteral("包装费"));
        QVERIFY(store.addItemName(QStringLiteral("包装费")) > 0);
        // 运输费 was added first but comes last, so the list follows the names and not the order of
        // adding.
        QCOMPARE(store.itemNameList(),
                 (QStringList{QStringLiteral("包装费"), QStringLiteral("包装费"), QStringLiteral("运输费")}));
        QVERIFY(store.removeItemName(packing));
        // Removal goes by iid, so the other row with the same name stays in the list.
        QCOMPARE(store.itemNameList(), (QStringList{QStringLiteral("包装费"), QStringLiteral("运输费")}));
    }
};

// Builds a QCoreApplication, which Qt needs to load its database drivers, and does without a
// display since no widget is used.
QTEST_GUILESS_MAIN(TestDbCostStore)
#include "test_db_coststore.moc"
