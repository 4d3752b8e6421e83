/*
 * Tests how a product's parts are priced and how its quotation header is stored. price(),
 * readFees() and totals() are called without a database and checked on plain numbers, while the
 * other tests run on a server database that fixture() fills first. compute() starts from the base
 * rows in g_cpbjmxb_bak and writes priced rows to g_cpbjmxb; headers are kept in g_cpbjhzb. The
 * figures hang together: ZJ-01 is three pieces at 395.945 under workedRates(), so 1187.835 comes
 * back in several tests, and changing a rate there shifts them all.
 */
#include "core/quotation/partquotestore.h"
#include "tests/quotation/partquotedesk.h"
#include "coreenv.h"
#include <QtTest>

using namespace PartQuoteDesk;

namespace {
// The rates are percentages. With onAll false the profit is taken on the cost without its material
// share.
PartQuoteStore::Rates workedRates(bool onAll = true)
{
    PartQuoteStore::Rates r;
    r.materialMarkUp = 10;
    r.processingMarkUp = -5;
    r.tax = 10;
    r.managementFee = 5;
    r.profit = 10;
    r.profitOnAll = onAll;
    return r;
}

// ZJ-01 has a part row and a material row under the same ljbh, and only the flag tells them apart.
// The total row carries the part flag as well.
QVariant part(QSqlDatabase db, const char *column) { return value(db, Bracket, "ZJ-01", PartQuote::PartFlag, column); }
QVariant total(QSqlDatabase db, const char *column)
{
    return value(db, Bracket, PartQuote::TotalRow, PartQuote::PartFlag, column);
}
QVariant material(QSqlDatabase db, const char *column)
{
    return value(db, Bracket, "ZJ-01", PartQuote::MaterialFlag, column);
}
int count(QSqlDatabase db, const QString &sql, const QVariantList &v = {})
{
    return CoreEnv::scalar(db, sql, v).toInt();
}
}

class TestPartQuoteStore : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the others, so the requirement need not be repeated in
    // each test.
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void price_data();
    void price();
    void feesAndTotals_data();
    void feesAndTotals();
    void computeStartsFromBaseRows();
    void failedComputeChangesNothing();
    void loadSums();
    void headerSaveReplacesTheProductsRows();
    void documentHeaderNeedsItsNumber();
};

void TestPartQuoteStore::price_data()
{
    QTest::addColumn<bool>("onAll");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("profitBase");
    QTest::addColumn<double>("profit");
    QTest::addColumn<double>("taxAmount");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<double>("total");
    // Cost is 110 + 190 + 10 + 5 − 2 = 313. Fee 15.65 and profit 31.3 bring it to 359.95, 10 % tax
    // adds 35.995, and three pieces at 395.945 make 1187.835.
    QTest::newRow("profit on all costs") << true << 10.0 << 313.0 << 31.3 << 35.995 << 395.945 << 1187.835;
    // The base is 313 − 110 = 203, so everything but the material counts, not just the 190. The
    // fee still rests on the full 313.
    QTest::newRow("profit on processing") << false << 10.0 << 203.0 << 20.3 << 34.895 << 383.845 << 1151.535;
    QTest::newRow("no invoice") << true << 0.0 << 313.0 << 31.3 << 0.0 << 359.95 << 1079.85;
}

void TestPartQuoteStore::price()
{
    QFETCH(bool, onAll);
    QFETCH(double, tax);
    PartQuoteStore::Rates r = workedRates(onAll);
    r.tax = tax;
    // The last figure is the quantity, which enters only the total; the 2 before it is taken off
    // the cost.
    const PartQuoteStore::Price p = PartQuoteStore::price({100, 200, 10, 5, 2, 3}, r);
    QCOMPARE(p.material, 110.0);
    QCOMPARE(p.processing, 190.0);   // a negative mark-up lowers
    QCOMPARE(p.cost, 313.0);
    QCOMPARE(p.fee, 15.65);
    QTEST(p.profitBase, "profitBase");
    QTEST(p.profit, "profit");
    QTEST(p.tax, "taxAmount");
    QTEST(p.unitPrice, "unitPrice");
    QTEST(p.total, "total");
}

void TestPartQuoteStore::feesAndTotals_data()
{
    // mark-ups, tax, management fee, profit; packaging, transport, design, tooling,
    // purchased parts, their mark-up
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("refused");   // PartQuoteStore::FeeField; -1: all read
    QTest::addColumn<double>("managementFee");
    QTest::addColumn<double>("profit");
    QTest::addColumn<double>("markedUp");
    QTest::addColumn<double>("total");
    // Purchases 15800.25 × 1.08 = 17064.27; fees 150.5 + 80 + 0 + 1200 = 1430.5; with the parts'
    // 1187.835 the total is 19682.605.
    QTest::newRow("all typed") << QStringList{"10", "-5", "13",   "6.5",      "12", "150.5",
                                              "80", "0",  "1200", "15800.25", "8"}
                               << -1 << 6.5 << 12.0 << 17064.27 << 19682.605;
    // An empty or blank management fee and profit come out as 5 and 10, the values the rates
    // already held, while empty fees count as 0.
    QTest::newRow("empty rates and fees")
        << QStringList{"0", "0", "0", "", "  ", "", "", "", "", "", ""} << -1 << 5.0 << 10.0 << 0.0 << 1187.835;
    // An empty tax is refused, unlike an empty management fee or profit.
    QTest::newRow("empty tax") << QStringList{"0", "0", "", "", "", "", "", "", "", "", ""}
                               << int(PartQuoteStore::FeeField::Tax) << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("exponent") << QStringList{"1e3", "0", "13", "", "", "", "", "", "", "", ""}
                              << int(PartQuoteStore::FeeField::MaterialMarkUp) << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("percent sign") << QStringList{"10", "-5", "13", "6.5", "12%", "", "", "", "", "", ""}
                                  << int(PartQuoteStore::FeeField::Profit) << 0.0 << 0.0 << 0.0 << 0.0;
    // Both the design fee and the last mark-up are bad, and the earlier field is the one reported.
    QTest::newRow("first of two") << QStringList{"10", "-5",   "13",   "6.5",      "12",   "150.5",
                                                 "80", "二百", "1200", "15800.25", "8.0.1"}
                                  << int(PartQuoteStore::FeeField::Design) << 0.0 << 0.0 << 0.0 << 0.0;
}

// The window's fee and rate fields read in one go: a refusal names the first field that is
// no number and leaves the rates as they were; the totals add the marked-up purchases.
void TestPartQuoteStore::feesAndTotals()
{
    QFETCH(QStringList, typed);
    QFETCH(int, refused);
    const PartQuoteStore::FeeTexts t{typed[0], typed[1], typed[2], typed[3], typed[4], typed[5],
                                     typed[6], typed[7], typed[8], typed[9], typed[10]};
    PartQuoteStore::Rates r = workedRates(false);
    PartQuoteStore::Fees fees;
    const std::optional<PartQuoteStore::FeeField> bad = PartQuoteStore::readFees(t, &r, &fees);
    QCOMPARE(bad ? int(*bad) : -1, refused);
    if (bad) {
        // The typed tax is 13 in several refused rows while the rates hold 10, so a field stored
        // before the bad one was found would show here.
        QCOMPARE(r.tax, workedRates().tax);
        QCOMPARE(r.processingMarkUp, workedRates().processingMarkUp);
        return;
    }
    // The profit basis is not among the texts, so reading them must not touch it.
    QCOMPARE(r.profitOnAll, false);
    QTEST(r.managementFee, "managementFee");
    QTEST(r.profit, "profit");
    const PartQuoteStore::Totals totals = PartQuoteStore::totals(1187.835, fees);
    QTEST(totals.markedUpPurchases, "markedUp");
    QTEST(totals.total, "total");
}

void TestPartQuoteStore::computeStartsFromBaseRows()
{
    CoreEnv env;
    QSqlDatabase db = env.server();
    fixture(db);
    PartQuoteStore s(db);
    double totalPrice = 0;
    QVERIFY2(s.compute(Bracket, workedRates(), &totalPrice), qPrintable(s.lastError()));
    QCOMPARE(totalPrice, 1187.835);
    QCOMPARE(part(db, "clje").toDouble(), 110.0);
    QCOMPARE(part(db, "jgje").toDouble(), 190.0);
    QCOMPARE(part(db, "gljez").toDouble(), 15.65);
    QCOMPARE(part(db, "lljez").toDouble(), 31.3);
    QCOMPARE(part(db, "hjdj").toDouble(), 395.945);
    QCOMPARE(part(db, "hjje").toDouble(), 1187.835);
    // the total row: its own mark-ups, fee and profit, no unit price, the parts' prices summed
    QCOMPARE(total(db, "clje").toDouble(), 330.0);
    QCOMPARE(total(db, "jgje").toDouble(), 570.0);
    QCOMPARE(total(db, "gljez").toDouble(), 46.95);
    QCOMPARE(total(db, "lljez").toDouble(), 93.9);
    QVERIFY(total(db, "hjdj").isNull());
    QCOMPARE(total(db, "hjje").toDouble(), 1187.835);
    // A material row gets only the material mark-up, 40 to 44, and no price of its own.
    QCOMPARE(material(db, "clje").toDouble(), 44.0);
    QCOMPARE(material(db, "jgje").toDouble(), 0.0);
    QCOMPARE(material(db, "hjje").isNull(), true);
    // another product's rows and the base rows stay as they were
    QCOMPARE(value(db, Frame, "JJ-01", PartQuote::PartFlag, "hjje").toDouble(), 555.5);
    QCOMPARE(CoreEnv::scalar(db, "SELECT clje FROM g_cpbjmxb_bak WHERE cpbh = ? AND ljbh = 'ZJ-01' AND ljbz = ?",
                             {Bracket, PartQuote::PartFlag})
                 .toDouble(),
             100.0);

    // again with the same rates: the same rows; without the material mark-up: from the base
    QVERIFY(s.compute(Bracket, workedRates(), &totalPrice));
    // Marking up the already priced row would give 121 here.
    QCOMPARE(part(db, "clje").toDouble(), 110.0);
    QCOMPARE(part(db, "hjje").toDouble(), 1187.835);
    PartQuoteStore::Rates none = workedRates();
    none.materialMarkUp = 0;
    QVERIFY(s.compute(Bracket, none, &totalPrice));
    QCOMPARE(part(db, "clje").toDouble(), 100.0);
    // Cost falls to 303, fee and profit become 15.15 and 30.3, tax 34.845: together 383.295 a
    // piece.
    QCOMPARE(part(db, "hjdj").toDouble(), 383.295);
    QCOMPARE(part(db, "hjje").toDouble(), 1149.885);
    QCOMPARE(material(db, "clje").toDouble(), 40.0);
    QCOMPARE(totalPrice, 1149.885);

    // a product that was never rolled up: nothing to price
    QVERIFY(s.compute(Cover, workedRates(), &totalPrice));
    // This is a success, and the total is reset to 0 rather than keeping the 1149.885 of the run
    // before.
    QCOMPARE(totalPrice, 0.0);
}

void TestPartQuoteStore::failedComputeChangesNothing()
{
    CoreEnv env;
    QSqlDatabase db = env.server();
    fixture(db);
    PartQuoteStore s(db);
    QVERIFY(CoreEnv::setReadOnly(db, true));
    // Starting at −1 makes it visible that a failed compute() sets the total to 0.
    double totalPrice = -1;
    QVERIFY(!s.compute(Bracket, workedRates(false), &totalPrice));
    QVERIFY(CoreEnv::setReadOnly(db, false));
    QVERIFY(s.lastDbError().isError());
    QVERIFY(!s.lastError().isEmpty());
    QCOMPARE(totalPrice, 0.0);
    // The rates passed above would give 1151.535, so the old 1187.835 shows that nothing was
    // written.
    QCOMPARE(part(db, "hjje").toDouble(), 1187.835);
    QCOMPARE(total(db, "hjdj").isNull(), true);
    QCOMPARE(total(db, "lljez").toDouble(), 93.9);
}

void TestPartQuoteStore::loadSums()
{
    CoreEnv env;
    QSqlDatabase db = env.server();
    fixture(db);
    // an auxiliary line without document number belongs to no quotation
    insert(db, QStringLiteral("g_plmxb"), {{"djh", QString()}, {"wlmc", QStringLiteral("焊条")}, {"je", 99.0}});
    PartQuoteStore s(db);
    PartQuoteStore::Sums sums;
    QVERIFY(s.sums(Frame, &sums));
    // The extra parentheses keep the macro from splitting the braces at their commas.
    QCOMPARE((QList<double>{sums.sl, sums.zzl, sums.clje, sums.dygje, sums.dlje, sums.jxje, sums.rclje, sums.zs,
                            sums.bmclje, sums.tlje}),
             (QList<double>{6, 50, 400, 200, 60, 40, 40, 120, 20, 10}));
    // The struct still holds Frame's sums, so the 0 proves that a product without rows clears it.
    QVERIFY(s.sums(Cover, &sums));
    QCOMPARE(sums.clje, 0.0);
    double sum = -1;
    QVERIFY(s.purchasedTotal(Frame, &sum));
    QCOMPARE(sum, 120.0);
    QVERIFY(s.purchasedTotal(Cover, &sum));
    QCOMPARE(sum, 0.0);
    QVERIFY(s.auxiliaryTotal(FrameDjh, &sum));
    QCOMPARE(sum, 30.0);
    // An empty number returns 0 and not the 99 of the line inserted above.
    QVERIFY(s.auxiliaryTotal(QString(), &sum));
    QCOMPARE(sum, 0.0);

    bool ok = false;
    const QVariantMap h = s.header(Frame, &ok);
    QVERIFY(ok);
    QCOMPARE(h.value("bzje").toDouble(), 60.0);
    QCOMPARE(h.value("swll").toDouble(), 13.0);
    QCOMPARE(h.value("bjrq").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    QVERIFY(h.value("sjje").isNull());
    // A product without a header gives an empty map with ok true, so ok is what separates "none"
    // from a failed read.
    QVERIFY(s.header(Cover, &ok).isEmpty());
    QVERIFY(ok);
}

void TestPartQuoteStore::headerSaveReplacesTheProductsRows()
{
    CoreEnv env;
    QSqlDatabase db = env.server();
    fixture(db);
    PartQuoteStore s(db);
    QVariantMap row{{"djh", QString()},
                    {"cpmc", QStringLiteral("液压支架")},
                    {"khmc", QStringLiteral("华东机械厂")},
                    {"ddh", "DD-2024-031"},
                    {"bjrq", QDateTime(QDate(2024, 5, 8), QTime(0, 0))},
                    {"hjje", 1827.835},
                    {"swje", 0.0},
                    {"zgs", 1.6},
                    {"zt", QVariant()}};
    QVERIFY2(s.saveHeader(Bracket, row), qPrintable(s.lastError()));
    // One row for Bracket after the save, and Frame's row is still there: only the named product
    // is replaced. An empty djh is accepted here.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM g_cpbjhzb WHERE cpbh = ?", {Bracket}), 1);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM g_cpbjhzb WHERE cpbh = ?", {Frame}), 1);
    const QVariantMap h = s.header(Bracket);
    QCOMPARE(h.value("hjje").toDouble(), 1827.835);
    QCOMPARE(h.value("zgs").toDouble(), 1.6);
    QCOMPARE(h.value("zt").toString(), QString());
    QCOMPARE(h.value("bjrq").toDateTime().date(), QDate(2024, 5, 8));

    // a text too long for its column is refused before anything is deleted
    row.insert("ddh", QString(60, QLatin1Char('D')));
    // The changed amount would show in the last check if any of this row had been stored.
    row.insert("hjje", 99.0);
    QVERIFY(!s.saveHeader(Bracket, row));
    QVERIFY2(s.lastError().contains(QStringLiteral("订单编号")), qPrintable(s.lastError()));
    QCOMPARE(s.header(Bracket).value("hjje").toDouble(), 1827.835);
}

void TestPartQuoteStore::documentHeaderNeedsItsNumber()
{
    CoreEnv env;
    QSqlDatabase db = env.server();
    fixture(db);
    // This row has an empty djh as well, so a write keyed on an empty number would hit it; the
    // count of 4 below shows it survives.
    insert(db, QStringLiteral("g_cpbjhzb"), {{"djh", QString()}, {"cpbh", Cover}, {"cpmc", QStringLiteral("端盖")}});
    PartQuoteStore s(db);
    QVariantMap row{
        {"djh", QString()}, {"cpbh", Frame}, {"hjje", 1305.15}, {"dwje", 1300.0}, {"tjbz", QStringLiteral("软件统计")}};
    QCOMPARE(s.writeDocumentHeader(row), PartQuoteStore::DocumentWrite::NoDocument);
    // Blanks alone count as no number.
    row.insert("djh", "   ");
    QCOMPARE(s.writeDocumentHeader(row), PartQuoteStore::DocumentWrite::NoDocument);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM g_cpbjhzb"), 4);

    row.insert("djh", FrameDjh);
    QCOMPARE(s.writeDocumentHeader(row), PartQuoteStore::DocumentWrite::Written);
    // The count stays at 4 because the new row takes the place of the one with the same djh.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM g_cpbjhzb"), 4);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM g_cpbjhzb WHERE djh = ?", {FrameDjh}), 1);
    const QVariantMap h = s.header(Frame);
    QCOMPARE(h.value("dwje").toDouble(), 1300.0);
    QCOMPARE(h.value("tjbz").toString(), QStringLiteral("软件统计"));
    // The fixture's 60 is gone: the row is replaced whole, so a field left out of the map ends up
    // null.
    QVERIFY(h.value("bzje").isNull());
}

QTEST_MAIN(TestPartQuoteStore)
#include "test_db_partquotestore.moc"
