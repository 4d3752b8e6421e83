/*
 * Checks what opening the databases sets up and how connections fail and come back. Tests build a
 * TestEnv whose options decide whether the server connection and the local file exist beforehand,
 * then query through env.server() or env.local(). The same code runs on the embedded engine and on
 * PostgreSQL; tests about hosts and ports skip themselves unless wantsPostgres() holds.
 */
#include "core/passwordverifier.h"
#include "core/schema.h"
#include "core/sqldialect.h"
#include "core/tdbhouse.h"
#include "core/tglobal.h"
#include "testenv.h"
#include <QSqlQuery>
#include <QtTest>

class TestDbSchema : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void freshServerGetsSchemaAndAdministrator()
    {
        TestEnv env;
        QVERIFY(env.server().isOpen());
        QCOMPARE(SqlDialect::isPostgres(env.server()), TestEnv::wantsPostgres());
        for (const char *t : {"userk", "yhqxb", "fcd", "scd", "yhczrz", "x_fzb", "jf_qyb", "jf_qybcl",
                              "jf_qybgxmc", "jf_qybwgj", "g_wgjb", "g_gysb", "g_tsjgb", "schema_version"})
            QVERIFY2(SqlDialect::tableExists(env.server(), QLatin1String(t)), t);
        // An exact count, so that the same query after the second openServer() shows a doubled
        // administrator.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM userk")).toInt(), 1);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT userid FROM userk WHERE dm = 'admin'")).toString(),
                 QStringLiteral("001"));
        const QString pd = TestEnv::scalar(env.server(), QStringLiteral("SELECT pd FROM userk WHERE dm = 'admin'")).toString();
        QVERIFY(!PasswordVerifier::isLegacyPlain(pd));
        QVERIFY(PasswordVerifier::verify(pd, QStringLiteral("1")));
        // Without a password that must fail, a verify() that accepts everything would pass.
        QVERIFY(!PasswordVerifier::verify(pd, QStringLiteral("2")));

        // a second connection finds everything in place and adds nothing
        env.data->disconnectServer();
        // Disconnecting first makes this open run against a database that is already filled.
        QVERIFY(env.openServer());
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM userk")).toInt(), 1);
    }

    void categoryIdIsUnique()
    {
        TestEnv env;
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2) VALUES (1, 0, 'a')")));
        // Has to be registered before the statement that fails; QtTest also fails the test if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("statement failed")));
        // Only the caption differs from the first row, so the refusal comes from the repeated ID
        // 1.
        QVERIFY(!TestEnv::exec(env.server(), QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2) VALUES (1, 0, 'b')")));
    }

    void localFileHasStagingTables()
    {
        TestEnv env;
        QVERIFY(env.local().isOpen());
        for (const char *t : {"tb_khb2", "tb_mxb2", "g_cpdy", "g_cldy", "gy_khb", "gy_mxb", "g_clbjhzb", "g_clbjmxb"})
            QVERIFY2(SqlDialect::tableExists(env.local(), QLatin1String(t)), t);
        // the identity column numbers the working copy's lines
        QVERIFY(TestEnv::exec(env.local(), QStringLiteral("INSERT INTO g_clbjmxb (djh, mc) VALUES ('D1', 'x')")));
        QVERIFY(TestEnv::exec(env.local(), QStringLiteral("INSERT INTO g_clbjmxb (djh, mc) VALUES ('D1', 'y')")));
        // The difference is compared, not the numbers, so the first value does not matter: two
        // lines numbered n and n+1 give 1.
        QCOMPARE(TestEnv::scalar(env.local(), QStringLiteral("SELECT max(iid) - min(iid) FROM g_clbjmxb")).toInt(), 1);
    }

    void missingLocalFileDoesNotOpen()
    {
        TestEnv::Options o;
        // With both options off, openLocal() below is the first thing that could create the file.
        o.createLocalDb = false;
        o.openServer = false;
        TestEnv env(o);
        QString error;
        QVERIFY(!env.data->openLocal(&error));
        QVERIFY(!QFile::exists(env.path(QStringLiteral("dat/darerir.mdb"))));   // not created as a side effect
    }

    void reconnectToUnreachableHostStaysClosed()
    {
        if (!TestEnv::wantsPostgres())
            QSKIP("a host matters only to the PostgreSQL engine");
        TestEnv env;
        env.data->disconnectServer();
        // The top-level name .invalid is reserved and never resolves, so no real server can
        // answer.
        env.settings->server_name = QStringLiteral("no-such-host.invalid");
        env.data->Reconnect();
        QVERIFY(!env.data->serverConnected());
        // Reconnect() fails silently; a message box here would be recorded in env.ui.shown.
        QVERIFY(env.ui.shown.isEmpty());
        QSqlQuery q(env.server());
        QVERIFY(!q.exec(QStringLiteral("SELECT 1")));   // the caller's next statement fails
        // and Reconnect with the right host brings it back
        env.settings->server_name = qEnvironmentVariable("TEST_PG_HOST");
        env.data->Reconnect();
        QVERIFY(env.data->serverConnected());
    }

    void serverDataSourceNamesHostAndPort()
    {
        if (!TestEnv::wantsPostgres())
            QSKIP("PostgreSQL addressing");
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        env.settings->server_port = QStringLiteral("8829");
        // The call passes only the host, so the port must come from the settings: srv and 8829
        // give srv,8829.
        QCOMPARE(Tdbhouse::serverDataSource(QStringLiteral("srv")), QStringLiteral("srv,8829"));
    }
};

QTEST_MAIN(TestDbSchema)
#include "test_db_schema.moc"
