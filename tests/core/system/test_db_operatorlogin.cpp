// Two desks on one operator's password: a login that rehashes an old stored form and an
// administrator who sets a new password at the same moment.
#include "core/system/operatorlogin.h"
#include "core/data/passwordverifier.h"
#include "coreenv.h"
#include "deskthread.h"
#include <QtTest>

namespace {
QString pdOf(QSqlDatabase db, const QString &code)
{
    return CoreEnv::scalar(db, QStringLiteral("select pd from userk where dm = ?"), {code}).toString();
}
}

class TestDbOperatorLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // An old plain password is rehashed at login. When another desk sets a new password
    // between the login's read and its rehash, the new password stays: the rehash never
    // writes the old one back.
    void passwordSetWhileALoginRehashes()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(CoreEnv::exec(
            db, QStringLiteral("insert into userk (dm, loginuser, pd, userid) values ('op1', '王芳', '4321', '002')")));
        const QString fresh = PasswordVerifier::hash(QStringLiteral("8642"));
        DeskThread login(db, [](QSqlDatabase own) {
            return OperatorLogin::check(own, QStringLiteral("op1"), QStringLiteral("4321")).outcome
                   == OperatorLogin::Outcome::Passed;
        });
        {
            Holder admin(db);
            QVERIFY(admin.write(QStringLiteral("update userk set pd = ? where dm = 'op1'"), {fresh}));
            QVERIFY(login.startAndWaitUntilBlocked());
            QVERIFY(admin.commit());
        }
        QVERIFY(login.wait(30000));
        QVERIFY(login.succeeded());
        QCOMPARE(pdOf(db, QStringLiteral("op1")), fresh);
        QVERIFY(PasswordVerifier::verify(pdOf(db, QStringLiteral("op1")), QStringLiteral("8642")));
    }
};

QTEST_MAIN(TestDbOperatorLogin)
#include "test_db_operatorlogin.moc"
