/*
 * Checks what opening a database does to it: a fresh one gets its tables and one administrator, an
 * older one is upgraded with its rows intact, and an upgrade cut short is taken up again. Versions
 * are kept per area in schema_version, and connecting runs the steps still due. Tests therefore
 * imitate an old database by changing that table and dropping an index, then disconnect and open
 * again. Further tests cover the local working file and the addressing of a PostgreSQL server, the
 * latter skipped on SQLite.
 */
#include "core/data/passwordverifier.h"
#include "core/data/schema.h"
#include "core/data/sqldialect.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "testenv.h"
#include <QSqlQuery>
#include <QtTest>

// Each slot builds its own TestEnv, so none depends on rows or settings left by another, and their
// order does not matter.
class TestDbSchema : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void freshServerGetsSchemaAndAdministrator()
    {
        TestEnv env;
        QVERIFY(env.server().isOpen());
        // Without this check, a run meant for PostgreSQL could pass on SQLite unnoticed.
        QCOMPARE(SqlDialect::isPostgres(env.server()), TestEnv::wantsPostgres());
        for (const char *t : {"userk", "yhqxb", "fcd", "scd", "yhczrz", "x_fzb", "jf_qyb", "jf_qybcl", "jf_qybgxmc",
                              "jf_qybwgj", "g_wgjb", "g_gysb", "g_tsjgb", "schema_version"})
            QVERIFY2(SqlDialect::tableExists(env.server(), QLatin1String(t)), t);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM userk")).toInt(), 1);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT userid FROM userk WHERE dm = 'admin'")).toString(),
                 QStringLiteral("001"));
        const QString pd =
            TestEnv::scalar(env.server(), QStringLiteral("SELECT pd FROM userk WHERE dm = 'admin'")).toString();
        // The stored value must not be in the old plain form. The second verify call shows that a
        // wrong password is refused, which the first alone would not prove.
        QVERIFY(!PasswordVerifier::isLegacyPlain(pd));
        QVERIFY(PasswordVerifier::verify(pd, QStringLiteral("1")));
        QVERIFY(!PasswordVerifier::verify(pd, QStringLiteral("2")));

        // a second connection finds everything in place and adds nothing
        env.data->disconnectServer();
        QVERIFY(env.openServer());
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM userk")).toInt(), 1);
    }

    void categoryIdIsUnique()
    {
        TestEnv env;
        QVERIFY(
            TestEnv::exec(env.server(), QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2) VALUES (1, 0, 'a')")));
        // A pattern is used because the rest of the warning may differ with the engine's own
        // wording.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("statement failed")));
        QVERIFY(!TestEnv::exec(env.server(),
                               QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2) VALUES (1, 0, 'b')")));
    }

    // A database from before unique product codes, holding two codes twice: the upgrade keeps
    // every row as it was and goes without the index, and each connection names the codes;
    // once they differ, the next connection adds the index.
    void duplicateProductCodesAreReportedNotChanged()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        // The index has to go first, or the duplicate rows below could not be inserted. Setting
        // the version back to 1 makes the next connection run the later product steps again.
        QVERIFY(TestEnv::exec(db, QStringLiteral("DROP INDEX %1").arg(Schema::ProductCodeIndex)));
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE schema_version SET version = 1 WHERE area = 'products'")));
        const QString product =
            QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, khmc) VALUES (?, ?, ?, '华东机械厂')");
        // 00130001 is in the first and third rows and 00130002 in the second and fifth; 00130009
        // occurs once and must not be reported.
        const QList<QVariantList> rows{{"20240010000001", "00130001", "法兰"},
                                       {"20240010000002", "00130002", "模架"},
                                       {"20240010000003", "00130001", "法兰盘"},
                                       {"20240010000004", "00130009", "轴"},
                                       {"20240010000005", "00130002", "模架 B"}};
        for (const QVariantList &row : rows)
            QVERIFY(TestEnv::exec(db, product, row));
        const QString dump = QStringLiteral("SELECT djh, cpbh, cpmc FROM g_cpxxb ORDER BY djh");
        // Ordered by djh, so the lists taken before and after the upgrade can be compared position
        // by position.
        const QStringList before = TestEnv::column(db, dump, {}, QStringLiteral("cpbh"));

        env.data->disconnectServer();
        QVERIFY(env.openServer());
        // The handle is fetched again after each reconnect, since the old copy belongs to the
        // connection that was closed.
        db = env.server();
        // The version reaches 3 although the index could not be made. The index added at the later
        // connection therefore cannot depend on a version step still being due.
        QCOMPARE(Schema::version(db, QStringLiteral("products")), 3);
        QCOMPARE(TestEnv::column(db, dump, {}, QStringLiteral("cpbh")), before);
        QCOMPARE(TestEnv::column(db, dump, {}, QStringLiteral("cpmc")),
                 (QStringList{"法兰", "模架", "法兰盘", "轴", "模架 B"}));
        // Each code is listed once, in ascending order, however many rows hold it.
        QCOMPARE(Schema::duplicateProductCodes(db), (QStringList{"00130001", "00130002"}));
        const QString warning = env.data->openWarning();
        QVERIFY2(warning.contains(QStringLiteral("00130001、00130002")), qPrintable(warning));
        QVERIFY(!warning.contains(QStringLiteral("00130009")));

        // One row of each pair gets a new code, which leaves 00130001, 00130002, 00130003,
        // 00130004 and 00130009, all different.
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE g_cpxxb SET cpbh = ? WHERE djh = ?"),
                              {"00130003", "20240010000003"}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE g_cpxxb SET cpbh = ? WHERE djh = ?"),
                              {"00130004", "20240010000005"}));
        env.data->disconnectServer();
        QVERIFY(env.openServer());
        db = env.server();
        QVERIFY(env.data->openWarning().isEmpty());
        QVERIFY(Schema::duplicateProductCodes(db).isEmpty());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("statement failed")));
        // The djh is new and only the code 00130009 repeats, so the refusal shows that the unique
        // index is back. The count of 5 confirms that no row was added.
        QVERIFY(!TestEnv::exec(db, product, {"20240010000006", "00130009", "轴套"}));
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_cpxxb")).toInt(), 5);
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
        // Taking the difference shows that the two lines got consecutive numbers without assuming
        // where numbering starts.
        QCOMPARE(TestEnv::scalar(env.local(), QStringLiteral("SELECT max(iid) - min(iid) FROM g_clbjmxb")).toInt(), 1);
    }

    void missingLocalFileDoesNotOpen()
    {
        TestEnv::Options o;
        // Without the file there is nothing to open, and leaving the server closed keeps the test
        // to openLocal alone.
        o.createLocalDb = false;
        o.openServer = false;
        TestEnv env(o);
        QString error;
        QVERIFY(!env.data->openLocal(&error));
        // By default SQLite creates a missing file when opening it, so a false result alone would
        // not prove that the disk was left untouched.
        QVERIFY(!QFile::exists(env.path(QStringLiteral("dat/darerir.mdb"))));   // not created as a side effect
    }

    void reconnectToUnreachableHostStaysClosed()
    {
        if (!TestEnv::wantsPostgres())
            QSKIP("a host matters only to the PostgreSQL engine");
        TestEnv env;
        env.data->disconnectServer();
        // The .invalid domain is reserved and never resolves, so the connection fails on any
        // network.
        env.settings->server_name = QStringLiteral("no-such-host.invalid");
        env.data->Reconnect();
        QVERIFY(!env.data->serverConnected());
        QVERIFY(env.ui.shown.isEmpty());
        // After the failed Reconnect, server() still hands out a connection object, but statements
        // on it must fail and not reach the earlier server.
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
        // serverDataSource is called without an object and takes the port from the shared
        // settings, so the port must be set first. Host and port are joined by a comma.
        env.settings->server_port = QStringLiteral("8829");
        QCOMPARE(Tdbhouse::serverDataSource(QStringLiteral("srv")), QStringLiteral("srv,8829"));
    }

    // A batched step cut off half-way (its fourth batch fails, as a closed program would stop
    // it) keeps the batches it committed, records no version and leaves its statements undone;
    // the next ensure goes on from the first row not done and finishes the step. Meanwhile an
    // SQLite connection sorts in files with a bounded cache, and gets its own settings back.
    void interruptedBatchedStepGoesOnFromWhereItStopped()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        const bool pg = SqlDialect::isPostgres(db);
        const auto pragma = [&db](const char *name) {
            return TestEnv::scalar(db, QStringLiteral("PRAGMA %1").arg(QLatin1String(name))).toLongLong();
        };
        const qint64 tempStore = pg ? 0 : pragma("temp_store"), cacheSize = pg ? 0 : pragma("cache_size");
        int batchesLeft = 3;
        QList<qint64> startedAt;    // each run's first key
        QList<qint64> duringStep;   // SQLite: temp_store and cache_size as the step saw them
        Schema::Step table;
        table.ddl = {QStringLiteral("CREATE TABLE qm_probe (k INTEGER NOT NULL PRIMARY KEY, dj NUMERIC(19,2))")};
        // This step has both a batched part and a statement. The index is created only after the
        // batched part returns true, so an interruption leaves it undone.
        Schema::Step copy;
        copy.batched = [&](QSqlDatabase &d, DbError *error, const Schema::Progress &progress) {
            if (!pg)
                duringStep = {pragma("temp_store"), pragma("cache_size")};
            // The starting point comes from the committed rows themselves: 1 for an empty table,
            // 301 once three batches are in. This is what lets a second run continue without
            // repeating keys.
            qint64 next = TestEnv::scalar(d, QStringLiteral("SELECT coalesce(max(k), 0) + 1 FROM qm_probe")).toLongLong();
            startedAt << next;
            for (; next <= 1000; next += 100) {
                // With batchesLeft at 3, the test sees 3, 2 and 1 and lets those batches through;
                // the fourth sees 0 and stops before opening its transaction. That leaves exactly
                // 300 rows.
                if (batchesLeft-- == 0) {
                    *error = DbError(QSqlError(QStringLiteral("interrupted"), QString(), QSqlError::UnknownError));
                    return false;
                }
                // Each batch of 100 has its own transaction, so a later failure cannot undo the
                // batches already committed.
                if (!d.transaction())
                    return false;
                QSqlQuery q(d);
                q.prepare(QStringLiteral("INSERT INTO qm_probe (k, dj) VALUES (?, ?)"));
                for (qint64 k = next; k < next + 100; ++k) {
                    q.addBindValue(k);
                    q.addBindValue(15800.25 + double(k));
                    if (!q.exec())
                        return false;
                }
                if (!d.commit())
                    return false;
                // Reported only after the commit, with the last key written: the batch that starts
                // at 301 reports 400 of 1000.
                progress(QStringLiteral("正在复制单价"), next + 99, 1000);
            }
            return true;
        };
        copy.ddl = {QStringLiteral("CREATE INDEX qm_probe_dj ON qm_probe (dj)")};
        // The server's own areas are already up to date in this database, so the probe's steps are
        // the only ones due.
        std::vector<Schema::Area> areas = Schema::serverAreas({});
        areas.push_back({QStringLiteral("probe"), {table, copy}});
        // Each engine lists indexes in its own catalogue. On PostgreSQL the current schema is
        // named too, so an index of the same name elsewhere does not count.
        const QString index = pg ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'qm_probe_dj' "
                                                  "AND schemaname = current_schema()")
                                 : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'qm_probe_dj'");

        QString error;
        QVERIFY(!Schema::ensure(db, areas, &error));
        QVERIFY2(error.contains(QStringLiteral("interrupted")), qPrintable(error));
        // The table step is recorded as version 1 and the copy step is not, so one step is still
        // pending although 300 of its rows are stored.
        QCOMPARE(Schema::version(db, QStringLiteral("probe")), 1);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM qm_probe")).toInt(), 300);
        QCOMPARE(TestEnv::scalar(db, index).toInt(), 0);
        QCOMPARE(Schema::pendingSteps(db, areas), 1);

        // More than the seven batches still needed, so nothing interrupts the second run.
        batchesLeft = 1000;
        QList<qint64> told;
        QStringList what;
        // Texts and counts are kept side by side: the announcement of the step comes first with 0,
        // then the seven batches report 400 to 1000, then the closing calls follow. The total is
        // not recorded.
        const Schema::Progress hear = [&](const QString &w, qint64 done, qint64) {
            what << w;
            told << done;
        };
        QVERIFY2(Schema::ensure(db, areas, &error, nullptr, hear), qPrintable(error));
        QCOMPARE(startedAt, (QList<qint64>{1, 301}));
        // SQLite gathers the new index's statistics before it ends
        QCOMPARE(told,
                 (QList<qint64>{0, 400, 500, 600, 700, 800, 900, 1000, 0, 1} + (pg ? QList<qint64>{} : QList<qint64>{1})));
        QCOMPARE(what.last(), QStringLiteral("数据库升级完成"));
        QCOMPARE(what.first(), QStringLiteral("正在升级数据库：第 1 步，共 1 步"));
        QCOMPARE(what.at(1), QStringLiteral("正在复制单价"));
        QCOMPARE(Schema::version(db, QStringLiteral("probe")), 2);
        QCOMPARE(Schema::pendingSteps(db, areas), 0);
        // A thousand distinct keys in a thousand rows: no batch was skipped or written twice
        // across the two runs.
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(DISTINCT k) FROM qm_probe")).toInt(), 1000);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM qm_probe")).toInt(), 1000);
        QCOMPARE(TestEnv::scalar(db, index).toInt(), 1);
        if (!pg) {
            // In SQLite, temp_store 1 means temporary data goes to files, and a negative
            // cache_size is in KiB, so -8 * 1024 is a cache of 8 MiB.
            QCOMPARE(duringStep, (QList<qint64>{1, -8 * 1024}));
            // The settings belong to the connection, so left unrestored they would go on affecting
            // everything done on it after the upgrade.
            QCOMPARE(pragma("temp_store"), tempStore);
            QCOMPARE(pragma("cache_size"), cacheSize);
        }
    }
};

QTEST_MAIN(TestDbSchema)
#include "test_db_schema.moc"
