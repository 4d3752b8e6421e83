/*
 * Runs the quotation store against a server database and a local one. Generating turns a product's
 * cost lines into a working sheet in the local database; saving replaces that product's stored
 * sheet on the server, from where it can be searched, loaded back, staged for printing, removed or
 * copied to another product. Every test function opens its own desk and generates a sheet first.
 * The recurring figures belong to one fixture product with a cost of 232.3 and, at 20 % profit, a
 * price of 278.76. One test uses two threads to check that competing saves leave one whole sheet.
 */
#include "core/quotation/quotationstore.h"
#include "core/data/sqldialect.h"
#include "tests/quotation/sheetfixture.h"
#include "desk.h"
#include "deskthread.h"
#include <QSqlQuery>
#include <QtTest>

using namespace SheetFixture;

namespace {
// The base class is constructed first, so db and env are ready when the store takes its two
// connections: db for the stored sheets, the local one for the working copy and the print tables.
struct StoreDesk : Desk {
    QuotationStore store;
    StoreDesk() : Desk(Now, fixture), store(db, env.local()) {}
};
}

class TestQuotationStore : public QObject
{
    Q_OBJECT
private slots:
    void generateTotalsAndRounding_data();
    void generateTotalsAndRounding();
    void generateCopiesLinesByType();
    void saveReplacesAndRefusesOtherProduct();
    void failedSaveKeepsStoredSheet();
    void saveAtTwoDesks();
    void searchAndPrintStaging();
    void copyCostLists();
};

void TestQuotationStore::generateTotalsAndRounding_data()
{
    QTest::addColumn<double>("profit");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("foreign");
    QTest::addColumn<double>("storedRate");
    // The cost is 19.8 + 112.5 + 70 + 30 = 232.3. With 20 % profit the price is 232.3 × 1.2 =
    // 278.76, and 278.76 / 6.5 = 42.886 gives 42.89.
    QTest::newRow("profit 20, rate 6.5") << 20.0 << 6.5 << 278.76 << 42.89 << 6.5;
    // 232.3 × 1.25 = 290.375 lies halfway between two cents and goes to the even one, 290.38.
    // Divided by 6.5 that is 44.674, so 44.67.
    QTest::newRow("profit 25: tie to even") << 25.0 << 6.5 << 290.38 << 44.67 << 6.5;
    // A rate of 0 cannot be divided by. The header stores the 1 that replaces it, so the stored
    // rate agrees with the two equal prices.
    QTest::newRow("rate 0 counts as 1") << 20.0 << 0.0 << 278.76 << 278.76 << 1.0;
}

void TestQuotationStore::generateTotalsAndRounding()
{
    QM_REQUIRE_ENGINE();
    QFETCH(double, profit);
    QFETCH(double, rate);
    StoreDesk d;
    QVERIFY2(d.store.generate(bracket(), profit, rate, Day), qPrintable(d.store.lastError()));
    const QVariantMap h = d.store.workingHeader();
    QCOMPARE(h.value("djh").toString(), Bracket);
    QCOMPARE(h.value("cbje").toDouble(), 232.3);
    QTEST(h.value("ccje").toDouble(), "price");
    QTEST(h.value("hlhje").toDouble(), "foreign");
    QTEST(h.value("hlbl").toDouble(), "storedRate");
    QCOMPARE(h.value("yclje").toDouble(), 19.8);
    QCOMPARE(h.value("jgje").toDouble(), 112.5);
    QCOMPARE(h.value("wwjgje").toDouble(), 70.0);
    QCOMPARE(h.value("qtje").toDouble(), 30.0);
    QCOMPARE(h.value("drq").toDateTime(), Day);
    // Profit 0 leaves only the rounding. Both inputs are exact in binary and therefore true ties;
    // rounding halves up would turn the first into 0.13.
    QCOMPARE(QuotationStore::price(0.125, 0), 0.12);
    QCOMPARE(QuotationStore::price(0.375, 0), 0.38);
}

void TestQuotationStore::generateCopiesLinesByType()
{
    QM_REQUIRE_ENGINE();
    StoreDesk d;
    QVERIFY(d.store.generate(bracket(), 20, 6.5, Day));
    // a second generation for another product replaces the working copy
    QVERIFY(d.store.generate(bracket(), 20, 6.5, Day));
    QSqlQuery q(d.env.local());
    QVERIFY(q.exec(QuotationStore::workingLinesSql()));
    QStringList got;
    while (q.next())
        got << QStringList{q.value("bh").toString(), q.value("mc").toString(), q.value("gg").toString(),
                           q.value("dw").toString(), q.value("je").toString(), q.value("fylb").toString()}
                   .join('|');
    // The lines come by type: material, processing, outsourced, other. Only the material line has
    // a code, size and unit; the others hold a single blank there. The five amounts add up to the
    // cost of 232.3.
    QCOMPARE(got, (QStringList{"C0001|冷轧板 SPCC|δ1.5|公斤|19.8|材料费", " |车削| | |75|加工费",
                               " |铣削| | |37.5|加工费", " |镀锌| | |70|委外加工费", " |包装费| | |30|其它费"}));
    // Two generations leave one header, just as they left five lines above and not ten.
    QCOMPARE(d.count(d.env.local(), "SELECT COUNT(*) FROM g_clbjhzb"), 1);

    // a product without cost lines: a header of zeros and no lines
    QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_clcbb WHERE djh = ?", {Housing}));
    SheetProduct housing{Housing, "00730002", "电机壳体", "铸件", "DD-2024-018", "南方模具", "王芳"};
    QVERIFY(d.store.generate(housing, 20, 6.5, Day));
    QCOMPARE(d.store.workingHeader().value("ccje").toDouble(), 0.0);
    QCOMPARE(d.count(d.env.local(), "SELECT COUNT(*) FROM g_clbjmxb"), 0);
}

void TestQuotationStore::saveReplacesAndRefusesOtherProduct()
{
    QM_REQUIRE_ENGINE();
    StoreDesk d;
    QVERIFY(d.store.generate(bracket(), 20, 6.5, Day));
    // The second argument names the product the caller expects. The working copy holds the
    // bracket, so a save for the housing is refused and the server stays empty.
    QCOMPARE(d.store.save(Day, Housing), QuotationStore::SaveResult::NoSheet);
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjhzb"), 0);
    const QDateTime later = Day.addDays(3);
    QCOMPARE(d.store.save(Day, Bracket), QuotationStore::SaveResult::Saved);
    // The later date tells the two saves apart: one header and five lines must remain, and drq
    // must be that of the second save.
    QCOMPARE(d.store.save(later, Bracket), QuotationStore::SaveResult::Saved);
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjhzb WHERE djh = ?", {Bracket}), 1);
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjmxb WHERE djh = ?", {Bracket}), 5);
    QCOMPARE(d.store.storedHeader(Bracket).value("drq").toDateTime(), later);
    const SheetSubtotals s = d.store.storedSubtotals(Bracket);
    QCOMPARE(s.processing, 112.5);
    QCOMPARE(s.outsourced, 70.0);

    // view: the stored sheet becomes the working copy
    QVERIFY(TestEnv::exec(d.env.local(), "DELETE FROM g_clbjmxb"));
    // The local lines were deleted just before, so the five counted next must come from the
    // server.
    QVERIFY(d.store.loadWorkingCopy(Bracket));
    QCOMPARE(d.count(d.env.local(), "SELECT COUNT(*) FROM g_clbjmxb"), 5);
    QCOMPARE(d.store.workingHeader().value("ccje").toDouble(), 278.76);
    // an empty working copy is no sheet
    QVERIFY(d.store.loadWorkingCopy(Housing));
    // Loading a product without a stored sheet succeeds and also removes the bracket's sheet from
    // the working copy, so nothing is left to save.
    QCOMPARE(d.store.save(Day), QuotationStore::SaveResult::NoSheet);
}

void TestQuotationStore::failedSaveKeepsStoredSheet()
{
    QM_REQUIRE_ENGINE();
    StoreDesk d;
    QVERIFY(d.store.generate(bracket(), 20, 6.5, Day));
    QCOMPARE(d.store.save(Day), QuotationStore::SaveResult::Saved);
    // a line that cannot be stored stops the save after the delete: the old sheet stays
    QVERIFY(TestEnv::exec(d.env.local(), "UPDATE g_clbjmxb SET dw = ? WHERE fylb = '材料费'", {QString(300, 'x')}));
    // PostgreSQL refuses the 300-character unit, so the save must fail there. On the other engine
    // the value is stored and the save goes through.
    QCOMPARE(d.store.save(Day.addDays(1)),
             TestEnv::wantsPostgres() ? QuotationStore::SaveResult::Failed : QuotationStore::SaveResult::Saved);
    if (TestEnv::wantsPostgres()) {
        QVERIFY(!d.store.lastError().isEmpty());
        QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjmxb WHERE djh = ?", {Bracket}), 5);
        // A header that had already been replaced would carry the next day's date. The old date
        // and the five lines together show that the delete was undone as well.
        QCOMPARE(d.store.storedHeader(Bracket).value("drq").toDateTime(), Day);
    }
}

// Desks A and B save the same product's sheet while a third desk holds its stored lines: A
// has deleted the stored header and waits, B has started. B's save replaces A's whole: one
// header and one set of lines, never a second header beside A's.
void TestQuotationStore::saveAtTwoDesks()
{
    QM_REQUIRE_ENGINE();
    StoreDesk d;
    QVERIFY(d.store.generate(bracket(), 20, 6.5, Day));
    QCOMPARE(d.store.save(Day, Bracket), QuotationStore::SaveResult::Saved);
    // Only the name goes into the threads, because a Qt SQL connection may not be used outside the
    // thread that created it.
    const QString localName = d.env.local().connectionName();
    auto save = [localName](QSqlDatabase server) {
        // Both threads may be in here at once, and Qt replaces a connection when its name is used
        // again, so every call makes up its own name.
        const QString name = QStringLiteral("local_") + QUuid::createUuid().toString(QUuid::Id128);
        bool ok = false;
        {
            // The clone has the same settings as the desk's local connection, so both desks save
            // the working copy generated above. The inner braces destroy local and the store
            // before removeDatabase(), which requires that the connection is no longer in use; ok
            // is declared outside to outlive them.
            QSqlDatabase local = QSqlDatabase::cloneDatabase(localName, name);
            ok = local.open() && QuotationStore(server, local).save(Day, Bracket) == QuotationStore::SaveResult::Saved;
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    };
    DeskThread a(d.db, save), b(d.db, save);
    {
        // The held lines stop A in the middle of its save. The block ends before the waits, since
        // the saves cannot finish while the lines are held.
        Holder lines(d.db, QStringLiteral("SELECT iid FROM g_clbjmxb WHERE djh = ?"), {Bracket});
        QVERIFY(lines.held());
        QVERIFY(a.startAndWaitUntilBlocked());
        QVERIFY(b.startAndWaitUntilBlocked());
    }
    QVERIFY(a.wait(30000) && b.wait(30000));
    QVERIFY(a.succeeded());
    QVERIFY(b.succeeded());
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjhzb WHERE djh = ?", {Bracket}), 1);
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjmxb WHERE djh = ?", {Bracket}), 5);
    QCOMPARE(d.store.storedSubtotals(Bracket).processing, 112.5);
}

void TestQuotationStore::searchAndPrintStaging()
{
    QM_REQUIRE_ENGINE();
    StoreDesk d;
    QVERIFY(d.store.generate(bracket(), 20, 6.5, Day));
    QCOMPARE(d.store.save(Day), QuotationStore::SaveResult::Saved);
    // searchSql() returns the statement and fills v with the values for its placeholders, so it
    // must run before the loop that binds them.
    const auto found = [&d](const SheetSearch &s) {
        QVariantMap v;
        QSqlQuery q(d.db);
        q.prepare(QuotationStore::searchSql(d.db, s, &v));
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            q.bindValue(it.key(), it.value());
        QStringList out;
        if (q.exec())
            while (q.next())
                out << q.value("djh").toString();
        return out;
    };
    const QDate day = Day.date();
    QCOMPARE(found({day.addDays(-365), day, {}, {}}), QStringList{Bracket});
    QCOMPARE(found({day.addDays(1), day.addDays(365), {}, {}}), QStringList{});
    // Both date bounds are inclusive, so one day as start and end finds a sheet dated that day.
    // The third term must match whole: DD-2024 alone finds nothing in the next search.
    QCOMPARE(found({day, day, "DD-2024-017", "东机械"}), QStringList{Bracket});
    QCOMPARE(found({day, day, "DD-2024", {}}), QStringList{});
    QCOMPARE(found({day, day, {}, "南方"}), QStringList{});

    // 401 lines: two groups numbered in iid order, ixh running across both
    QSqlQuery ins(d.db);
    ins.prepare("INSERT INTO g_clbjmxb (djh, bh, mc, gg, dw, sl, dj, je, bzsm, fylb) "
                "VALUES (?, ' ', ?, ' ', ' ', 1, 2.5, 2.5, '', '其它费')");
    // The saved sheet has 5 lines, so 396 more make 401, one above the 400 that fit into a group.
    for (int i = 0; i < 396; ++i) {
        ins.addBindValue(Bracket);
        ins.addBindValue(QStringLiteral("附加项 %1").arg(i + 1));
        QVERIFY(ins.exec());
    }
    // The result is the number of groups. Each group's number is the product's with _1 or _2
    // appended, and each has its own header row in tb_khb2.
    QCOMPARE(d.store.stagePrint(Bracket, {"华东精工", "上海市松江区", "021-5768"}), 2);
    QSqlDatabase l = d.env.local();
    QCOMPARE(d.count(l, "SELECT COUNT(*) FROM tb_mxb2"), 401);
    QCOMPARE(d.count(l, "SELECT COUNT(*) FROM tb_mxb2 WHERE zdjh = ?", {Bracket + "_2"}), 1);
    QCOMPARE(TestEnv::scalar(l, "SELECT mc FROM tb_mxb2 WHERE ixh = 401").toString(), QString("附加项 396"));
    QCOMPARE(TestEnv::scalar(l, "SELECT zdjh FROM tb_mxb2 WHERE ixh = 400").toString(), Bracket + "_1");
    // The group number is also written to the stored lines on the server, not only to the local
    // print table.
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjmxb WHERE zdjh = ?", {Bracket + "_1"}), 400);
    QCOMPARE(TestEnv::column(l, "SELECT zdjh FROM tb_khb2", {}, "zdjh"), (QStringList{Bracket + "_1", Bracket + "_2"}));
    QCOMPARE(TestEnv::scalar(l, "SELECT gsdh FROM tb_khb2").toString(), QString("021-5768"));
    // The price is that of the stored header; the 396 lines added behind it do not change it.
    QCOMPARE(TestEnv::scalar(l, "SELECT ccje FROM tb_khb2").toDouble(), 278.76);

    // a sheet without lines still stages its header
    QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_clbjmxb"));
    // The counts that follow also show that staging clears the earlier print rows, which were 2
    // headers and 401 lines.
    QCOMPARE(d.store.stagePrint(Bracket, {}), 1);
    QCOMPARE(d.count(l, "SELECT COUNT(*) FROM tb_khb2"), 1);
    QCOMPARE(d.count(l, "SELECT COUNT(*) FROM tb_mxb2"), 0);

    QVERIFY(d.store.remove(Bracket));
    // Without a stored header the result is -1, distinct from the 1 for a sheet that merely has no
    // lines.
    QCOMPARE(d.store.stagePrint(Bracket, {}), -1);
}

void TestQuotationStore::copyCostLists()
{
    QM_REQUIRE_ENGINE();
    StoreDesk d;
    QVERIFY(d.store.generate(bracket(), 20, 6.5, Day));
    QCOMPARE(d.store.save(Day), QuotationStore::SaveResult::Saved);
    const QDateTime today = Day.addDays(9);
    QVERIFY2(d.store.copyCostLists(Bracket, Housing, today), qPrintable(d.store.lastError()));
    CostStore costs(d.db);
    // Comparing list by list catches a line copied into the wrong list, which a grand total would
    // hide.
    for (CostList l : {CostList::Materials, CostList::Processing, CostList::Outsourced, CostList::Other})
        QCOMPARE(costs.total(l, Housing), costs.total(l, Bracket));
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clcbb WHERE djh = ?", {Housing}), 1);   // the target's own line went
    // Testing the earliest date is enough to catch a copied line that kept the source's older
    // date.
    QCOMPARE(SqlDialect::dateTimeFromDb(TestEnv::scalar(d.db, "SELECT MIN(drq) FROM g_cljgb WHERE djh = ?", {Housing})),
             today);
    // The copied sheet mixes two origins: the product's details are the housing's own, while the
    // price and the lines are the bracket's.
    const QVariantMap h = d.store.storedHeader(Housing);
    QCOMPARE(h.value("cpmc").toString(), QString("电机壳体"));
    QCOMPARE(h.value("khmc").toString(), QString("南方模具"));
    QCOMPARE(h.value("ywy").toString(), QString("王芳"));
    QCOMPARE(h.value("ccje").toDouble(), 278.76);
    QCOMPARE(h.value("drq").toDateTime(), today);
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjmxb WHERE djh = ?", {Housing}), 5);

    // a source without a sheet leaves the target without one
    QVERIFY(d.store.remove(Bracket));
    // The housing still has the sheet from the first copy, so this second copy must delete it,
    // header and lines.
    QVERIFY(d.store.copyCostLists(Bracket, Housing, today));
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjhzb WHERE djh = ?", {Housing}), 0);
    QCOMPARE(d.count(d.db, "SELECT COUNT(*) FROM g_clbjmxb WHERE djh = ?", {Housing}), 0);
}

QTEST_MAIN(TestQuotationStore)
#include "test_db_quotationstore.moc"
