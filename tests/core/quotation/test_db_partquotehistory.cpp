/*
 * Checks how PartQuoteHistory saves a product's quotation, loads it back into the working rows,
 * removes it, searches the saved headers and sums hours and materials. Saving reads the product's
 * rows in g_cpbjmxb and writes one header to g_cpbjhzbbak and the detail rows to g_cpbjmxbbakz;
 * loading goes the other way. The price bases come from Global at the moment of saving, so the
 * setup sets them for each new desk. The summaries and the search hand back SQL with named values,
 * which the tests run themselves through a small select helper.
 */
#include "core/quotation/partquotehistory.h"
#include "core/data/sqldialect.h"
#include "core/data/tglobal.h"
#include "tests/quotation/partquotefixture.h"
#include "desk.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

using namespace PartQuoteFixture;

namespace {
// the working and part rows, the material's price the outside one, the work's the inside one
void rows(QSqlDatabase db)
{
    workingRows(db);
    partRows(db);
    // Global is shared by the whole process, and the first test changes this basis halfway.
    // Setting both here gives each new desk the same start.
    Global->strcljgbz = PartQuote::OutsidePrice;
    Global->strjgjgbz = PartQuote::InsidePrice;
}

// A desk with the history on its connection. Desk is the base, so db is ready before history is
// built from it. The rows passed on is the one-argument setup above, not the select helper below.
struct HistoryDesk : Desk {
    PartQuoteHistory history;
    HistoryDesk() : Desk(Now, rows), history(db) {}
};

// Every row of a select with named values, as "a|b|c" texts of the named fields.
QStringList rows(QSqlDatabase db, const QString &sql, const QVariantMap &values, const QStringList &fields)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bindValue(it.key(), it.value());
    // The error is returned as if it were a row, so a failing statement shows its text in the
    // compare.
    if (!q.exec())
        return {QStringLiteral("failed: ") + q.lastError().text()};
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (const QString &f : fields) {
            const QVariant v = q.record().value(f);
            cells << (v.typeId() == QMetaType::QString || v.isNull() ? v.toString()
                                                                     : QString::number(v.toDouble(), 'g', 12));
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The same select serves the working table and the saved one through %1, so their rows can be
// compared as texts. The order by iid makes the row positions used below dependable.
const QString DetailSelect = QStringLiteral(
    "SELECT djh, ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, rclje, bmclje, tlje, sje, gljez, lljez, hjdj, hjje, "
    "cpbh, ljbz, ljbh_djh, swje, zdbh, jiid FROM %1 WHERE cpbh = :cpbh ORDER BY iid");
// The tests cut rows by position in this list, counted from 0: 16 is hjdj, 17 is hjje, 20 is
// ljbh_djh. A field added in the middle shifts those cuts.
const QStringList DetailFields{"djh",  "ljbh", "ljmc",  "clbh",   "clmc",     "sl",   "zzl",   "zs",
                               "clje", "jgje", "rclje", "bmclje", "tlje",     "sje",  "gljez", "lljez",
                               "hjdj", "hjje", "cpbh",  "ljbz",   "ljbh_djh", "swje", "zdbh",  "jiid"};
}

class TestPartQuoteHistory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // the search rows share one desk; every other test makes its own
    void init()
    {
        // QtTest calls init before each data row, so the name of the running function decides
        // whether the shared desk is kept or dropped.
        if (qstrcmp(QTest::currentTestFunction(), "search") != 0)
            m_searchDesk.reset();
    }
    // No init follows the last test, so a desk still held is released here.
    void cleanupTestCase() { m_searchDesk.reset(); }
    void saveTwiceKeepsOneCopy();
    void loadReplacesOnlyThatProduct();
    void removeTakesHeaderAndRows();
    void search_data();
    void search();
    void hoursSummary_data();
    void hoursSummary();
    void materialSummary_data();
    void materialSummary();
    void summariesOfTwoDesksStayApart();

private:
    // Empty until the first search row fills it.
    std::unique_ptr<HistoryDesk> m_searchDesk;
};

void TestPartQuoteHistory::saveTwiceKeepsOneCopy()
{
    HistoryDesk d;
    QVariantMap first = headerP();
    first.insert("djh", "BJ0010000031");
    QVERIFY2(d.history.save(P, first), qPrintable(d.history.lastError() + d.history.lastDbError().details()));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjhzbbak WHERE cpbh = ?", {P}), 1);
    // the copy keeps the document number the product's auxiliary materials are filed under
    QCOMPARE(d.history.savedHeader(TestEnv::scalar(d.db, "SELECT iid FROM g_cpbjhzbbak").toInt()).value("djh").toString(),
             QString("BJ0010000031"));
    QStringList saved = rows(d.db, DetailSelect.arg("g_cpbjmxbbakz"), {{":cpbh", P}}, DetailFields);
    QCOMPARE(saved.size(), 4);
    // empty texts and numbers of the working rows are stored as "" and 0
    QCOMPARE(saved[1],
             QString("|LJ-01|箱体|CL-0012|冷轧板 SPCC 2.0|4|3.2|0|21.76|0|0|0|0|0|0|0|0|0|%1|否|LJD-0001|0||0").arg(P));
    // Fields 16 and 17 of the total row: the empty unit price was stored as 0, the amount as it
    // was.
    QCOMPARE(saved[3].section('|', 16, 17), QString("0|723.82"));

    bool ok = false;
    QVariantMap h = d.history.savedHeader(TestEnv::scalar(d.db, "SELECT iid FROM g_cpbjhzbbak").toInt(), &ok);
    QVERIFY(ok);
    QCOMPARE(h.value("khmc").toString(), QString("华东机械厂"));
    QCOMPARE(h.value("bjrq").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    QCOMPARE(h.value("hjje").toDouble(), 1185.32);
    QCOMPARE(h.value("jgfdll").toDouble(), -5.0);
    QCOMPARE(h.value("swje").toDouble(), 0.0);
    // The minutes in zs of the total row become hours with one decimal: 310 / 60 = 5.17, stored as
    // 5.2.
    QCOMPARE(h.value("zgs").toDouble(), 5.2);   // 310 minutes
    QCOMPARE(h.value("llje").toDouble(), 55.36);
    QCOMPARE(h.value("glje").toDouble(), 31.82);
    QCOMPARE(h.value("clje").toDouble(), 95.44);
    QCOMPARE(h.value("tflje").toDouble(), 4.8);
    // The two bases are not in the values a caller passes for checking here; they are those the
    // setup put into Global.
    QCOMPARE(h.value("yclfbz").toString(), PartQuote::OutsidePrice);
    QCOMPARE(h.value("jgfbz").toString(), PartQuote::InsidePrice);
    QVERIFY(h.value("zt").isNull());

    // the second save replaces header and rows, with the bases then in force
    QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_cpbjmxb WHERE cpbh = ? AND ljbh = 'LJ-02'", {P}));
    QVERIFY(TestEnv::exec(d.db, "UPDATE g_cpbjmxb SET zs = 95 WHERE cpbh = ? AND ljbh = ?", {P, PartQuote::TotalRow}));
    Global->strcljgbz = PartQuote::InsidePrice;
    QVariantMap second = headerP();
    // The header's amount comes from the caller's map, while the hours are taken from the total
    // row changed above.
    second["hjje"] = 1520.75;
    QVERIFY(d.history.save(P, second));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjhzbbak WHERE cpbh = ?", {P}), 1);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxbbakz WHERE cpbh = ?", {P}), 3);
    // The lookup has no condition on the product and works because exactly one header is in the
    // table at this point.
    h = d.history.savedHeader(TestEnv::scalar(d.db, "SELECT iid FROM g_cpbjhzbbak").toInt());
    QCOMPARE(h.value("hjje").toDouble(), 1520.75);
    // 95 / 60 = 1.58, rounded to 1.6.
    QCOMPARE(h.value("zgs").toDouble(), 1.6);   // 95 minutes
    QCOMPARE(h.value("yclfbz").toString(), PartQuote::InsidePrice);

    // without a total row its amounts count as 0; a text too long for its column is refused by name
    QVERIFY(d.history.save("CP-2024-099", header("CP-2024-099", "轴承座", "华东机械厂", "", "", {2024, 5, 6})));
    h = d.history.savedHeader(TestEnv::scalar(d.db, "SELECT iid FROM g_cpbjhzbbak WHERE cpbh = 'CP-2024-099'").toInt());
    QCOMPARE(h.value("zgs").toDouble(), 0.0);
    QCOMPARE(h.value("llje").toDouble(), 0.0);
    QVariantMap tooLong = headerQ();
    tooLong["khmc"] = QString(101, QChar(0x6c5f));
    QVERIFY(!d.history.save(Q, tooLong));
    // The message uses the label 客户名称, not the column name khmc. The count below shows that a
    // refused save leaves no header behind.
    QVERIFY(d.history.lastError().contains("客户名称"));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjhzbbak WHERE cpbh = ?", {Q}), 0);
}

void TestPartQuoteHistory::loadReplacesOnlyThatProduct()
{
    HistoryDesk d;
    // A row of the same product in a table with a similar name. Loading must leave it alone, which
    // the last line of this test checks.
    QVERIFY(TestEnv::exec(d.db, "INSERT INTO g_cpbjmxb_bak (ljbh, cpbh, ljbz, jiid) VALUES ('LJ-01', ?, '是', 1)", {P}));
    const QStringList before = rows(d.db, DetailSelect.arg("g_cpbjmxb"), {{":cpbh", P}}, DetailFields);
    // The other product's rows before the load, to be found unchanged after it.
    const QStringList q = rows(d.db, DetailSelect.arg("g_cpbjmxb"), {{":cpbh", Q}}, DetailFields);
    QVERIFY(d.history.save(P, headerP()));
    // a roll-up meanwhile left other working rows
    QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_cpbjmxb WHERE cpbh = ? AND ljbz = '否'", {P}));
    // An amount that is in no saved row, so a working row that survived the load would show up in
    // the compare.
    QVERIFY(TestEnv::exec(d.db, "UPDATE g_cpbjmxb SET hjje = 999 WHERE cpbh = ?", {P}));
    QVERIFY2(d.history.load(P), qPrintable(d.history.lastError()));

    const QStringList after = rows(d.db, DetailSelect.arg("g_cpbjmxb"), {{":cpbh", P}}, DetailFields);
    // All fields of all rows must equal the saved copy, which also rules out rows merely added to
    // the old ones.
    QCOMPARE(after, rows(d.db, DetailSelect.arg("g_cpbjmxbbakz"), {{":cpbh", P}}, DetailFields));
    QCOMPARE(after.size(), before.size());
    // Only fields 1 to 12 and 17 to 20 are compared with the state before saving. Saving turns
    // empty values into "" and 0, so whole rows need not be equal to the originals.
    QCOMPARE(after[0].section('|', 1, 12), before[0].section('|', 1, 12));
    QCOMPARE(after[0].section('|', 17, 20), before[0].section('|', 17, 20));
    // the total row's empty unit price comes back as 0
    QCOMPARE(after[3].section('|', 16, 16), QString("0"));
    QCOMPARE(rows(d.db, DetailSelect.arg("g_cpbjmxb"), {{":cpbh", Q}}, DetailFields), q);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxb_bak"), 1);
}

void TestPartQuoteHistory::removeTakesHeaderAndRows()
{
    HistoryDesk d;
    QVERIFY(d.history.save(P, headerP()));
    QVERIFY(d.history.save(Q, headerQ()));
    // Read before the removal, because the last check asks for the header by this iid when the row
    // is gone.
    const int iid = TestEnv::scalar(d.db, "SELECT iid FROM g_cpbjhzbbak WHERE cpbh = ?", {P}).toInt();
    QVERIFY(d.history.remove(P, iid));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjhzbbak WHERE cpbh = ?", {P}), 0);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxbbakz WHERE cpbh = ?", {P}), 0);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjhzbbak WHERE cpbh = ?", {Q}), 1);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxbbakz WHERE cpbh = ?", {Q}), 2);
    // An iid without a header gives an empty map.
    QVERIFY(d.history.savedHeader(iid).isEmpty());
}

void TestPartQuoteHistory::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("khmc");
    QTest::addColumn<QString>("ddh");
    QTest::addColumn<QString>("bjdh");
    QTest::addColumn<QStringList>("found");
    // Earlier dates come first: P of 6 May stands before A1-0007 of 1 June.
    const QStringList all{Q, P, "A1-0007"};
    QTest::newRow("all, by date") << ""
                                  << ""
                                  << ""
                                  << "" << all;
    QTest::newRow("start of code") << "CP-2024"
                                   << ""
                                   << ""
                                   << "" << QStringList{Q, P};
    QTest::newRow("start of name") << "减速机"
                                   << ""
                                   << ""
                                   << "" << QStringList{Q, P};
    QTest::newRow("inside the name") << "箱体"
                                     << ""
                                     << ""
                                     << "" << QStringList{};
    QTest::newRow("code, any case") << "a1"
                                    << ""
                                    << ""
                                    << "" << QStringList{"A1-0007"};
    // The sign must be escaped in the pattern. As a wildcard it would find all three products.
    QTest::newRow("percent is literal") << "%"
                                        << ""
                                        << ""
                                        << "" << QStringList{};
    QTest::newRow("start of customer") << ""
                                       << "华东机"
                                       << ""
                                       << "" << QStringList{Q, P};
    QTest::newRow("inside the customer") << ""
                                         << "机械"
                                         << ""
                                         << "" << QStringList{};
    // The third product has order number DD-2024-017X, so a prefix match would return it as well.
    QTest::newRow("order number whole") << ""
                                        << ""
                                        << "DD-2024-017"
                                        << "" << QStringList{P};
    QTest::newRow("order number start") << ""
                                        << ""
                                        << "DD-2024"
                                        << "" << QStringList{};
    QTest::newRow("quotation number") << ""
                                      << ""
                                      << ""
                                      << "BJ-0032" << QStringList{Q};
    // All given conditions must hold together; CP and 华东 alone would leave P in the result too.
    QTest::newRow("all together") << "CP"
                                  << "华东"
                                  << "DD-2024-018"
                                  << "BJ-0032" << QStringList{Q};
}

void TestPartQuoteHistory::search()
{
    QFETCH(QString, text);
    QFETCH(QString, khmc);
    QFETCH(QString, ddh);
    QFETCH(QString, bjdh);
    QFETCH(QStringList, found);
    // The first data row saves the three quotations, and the later rows only read them.
    if (!m_searchDesk) {
        m_searchDesk = std::make_unique<HistoryDesk>();
        PartQuoteHistory &h = m_searchDesk->history;
        QVERIFY(h.save(P, headerP()));
        QVERIFY(h.save(Q, headerQ()));
        QVERIFY(h.save("A1-0007", header("A1-0007", "法兰盘", "苏州精密", "DD-2024-017X", "BJ-0040", {2024, 6, 1})));
    }
    HistoryDesk &d = *m_searchDesk;
    QVariantMap values;
    // The statement holds named placeholders and fills values with what belongs to them, so both
    // have to be passed on together.
    const QString sql = PartQuoteHistory::searchSql(d.db, {text, khmc, ddh, bjdh}, &values);
    QCOMPARE(rows(d.db, sql, values, {"cpbh"}), found);
}

void TestPartQuoteHistory::hoursSummary_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("cost");
    // the same process on two parts: two rows, side by side; an empty set-up time counts as 0
    QTest::newRow("outside") << PartQuote::OutsidePrice
                             << QStringList{"LJ-01|4|车削|8|120", "LJ-02|2|车削|2|50", "LJ-03|3|钻孔|0.51|18",
                                            "LJ-02|2|铣削|1|25"}
                             << 11.51 << 213.0;
    // The basis changes the cost but not the hours: 96 + 40 + 15 + 20 = 171, against 120 + 50 + 18
    // + 25 = 213 outside, both for 11.51 hours.
    QTest::newRow("in-house") << PartQuote::InsidePrice
                              << QStringList{"LJ-01|4|车削|8|96", "LJ-02|2|车削|2|40", "LJ-03|3|钻孔|0.51|15",
                                             "LJ-02|2|铣削|1|20"}
                              << 11.51 << 171.0;
}

void TestPartQuoteHistory::hoursSummary()
{
    QFETCH(QString, basis);
    QFETCH(QStringList, expected);
    QFETCH(double, hours);
    QFETCH(double, cost);
    HistoryDesk d;
    PartQuoteSummary s;
    QVERIFY2(d.history.hoursSummary(P, basis, &s), qPrintable(d.history.lastError()));
    QCOMPARE(s.rows, 4);
    QCOMPARE(s.first, hours);
    QCOMPARE(s.second, cost);
    QCOMPARE(s.outside, basis == PartQuote::OutsidePrice);
    // The returned SQL ends in its ORDER BY, so the appended iid becomes a last sort key and
    // settles ties such as the two 车削 rows.
    QCOMPARE(rows(d.db, s.sql + ", iid", s.values, {"ljbh", "ljsl", "gxmc", "hjgs", "hjje"}), expected);
    // The summary must leave no rows in this table.
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_hjgsb"), 0);

    // A product without hours is no error: the call succeeds and resets the row count in the
    // reused summary to 0.
    QVERIFY(d.history.hoursSummary("CP-2024-099", basis, &s));
    QCOMPARE(s.rows, 0);
}

void TestPartQuoteHistory::materialSummary_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<double>("amount");
    // a code missing from the price list: no name, price 0
    QTest::newRow("outside") << PartQuote::OutsidePrice
                             << QStringList{"CL-9999|||2.5|0|0", "CL-0020|45#圆钢 Φ30|Φ30|0.75|5.6|4.2",
                                            "CL-0012|冷轧板 SPCC 2.0|2.0*1250*2500|5|6.8|34"}
                             << 38.2;
    // Amount is weight times price: 0.75 * 5.1 = 3.825 and 5 * 6.2 = 31, and the unlisted code
    // adds 0, which makes 34.825.
    QTest::newRow("in-house") << PartQuote::InsidePrice
                              << QStringList{"CL-9999|||2.5|0|0", "CL-0020|45#圆钢 Φ30|Φ30|0.75|5.1|3.825",
                                             "CL-0012|冷轧板 SPCC 2.0|2.0*1250*2500|5|6.2|31"}
                              << 34.825;
}

void TestPartQuoteHistory::materialSummary()
{
    QFETCH(QString, basis);
    QFETCH(QStringList, expected);
    QFETCH(double, amount);
    HistoryDesk d;
    PartQuoteSummary s;
    QVERIFY2(d.history.materialSummary(P, basis, &s), qPrintable(d.history.lastError()));
    QCOMPARE(s.rows, 3);
    // Here first is the weight, 2.5 + 0.75 + 5 = 8.25, the same on either basis, and second is the
    // amount.
    QCOMPARE(s.first, 8.25);
    QCOMPARE(s.second, amount);
    QCOMPARE(rows(d.db, s.sql + ", iid", s.values, {"clbh", "clmc", "xhgg", "zzl", "dj", "je"}), expected);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_hjzlb"), 0);
}

void TestPartQuoteHistory::summariesOfTwoDesksStayApart()
{
    HistoryDesk d;
    // A second connection with the same settings. A clone starts closed and has to be opened by
    // itself.
    QSqlDatabase other = QSqlDatabase::cloneDatabase(d.db, "second_desk");
    QVERIFY(other.open());
    {
        // The inner block ends the life of this history before its connection is closed and
        // removed below.
        PartQuoteHistory second(other);
        PartQuoteSummary mine, theirs;
        QVERIFY(d.history.hoursSummary(P, PartQuote::OutsidePrice, &mine));
        // Both desks sum before either reads, so rows kept in a common place would be mixed or
        // overwritten by now.
        QVERIFY(second.hoursSummary(Q, PartQuote::OutsidePrice, &theirs));
        // each desk reads its own rows again after the other summed
        QCOMPARE(rows(d.db, mine.sql, mine.values, {"gxmc"}), (QStringList{"车削", "车削", "钻孔", "铣削"}));
        QCOMPARE(rows(other, theirs.sql, theirs.values, {"ljbh", "hjgs", "hjje"}), QStringList{"LJ-11|5|90"});
        QVERIFY(d.history.materialSummary(P, PartQuote::OutsidePrice, &mine));
        QVERIFY(second.materialSummary(Q, PartQuote::InsidePrice, &theirs));
        QCOMPARE(rows(d.db, mine.sql, mine.values, {"clbh"}).size(), 3);
        // At the inside price of 5.1 an amount of 20.4 means a weight of 4. The two desks also use
        // different bases here without disturbing each other.
        QCOMPARE(rows(other, theirs.sql, theirs.values, {"clbh", "je"}), QStringList{"CL-0020|20.4"});
    }
    other.close();
    // This handle must let go of the connection first, because Qt warns when a connection is
    // removed while still in use.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("second_desk");
}

// These tests need an event loop at most and no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestPartQuoteHistory)
#include "test_db_partquotehistory.moc"
