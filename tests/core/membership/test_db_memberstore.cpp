// The members' store: the searches of the member windows, the birthdays, and a member's
// delete with the records that are his.
#include "core/membership/memberqueries.h"
#include "core/membership/memberstore.h"
#include "core/data/session.h"
#include "core/reference/staffstore.h"
#include "tests/core/membership/statementrows.h"
#include "tests/membership/memberfixture.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Each test fills a database of its own, so the deletes, the dropped table and the added rows of
// one test do not reach another.
class TestDbMemberStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    void memberSearchesAndBirthdays()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        // Runs a statement and keeps the names in the order given, so the compares below check the
        // sorting as well as the matches.
        auto names = [&](const TListStatement &st) {
            QStringList out;
            for (const QStringList &r : StatementRows::rows(env.server(), st, {QStringLiteral("khxm")}))
                out << r.first();
            return out;
        };
        // name or mnemonic from the start; the card number only with the search button's statement
        QCOMPARE(names(MemberStore::search(env.server(), QString(), QString(), false)),
                 (QStringList{"王小明", "王芳", "张三丰", "李四"}));
        QCOMPARE(names(MemberStore::search(env.server(), QStringLiteral("W"), QString(), false)),
                 (QStringList{"王小明", "王芳"}));
        // The flag adds the card number to the search: 张三丰 comes in through card W003, while the
        // other two already matched by mnemonic.
        QCOMPARE(names(MemberStore::search(env.server(), QStringLiteral("W"), QString(), true)),
                 (QStringList{"王小明", "王芳", "张三丰"}));
        QCOMPARE(names(MemberStore::search(env.server(), QStringLiteral("K00"), QString(), true)),
                 (QStringList{"王小明", "王芳", "李四"}));
        // then telephone or mobile from the start
        QCOMPARE(names(MemberStore::search(env.server(), QStringLiteral("K00"), QStringLiteral("0571-8800"), true)),
                 (QStringList{"王小明", "王芳"}));
        QCOMPARE(names(MemberStore::search(env.server(), QString(), QStringLiteral("137"), true)), QStringList{"李四"});
        QCOMPARE(names(MemberStore::search(env.server(), QString(), QStringLiteral("88001234"), true)), QStringList());

        QCOMPARE(names(MemberStore::bornOn(QStringLiteral("08-10"))), (QStringList{"王小明", "王芳", "李四"}));
        // The day is compared as two-digit month and day, so a caller has to pad the month with a
        // zero.
        QCOMPARE(names(MemberStore::bornOn(QStringLiteral("8-10"))), QStringList());

        StaffStore staff(env.server());
        QCOMPARE(staff.names(), (QStringList{"张伟", "李娜", "李娜娜"}));
    }

    void deleteTakesTheMembersRecords()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        // a record left without a member number belongs to nobody and stays
        MemberFixture::consumption(env.server(), QStringLiteral(""), QStringLiteral("散客"), QString(),
                                   MemberFixture::at(env.server(), 5, 2), 1, 1, 0, MemberQueries::OwnPurchase, QString());
        QVERIFY(
            TestEnv::exec(env.server(), QStringLiteral("INSERT INTO jf_khzlb (djh, khxm) VALUES ('', '无号会员')")));
        // Reads one number from a statement, used for row counts and for looking up an iid.
        auto count = [&](const char *sql) { return TestEnv::scalar(env.server(), QString::fromUtf8(sql)).toInt(); };
        const int iid = count("SELECT iid FROM jf_khzlb WHERE djh = '20240000001'");
        MemberStore store(env.server());
        // The iid names the member's row, the number names the purchases and exchanges that go
        // with it.
        QVERIFY(store.remove(iid, QStringLiteral("20240000001")));
        QCOMPARE(count("SELECT count(*) FROM jf_khzlb WHERE djh = '20240000001'"), 0);
        QCOMPARE(count("SELECT count(*) FROM jf_xhgmb WHERE djh = '20240000001'"), 0);
        QCOMPARE(count("SELECT count(*) FROM jf_dhmxb WHERE djh = '20240000001'"), 0);
        // These six include the walk-in purchase added above. The exchanges below go from four to
        // two.
        QCOMPARE(count("SELECT count(*) FROM jf_xhgmb"), 6);
        QCOMPARE(count("SELECT count(*) FROM jf_dhmxb"), 2);

        // A member without a number loses only his own row. Deleting purchases by the empty number
        // would also take the walk-in's, which the last count guards.
        QVERIFY(store.remove(count("SELECT iid FROM jf_khzlb WHERE djh = ''"), QString()));
        // Four members from the fixture and one added, less the two removed.
        QCOMPARE(count("SELECT count(*) FROM jf_khzlb"), 3);
        QCOMPARE(count("SELECT count(*) FROM jf_xhgmb WHERE djh = ''"), 1);
    }

    void failedDeleteLeavesEverything()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        // the third statement fails: the first two are undone
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DROP TABLE jf_xhgmb")));
        MemberStore store(env.server());
        const int iid =
            TestEnv::scalar(env.server(), QStringLiteral("SELECT iid FROM jf_khzlb WHERE djh = '20240000002'")).toInt();
        QVERIFY(!store.remove(iid, QStringLiteral("20240000002")));
        QVERIFY(store.lastDbError().isError());
        // All four members and all four exchanges are still there, so the rows deleted before the
        // failing statement came back with the rollback.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_khzlb")).toInt(), 4);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_dhmxb")).toInt(), 4);
    }

    void djhIsUnique()
    {
        TestEnv env;
        MemberFixture::members(env.server());
        // This has to stand before the insert that logs the warning. QtTest also fails the test if
        // the announced message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("statement failed")));
        QVERIFY(!TestEnv::exec(env.server(),
                               QStringLiteral("INSERT INTO jf_khzlb (djh, khxm) VALUES ('20240000001', '重号')")));
    }
};

QTEST_MAIN(TestDbMemberStore)
#include "test_db_memberstore.moc"
