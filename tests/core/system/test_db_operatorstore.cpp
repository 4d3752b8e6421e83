// The operators' store: a password changed over an old plain one is stored hashed, and a
// failed write is told in our words with nothing half-done.
#include "core/system/operatorstore.h"
#include "core/data/passwordverifier.h"
#include "coreenv.h"
#include <QtTest>

namespace {
QString pdOf(const CoreEnv &env, const QString &code)
{
    return CoreEnv::scalar(env.server(), QStringLiteral("select pd from userk where dm=?"), {code}).toString();
}

int operators(const CoreEnv &env, const QString &code)
{
    return CoreEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM userk WHERE dm = ?"), {code}).toInt();
}
}

class TestDbOperatorStore : public QObject
{
    Q_OBJECT
private slots:
    // The tests need a running database engine, so this check stands before the other slots.
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void legacyPlainPasswordChangesToHash()
    {
        CoreEnv env;
        QVERIFY(CoreEnv::exec(
            env.server(),
            QStringLiteral("insert into userk (dm, loginuser, pd, userid) values ('op1', 'x', '4321', '002')")));
        OperatorStore s(env.server());
        // The row went in past the store with a plain pd, so the old password is compared with
        // plain text here, and only the new one is hashed.
        QCOMPARE(s.changePassword(QStringLiteral("op1"), QStringLiteral("4321"), QStringLiteral("8")),
                 OperatorStore::PasswordChange::Changed);
        const QString pd = pdOf(env, QStringLiteral("op1"));
        // The column is read back directly: it has left the plain form, and what it holds verifies
        // against the new password "8".
        QVERIFY(!PasswordVerifier::isLegacyPlain(pd));
        QVERIFY(PasswordVerifier::verify(pd, QStringLiteral("8")));
        // An unknown code gets the same answer as a wrong old password, so callers cannot tell the
        // two apart by the result.
        QCOMPARE(s.changePassword(QStringLiteral("nobody"), QStringLiteral("1"), QStringLiteral("2")),
                 OperatorStore::PasswordChange::WrongOldPassword);
    }

    void otherFailuresGiveAShortTextAndTheDetails()
    {
        CoreEnv env;
        OperatorStore store(env.server());
        QVERIFY(store.insert(QStringLiteral("qian"), QStringLiteral("钱工"), QStringLiteral("206"), QStringLiteral("1")));
        // With yhqxb gone the removal has to fail, while userk stays readable for the count below.
        QVERIFY(CoreEnv::exec(env.server(), QStringLiteral("DROP TABLE yhqxb")));
        QVERIFY(!store.remove(QStringLiteral("qian")));
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::Other);
        QCOMPARE(store.lastError(), QStringLiteral("数据库操作失败，这次操作没有完成。"));
        // lastError carries the short text for the operator, and the details stay apart in
        // lastDbError.
        QVERIFY(!store.lastDbError().details().isEmpty());
        QCOMPARE(operators(env, QStringLiteral("qian")), 1);   // nothing half-done
    }
};

QTEST_MAIN(TestDbOperatorStore)
#include "test_db_operatorstore.moc"
