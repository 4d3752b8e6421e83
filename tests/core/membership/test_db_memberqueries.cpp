/*
 * Runs the statements built by MemberQueries against a freshly filled database and compares their
 * rows and sums with literal values. A query carries a list statement and a totals statement; the
 * list goes through the shared row reader, the totals through readTotals, both from the same
 * filter, so the two can be checked against each other. The filter holds a text, a first day, a
 * last day and a staff name, and an empty value leaves that condition out. The expected numbers
 * depend on the rows of MemberFixture, so a change there has to be carried through here.
 */
#include "core/membership/memberqueries.h"
#include "core/data/session.h"
#include "tests/core/membership/statementrows.h"
#include "tests/membership/memberfixture.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
using StatementRows::Rows;
using StatementRows::rows;

// The totals of a query in column order. A failed read is only logged, and the caller's compare
// then shows the difference.
QList<double> totals(QSqlDatabase db, const MemberQueries::Query &q)
{
    QList<double> v;
    DbError e;
    if (!MemberQueries::readTotals(db, q.totals, &v, &e))
        qWarning() << e.details();
    return v;
}

// Both days belong to the range.
const QDate May1(2024, 5, 1), May31(2024, 5, 31);
}

class TestDbMemberQueries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Session state outlives a single test, so it is reset before each one.
    void init() { Session::reset(); }

    // Per member over May: the rows at 00:00 of the first day and at 18:30 of the last are
    // in, those of 30 April 23:59 and 1 June 00:00 are not; sums exact to four decimals.
    void consumptionTotalsPerMember()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        const QStringList cols{"khxm", "khkh", "expr1001", "expr1002", "expr1003"};
        auto q = MemberQueries::consumptionTotals(env.server(), {QString(), May1, May31, QString()});
        QCOMPARE(rows(env.server(), q.list, cols), (Rows{{"张三丰", "W003", "3", "5", "2"},
                                                         {"李四", "K004", "10", "30", "20"},
                                                         {"王小明", "K001", "100.3", "15800.35", "15700.05"},
                                                         {"王芳", "K002", "12.5", "20", "7.5"}}));
        // Each total is the sum of its column over the four rows above: 3 + 10 + 100.3 + 12.5 =
        // 125.8, and in the same way 15855.35 and 15729.55.
        QCOMPARE(totals(env.server(), q), (QList<double>{125.8, 15855.35, 15729.55}));

        // card number or name from its start; a day range of one day
        q = MemberQueries::consumptionTotals(env.server(), {QStringLiteral("K00"), May31, May31, QString()});
        // The third column is the second minus the first, so it may go negative: 0.1 - 0.2 = -0.1.
        QCOMPARE(rows(env.server(), q.list, cols), (Rows{{"王小明", "K001", "0.2", "0.1", "-0.1"}}));
        q = MemberQueries::consumptionTotals(env.server(), {QStringLiteral("王"), May1, May31, QString()});
        QCOMPARE(rows(env.server(), q.list, cols).size(), 2);
        // This text stands inside 王小明 but not at its start, so it finds nobody.
        q = MemberQueries::consumptionTotals(env.server(), {QStringLiteral("小明"), May1, May31, QString()});
        QVERIFY(rows(env.server(), q.list, cols).isEmpty());
        // With no rows the sums come back as three zeros, not as an empty list.
        QCOMPARE(totals(env.server(), q), (QList<double>{0, 0, 0}));
        // The quotes must be taken as part of the searched text. If they ended the literal, the OR
        // would hold for every row and the list would not be empty.
        q = MemberQueries::consumptionTotals(env.server(), {QStringLiteral("x' OR '1'='1"), May1, May31, QString()});
        QVERIFY(rows(env.server(), q.list, cols).isEmpty());
    }

    void consumptionDetail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QStringList>("rows");   // name and date of each row, in order
        QTest::addColumn<QList<double>>("sums");
        // the gift row of 王芳 is counted by the totals window but never listed here
        QTest::newRow("May") << QString() << May1 << May31 << QString()
                             << QStringList{"张三丰 2024-05-10", "李四 2024-05-20", "王小明 2024-05-01", "王小明 2024-05-31"}
                             << QList<double>{113.3, 15835.35, 15722.05};
        // Against May this adds the rows of 30 April (50, 80, 30) and 1 June (1, 2, 1): 113.3 + 50
        // + 1 = 164.3.
        QTest::newRow("no dates: all") << QString() << QDate() << QDate() << QString()
                                       << QStringList{"张三丰 2024-06-01", "张三丰 2024-05-10", "李四 2024-05-20",
                                                      "王小明 2024-05-01", "王小明 2024-05-31", "王芳 2024-04-30"}
                                       << QList<double>{164.3, 15917.35, 15753.05};
        QTest::newRow("until the last day")
            << QString() << QDate() << May31 << QStringLiteral("李娜")
            << QStringList{"王小明 2024-05-01", "王小明 2024-05-31"} << QList<double>{100.3, 15800.35, 15700.05};
        QTest::newRow("staff exactly") << QString() << QDate() << QDate() << QStringLiteral("李娜娜")
                                       << QStringList{"张三丰 2024-05-10"} << QList<double>{3, 5, 2};
        // The staff name is compared whole here, while staffPerformance takes it as a prefix.
        QTest::newRow("staff prefix is no match")
            << QString() << QDate() << QDate() << QStringLiteral("李") << QStringList() << QList<double>{0, 0, 0};
        QTest::newRow("card from a date") << QStringLiteral("W") << QDate(2024, 6, 1) << QDate() << QString()
                                          << QStringList{"张三丰 2024-06-01"} << QList<double>{1, 2, 1};
    }

    void consumptionDetail()
    {
        QFETCH(QString, text);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, staff);
        // This local hides the rows() helper brought in above, which is why the call below is
        // written with its namespace.
        QFETCH(QStringList, rows);
        QFETCH(QList<double>, sums);
        TestEnv env;
        MemberFixture::all(env.server());
        const auto q = MemberQueries::consumptionDetail(env.server(), {text, from, to, staff});
        QStringList got;
        // The first ten characters of the date text are the day, so the time of day is left out of
        // the compare.
        for (const QStringList &r : StatementRows::rows(env.server(), q.list, {"khxm", "rq"}))
            got << r[0] + QLatin1Char(' ') + r[1].left(10);
        QCOMPARE(got, rows);
        QCOMPARE(totals(env.server(), q), sums);
    }

    void pointsExchanges()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        auto q = MemberQueries::pointsExchanges(env.server(), {QString(), May1, May31, QString()});
        // Exchanges have no totals statement, so readTotals must not be called for this query.
        QVERIFY(q.totals.sql.isEmpty());
        // in the order recorded; the exchange at 20:00 of the last day is in
        QCOMPARE(rows(env.server(), q.list, {"khxm", "jfs"}),
                 (Rows{{"王小明", "-300"}, {"王芳", "-150.5"}, {"李四", "-20"}}));
        // Without dates the exchange of -100 from outside May is listed too.
        q = MemberQueries::pointsExchanges(env.server(),
                                           {QStringLiteral("K001"), QDate(), QDate(), QStringLiteral("李娜")});
        QCOMPARE(rows(env.server(), q.list, {"khxm", "jfs"}), (Rows{{"王小明", "-300"}, {"王小明", "-100"}}));
    }

    void staffTotals()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        // every row with a staff name, one line per staff member; the row without one is left out
        auto q = MemberQueries::staffPerformance(env.server(), {});
        // The first two sums stand the other way round than in consumptionTotals: 李娜's May line
        // reads 15800.35 then 100.3, where the member's line reads 100.3 then 15800.35.
        const QStringList cols{"ygxm", "expr1001", "expr1002", "expr1003"};
        QCOMPARE(
            rows(env.server(), q.list, cols),
            (Rows{{"张伟", "100", "62.5", "37.5"}, {"李娜", "15802.35", "101.3", "15701.05"}, {"李娜娜", "5", "3", "2"}}));
        // The row without a staff name, 李四's with 10, 30 and 20, is missing from the sums as well
        // as from the list: 100 + 15802.35 + 5 = 15907.35.
        QCOMPARE(totals(env.server(), q), (QList<double>{15907.35, 166.8, 15740.55}));
        // the staff field matches from the start; May only
        q = MemberQueries::staffPerformance(env.server(), {QString(), May1, May31, QStringLiteral("李娜")});
        QCOMPARE(rows(env.server(), q.list, cols),
                 (Rows{{"李娜", "15800.35", "100.3", "15700.05"}, {"李娜娜", "5", "3", "2"}}));

        // points as a positive number; staff without exchanges in the range are not listed
        q = MemberQueries::staffPoints(env.server(), {QString(), May1, May31, QString()});
        QCOMPARE(rows(env.server(), q.list, {"ygxm", "expr1001"}),
                 (Rows{{"张伟", "150.5"}, {"李娜", "300"}, {"李娜娜", "20"}}));
        // One sum only, over the list above: 150.5 + 300 + 20 = 470.5.
        QCOMPARE(totals(env.server(), q), QList<double>{470.5});
        q = MemberQueries::staffPoints(env.server(), {QString(), QDate(2024, 4, 1), QDate(2024, 4, 30), QString()});
        QCOMPARE(rows(env.server(), q.list, {"ygxm", "expr1001"}), (Rows{{"李娜", "100"}}));
    }
};

QTEST_MAIN(TestDbMemberQueries)
#include "test_db_memberqueries.moc"
