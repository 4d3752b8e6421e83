// Start-up against faulty settings, connection files and database files: the program names
// the file and the cause and stops; it never goes on with other data than the file meant.
#include "core/data/apppaths.h"
#include "core/data/sqldialect.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "logintestkit.h"
#include "program/programmain.h"
#include "program/tformmain.h"
#include "testenv.h"
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

namespace {
const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// As octal modes, OwnerOnly is 0600 and Loose is 0644.
const QFileDevice::Permissions Loose = OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;

QByteArray readBytes(const QString &path)
{
    // Opened without text mode, so the carriage returns that withSetting() relies on stay in the
    // bytes.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A QVERIFY that fails in here returns from this helper only; the calling test runs on, already
// marked as failed.
void writeBytes(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = OwnerOnly)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // Permissions come last, after writing and closing, so a caller can ask for a read-only file
    // and still get its content written.
    QVERIFY(f.setPermissions(permissions));
}

QFileDevice::Permissions othersOf(const QString &path)
{
    // The mask drops the owner and user bits, so an empty result means that neither group nor
    // others can read or write. A 0644 file gives ReadGroup and ReadOther, a 0600 file gives
    // nothing.
    return QFile::permissions(path)
           & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

// The connection file's lines with one setting replaced (or added).
QByteArray withSetting(const QByteArray &conn, const QByteArray &key, const QByteArray &value)
{
    // Splitting at the line feed leaves the carriage return on each line, which is why replaced
    // lines end in one and the join restores the original line ends. For example, engine=sqlite
    // becomes engine=postgres with the rest of the file unchanged.
    QList<QByteArray> lines = conn.split('\n');
    bool replaced = false;
    for (QByteArray &l : lines)
        if (l.startsWith(key + '=')) {
            l = key + '=' + value + '\r';
            replaced = true;
        }
    // A setting that is not there goes in as the second line, so that it lands inside the section
    // whose header stands first.
    if (!replaced)
        lines.insert(1, key + '=' + value + '\r');
    return lines.join('\n');
}
}

// Tests of a refusal spoil one input, start the main window, read the recorded message from
// env.ui.shown and then look at the disk or database to see that nothing was made or changed. Most
// spoil it while the database concerned is closed, because the checks run on opening.
class TestDbStartup : public QObject
{
    Q_OBJECT

    QString serverFile(const TestEnv &env) const { return env.path(QStringLiteral("dat/wexogydb.db")); }

    // Nothing was created: no embedded server file, no table in the test's schema.
    void verifyNoDatabase(const TestEnv &env)
    {
        // Enough for the embedded engine. On PostgreSQL this file is not where data would go, so
        // the tables in the test's own schema are counted as well, over the separate
        // administrative connection.
        QVERIFY(!QFile::exists(serverFile(env)));
        if (TestEnv::wantsPostgres())
            QCOMPARE(
                TestEnv::scalar(TestEnv::pgAdmin(),
                                QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = ?"),
                                {env.pgSchema})
                    .toInt(),
                0);
    }

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void faultyConnectionFileStopsTheProgram_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("named");   // the setting the message names
        QTest::newRow("engine typo") << "engine"
                                     << "engine=postgres";
        // Only the ordinal marker that precedes a line number can be expected, since the message
        // must not quote the line itself.
        QTest::newRow("malformed line") << "malformed"
                                        << "第";
        QTest::newRow("unknown setting") << "unknown"
                                         << "enigne";
        QTest::newRow("other section") << "section"
                                       << "[connection]";
        // No single setting is at fault here, so the expected text is the cause: the file cannot
        // be read.
        QTest::newRow("unreadable") << "unreadable"
                                    << "无法读取";
        // PostgreSQL does not allow a hyphen in an unquoted name. The settings must refuse it on
        // loading, before a server is asked.
        QTest::newRow("schema the server cannot use") << "schema"
                                                      << "schema=shop-1";
        QTest::newRow("port") << "port"
                              << "port=88x9";
    }

    void faultyConnectionFileStopsTheProgram()
    {
        QFETCH(QString, fault);
        QFETCH(QString, named);
        TestEnv::Options o;
        // The server stays closed so that verifyNoDatabase() at the end can still expect no file
        // and no tables.
        o.openServer = false;
        TestEnv env(o);
        const QString connPath = env.settings->ConnectionPath;
        const QByteArray good = readBytes(connPath);
        if (fault == QLatin1String("unreadable")) {
            QVERIFY(QFile::remove(connPath));
            // A folder at the file's path cannot be opened as a file by any user, whereas removed
            // read permission would not stop a superuser.
            QVERIFY(QDir().mkdir(connPath));
        } else {
            // Each fault starts from the good bytes, so it is the only thing wrong. The unknown
            // setting first forces an engine line to exist and then misspells it, giving
            // enigne=sqlite.
            QByteArray bad = good;
            if (fault == QLatin1String("engine"))
                bad = withSetting(good, "engine", "postgres");
            else if (fault == QLatin1String("malformed"))
                bad = good + "server_password 4711-secret\r\n";   // the line must not be shown
            else if (fault == QLatin1String("unknown"))
                bad = withSetting(good, "engine", "sqlite").replace("engine=", "enigne=");
            else if (fault == QLatin1String("section"))
                bad = QByteArray(good).replace("[connection]", "[verbindung]");
            else if (fault == QLatin1String("schema"))
                bad = withSetting(good, "schema", "shop-1");
            else if (fault == QLatin1String("port"))
                bad = withSetting(good, "port", "88x9");
            writeBytes(connPath, bad);
        }
        // TestEnv loaded the settings before the file was spoilt, so they have to be read again.
        env.reloadSettings();
        QVERIFY(!env.settings->ConnectionProblem.isEmpty());

        // the main window shows the problem instead of opening anything, and closes
        auto m = std::make_unique<TFormmain>();
        m->show();
        // Closing may take some turns of the event loop; QTRY_VERIFY keeps processing events until
        // the window is gone or the time runs out.
        QTRY_VERIFY(!m->isVisible());
        // A timer still running would bring up the login after the window has closed.
        QVERIFY(!m->loginTimer()->isActive());
        QCOMPARE(env.ui.shown.size(), 1);
        const QString text = env.ui.shown.first().text;
        QVERIFY2(text.contains(QDir::toNativeSeparators(connPath)), qPrintable(text));
        QVERIFY2(text.contains(named), qPrintable(text));
        // The digits come from the malformed line, which looks like a password entry lacking its
        // equals sign.
        QVERIFY(!text.contains(QStringLiteral("4711")));
        if (TestEnv::wantsPostgres())
            QVERIFY(!text.contains(qEnvironmentVariable("TEST_PG_PASSWORD")));

        // and the data module refuses to open the server with it
        QVERIFY(!env.data->openServer(LoginKit::serverHost()));
        // The kind tells a refusal over the settings from a failed attempt to connect.
        QCOMPARE(env.data->lastOpenFailure().kind, Tdbhouse::OpenFailure::Kind::Settings);
        // Comes after the direct openServer() call, so it covers both that attempt and the main
        // window's.
        verifyNoDatabase(env);
    }

    void looseFilesAreTightened()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        const QString connPath = env.settings->ConnectionPath;
        QVERIFY(QFile::setPermissions(connPath, Loose));
        // Only the embedded engine has a database file of its own whose permissions can be
        // checked.
        if (!TestEnv::wantsPostgres()) {
            QVERIFY(env.openServer());   // a new installation: the file is made owner-only
            QCOMPARE(othersOf(serverFile(env)), QFileDevice::Permissions());
            env.data->disconnectServer();
            // Loosened again after the first open, so the next one has to tighten a file that
            // already exists and not just one it creates.
            QVERIFY(QFile::setPermissions(serverFile(env), Loose));
        }
        env.reloadSettings();
        // Loose permissions are corrected quietly and do not count as a problem that stops the
        // program.
        QCOMPARE(env.settings->ConnectionProblem, QString());
        QCOMPARE(othersOf(connPath), QFileDevice::Permissions());
        QVERIFY(env.openServer());
        if (!TestEnv::wantsPostgres()) {
            QCOMPARE(othersOf(serverFile(env)), QFileDevice::Permissions());
            // In write-ahead mode SQLite keeps recent changes in this side file, so it needs the
            // same protection. It need not exist at this point, hence the check.
            const QString wal = serverFile(env) + QStringLiteral("-wal");
            if (QFile::exists(wal))
                QCOMPARE(othersOf(wal), QFileDevice::Permissions());
        }
    }

    void schemaMissingOnTheServerIsNamed()
    {
        if (!TestEnv::wantsPostgres())
            QSKIP("a schema belongs to the server engine");
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        // Id128 leaves out braces and hyphens, so the name is well-formed and gets past the check
        // that refuses shop-1. The 12 random hex digits keep it from matching a real schema.
        const QString missing = QStringLiteral("qm_missing_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        writeBytes(env.settings->ConnectionPath,
                   withSetting(readBytes(env.settings->ConnectionPath), "schema", missing.toLatin1()));
        env.reloadSettings();
        QCOMPARE(env.settings->ConnectionProblem, QString());   // well-formed; only the server knows

        auto m = LoginKit::shownMain();
        // The login attempt is queued before Timer1Timer() is called, because the message is
        // checked as soon as that call returns.
        env.ui.dialogs << LoginKit::attempts({{"admin", "1"}});
        m->Timer1Timer();
        QCOMPARE(env.ui.shown.size(), 1);
        const QString text = env.ui.shown.first().text;
        QVERIFY2(text.contains(QDir::toNativeSeparators(env.settings->ConnectionPath)), qPrintable(text));
        // The message must quote the setting as it stands in the file, so the user can find it
        // there.
        QVERIFY2(text.contains(QStringLiteral("schema=") + missing), qPrintable(text));
        QVERIFY(!m->isVisible());
        // The program must not create the schema it misses, or a typing error would lead to a new,
        // empty database.
        QCOMPARE(TestEnv::scalar(
                     TestEnv::pgAdmin(),
                     QStringLiteral("SELECT count(*) FROM information_schema.schemata WHERE schema_name = ?"), {missing})
                     .toInt(),
                 0);
        verifyNoDatabase(env);
    }

    void unusableDatabaseFileIsNamed_data()
    {
        QTest::addColumn<QString>("fault");
        // A fragment of the expected message: damaged, 0 bytes, does not exist, or read-only.
        QTest::addColumn<QString>("cause");
        QTest::newRow("damaged") << "damaged"
                                 << "已损坏";
        QTest::newRow("empty") << "empty"
                               << "0 字节";
        QTest::newRow("folder missing") << "nofolder"
                                        << "不存在";
        QTest::newRow("folder read-only") << "readonly"
                                          << "只读";
    }

    void unusableDatabaseFileIsNamed()
    {
        if (TestEnv::wantsPostgres())
            QSKIP("the embedded database file only");
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        QString file = serverFile(env);
        QByteArray before;
        if (fault == QLatin1String("damaged")) {
            // The 15 characters and 4081 filler bytes make 4096 bytes. A real SQLite header has a
            // zero as its 16th byte; here it is 0x5a, so the file looks familiar but is refused.
            before = QByteArray("SQLite format 3") + QByteArray(4081, '\x5a');
            writeBytes(file, before);
        } else if (fault == QLatin1String("empty")) {
            // SQLite takes a file of zero bytes for a new database, so without a check of its own
            // the program would fill it and carry on without the user's data.
            writeBytes(file, QByteArray());
        } else if (fault == QLatin1String("nofolder")) {
            // The catalog is a path relative to dat, without the extension: gone/wexogydb means
            // dat/gone/wexogydb.db, in a folder that does not exist.
            writeBytes(env.settings->ConnectionPath,
                       withSetting(readBytes(env.settings->ConnectionPath), "catalog", "gone/wexogydb"));
            env.reloadSettings();
            file = env.path(QStringLiteral("dat/gone/wexogydb.db"));
        } else {
            // A superuser can write to the folder whatever its mode, so the fault could not be
            // produced.
            if (!TestEnv::permissionsBind())
                QSKIP("file permissions do not bind this user");
            QVERIFY(QDir().mkdir(env.path(QStringLiteral("ro"))));
            // Read and execute without write: the folder can be entered and listed, but no file
            // can be created in it.
            QVERIFY(QFile::setPermissions(env.path(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            writeBytes(env.settings->ConnectionPath,
                       withSetting(readBytes(env.settings->ConnectionPath), "catalog", "../ro/wexogydb"));
            env.reloadSettings();
            file = env.path(QStringLiteral("ro/wexogydb.db"));
        }

        auto m = LoginKit::shownMain();
        env.ui.dialogs << LoginKit::attempts({{"admin", "1"}});
        m->Timer1Timer();
        QVERIFY(!m->isVisible());
        QCOMPARE(env.ui.shown.size(), 1);
        const QString text = env.ui.shown.first().text;
        QVERIFY2(text.contains(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));
        // The general text about a wrong database connection would hide the cause, and the
        // engine's English wording in the next check would not help the user.
        QVERIFY(!text.contains(QStringLiteral("SQL数据库连接不对")));
        QVERIFY(!text.contains(QStringLiteral("not a database")));
        // nothing was rebuilt in its place
        if (fault == QLatin1String("empty"))
            QCOMPARE(QFileInfo(file).size(), 0);
        else if (fault == QLatin1String("damaged"))
            QCOMPARE(readBytes(file), before);
        else
            QVERIFY(!QFile::exists(file));
    }

    void damagedLocalFileIsNamedUnderTheDetails()
    {
        TestEnv::Options o;
        o.createLocalDb = false;
        o.openServer = false;
        TestEnv env(o);
        const QString local = AppPaths::localDatabaseFile();
        // 15 characters and 2033 filler bytes make a file of 2048 bytes. It exists, so what is
        // tested is unusable content, not a missing file.
        const QByteArray junk = QByteArray("Standard Jet DB") + QByteArray(2033, '\x01');
        writeBytes(local, junk);
        // Showing the window is enough here, with no login queued, because the local file is
        // opened before anyone logs in.
        auto m = std::make_unique<TFormmain>();
        m->show();
        QTRY_VERIFY(!m->isVisible());
        // The text itself stays short and fixed; the path and the cause are found in the details.
        QCOMPARE(env.ui.texts(), QStringList{"bddata error"});
        const QString details = env.ui.shown.first().details;
        QVERIFY2(details.contains(QDir::toNativeSeparators(local)), qPrintable(details));
        QVERIFY2(details.contains(QStringLiteral("已损坏")), qPrintable(details));
        QCOMPARE(readBytes(local), junk);
        verifyNoDatabase(env);
    }

    // A database a newer program made is refused with both versions named, and nothing is
    // written into it; an older one is brought up to date.
    void newerServerDatabaseIsRefused()
    {
        TestEnv env;
        // Stands for a change of structure that this program does not know. Code that adds missing
        // columns would bring dw back, which the last check would notice.
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("ALTER TABLE g_ycljgb RENAME COLUMN dw TO jldw")));
        QVERIFY(TestEnv::exec(env.server(),
                              QStringLiteral("UPDATE schema_version SET version = 2 WHERE area = 'materials'")));
        // An area without a version looks as if it still had to be set up. If it is missing
        // afterwards too, the versions were checked before anything was written.
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DELETE FROM schema_version WHERE area = 'report'")));
        // One line for each area, such as materials 2, kept for comparison after the refusal.
        const QStringList versions = TestEnv::column(env.server(),
                                                     QStringLiteral("SELECT area || ' ' || version AS v "
                                                                    "FROM schema_version ORDER BY area"),
                                                     {}, QStringLiteral("v"));
        // The check runs when the database is opened, so the login has to find it closed.
        env.data->disconnectServer();

        auto m = LoginKit::shownMain();
        env.ui.dialogs << LoginKit::attempts({{"admin", "1"}});
        m->Timer1Timer();
        QVERIFY(!m->isVisible());
        QCOMPARE(env.ui.shown.size(), 1);
        const QString text = env.ui.shown.first().text;
        for (const QString &named : {QStringLiteral("较新版本"), QStringLiteral("materials"),
                                     QStringLiteral("版本是 2"), QStringLiteral("认识到版本 1")})
            QVERIFY2(text.contains(named), qPrintable(text));
        QCOMPARE(env.data->lastOpenFailure().kind, Tdbhouse::OpenFailure::Kind::Newer);

        // untouched: the older area was not brought up, the renamed column not added back
        QVERIFY(!env.data->openServer(LoginKit::serverHost()));
        // Opened directly, past the check in openServer(), because the content must be read
        // although the program refuses the database.
        QSqlDatabase db = env.data->adoacccon();
        QVERIFY(db.open());
        QCOMPARE(TestEnv::column(db, QStringLiteral("SELECT area || ' ' || version AS v FROM schema_version ORDER BY area"),
                                 {}, QStringLiteral("v")),
                 versions);
        QVERIFY(TestEnv::exec(db, QStringLiteral("SELECT jldw FROM g_ycljgb")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("statement failed")));
        // Succeeding with jldw and failing with dw together show that the column is still renamed
        // and was not added a second time.
        QVERIFY(!TestEnv::exec(db, QStringLiteral("SELECT dw FROM g_ycljgb")));
    }

    void newerLocalFileIsRefused()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        QVERIFY(
            TestEnv::exec(env.local(), QStringLiteral("UPDATE schema_version SET version = 3 WHERE area = 'core'")));
        // The missing table acts as a marker: any set-up work on the refused file would create it
        // again.
        QVERIFY(TestEnv::exec(env.local(), QStringLiteral("DROP TABLE g_khb")));
        env.data->closeLocal();
        auto m = std::make_unique<TFormmain>();
        m->show();
        QTRY_VERIFY(!m->isVisible());
        QVERIFY(!m->loginTimer()->isActive());
        QCOMPARE(env.ui.shown.size(), 1);
        const QString text = env.ui.shown.first().text;
        for (const QString &named : {QDir::toNativeSeparators(AppPaths::localDatabaseFile()), QStringLiteral("core"),
                                     QStringLiteral("版本是 3"), QStringLiteral("认识到版本 2")})
            QVERIFY2(text.contains(named), qPrintable(text));
        QCOMPARE(env.data->lastLocalFailure().kind, Tdbhouse::OpenFailure::Kind::Newer);
        // Opened without openLocal(), which would refuse the file and leave nothing to inspect.
        QSqlDatabase db = env.data->bdado();
        QVERIFY(db.open());
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT version FROM schema_version WHERE area = 'core'")).toInt(), 3);
        QVERIFY(!SqlDialect::tableExists(db, QStringLiteral("g_khb")));
    }

    void olderLocalFileIsUpgraded()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        QVERIFY(
            TestEnv::exec(env.local(), QStringLiteral("UPDATE schema_version SET version = 1 WHERE area = 'core'")));
        // With the tables gone, just raising the version number from 1 to 2 would not pass; the
        // upgrade has to create them.
        QVERIFY(TestEnv::exec(env.local(), QStringLiteral("DROP TABLE g_khb")));
        QVERIFY(TestEnv::exec(env.local(), QStringLiteral("DROP TABLE g_mxb")));
        // The connection has not been closed here, unlike in the test of the newer file, and the
        // upgrade must take place all the same.
        QVERIFY(env.data->openLocal());
        QCOMPARE(
            TestEnv::scalar(env.local(), QStringLiteral("SELECT version FROM schema_version WHERE area = 'core'")).toInt(),
            2);
        QVERIFY(SqlDialect::tableExists(env.local(), QStringLiteral("g_khb")));
        QVERIFY(SqlDialect::tableExists(env.local(), QStringLiteral("g_mxb")));
    }

    void unwritableSettingsAreToldOnceAtExit_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("folder in the way") << "dir";
        QTest::newRow("program folder gone") << "gone";
        QTest::newRow("read-only file") << "readonly";
    }

    void unwritableSettingsAreToldOnceAtExit()
    {
        QFETCH(QString, fault);
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        QTemporaryDir other;
        QString ini = env.settings->IniPath;
        if (fault == QLatin1String("dir")) {
            // A folder under the file's name stops the settings from being written there, whatever
            // rights the user has.
            QVERIFY(QDir().mkdir(ini));
        } else if (fault == QLatin1String("gone")) {
            // The subfolder gone is never created, so the path has no folder to hold the file.
            ini = other.filePath(QStringLiteral("gone/qmanager.ini"));
        } else {
            if (!TestEnv::permissionsBind())
                QSKIP("file permissions do not bind this user");
            // Readable for its owner but not writable, so loading works and only saving fails.
            writeBytes(ini, "[Judge]\r\ns_gsmc=上海精工机械厂\r\n", QFileDevice::ReadOwner);
        }
        TGlobal settings(ini);
        settings.s_gsmc = QStringLiteral("苏州精密机械厂");
        SaveSettingsAtExit(settings);
        // The object no longer points at the file from here on; ini keeps the path for the checks
        // below.
        settings.IniPath.clear();
        QCOMPARE(env.ui.shown.size(), 1);
        const QString text = env.ui.shown.first().text;
        QVERIFY2(text.contains(QDir::toNativeSeparators(ini)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("没有保存")), qPrintable(text));

        // a settings file that could be written: nothing to tell
        env.ui.clear();
        TGlobal fine(env.path(QStringLiteral("fine.ini")));
        SaveSettingsAtExit(fine);
        fine.IniPath.clear();
        QVERIFY(env.ui.shown.isEmpty());
    }
};

QTEST_MAIN(TestDbStartup)
#include "test_db_startup.moc"
