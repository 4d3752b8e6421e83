// The checks a chosen backup passes before it replaces anything (objects under SQLite's own
// names, identity counts, the room it needs, only its pages copied) and the restore journal's
// word on who runs a restore.
#include "backupkit.h"
#include "core/data/session.h"
#include "core/data/tdbhouse.h"
#include <QProcess>
#include <sys/stat.h>

using namespace BackupKit;

class TestDbRestoreChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    // Only SQLite's own statistics tables, by their names and exactly as SQLite makes them, are
    // no part of the layout; anything else our steps do not make is refused, whatever its name.
    void statisticsNamesPassNothing_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("trigger under a statistics name")
            << true << QStringList{"PRAGMA writable_schema = ON", "CREATE TRIGGER sqlite_stat_login AFTER UPDATE OF pd ON userk BEGIN DELETE FROM g_cpxxb; END"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("local trigger under a statistics name")
            << false
            << QStringList{"PRAGMA writable_schema = ON",
                           "CREATE TRIGGER sqlite_stat4_ai AFTER INSERT ON tb_khb2 BEGIN DELETE FROM g_clbjmxb; END"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("view under a statistics name")
            << false << QStringList{"PRAGMA writable_schema = ON", "CREATE VIEW sqlite_stat_v AS SELECT * FROM tb_khb2"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("index under a statistics name")
            << false << QStringList{"PRAGMA writable_schema = ON", "CREATE INDEX sqlite_stat1_khmc ON tb_khb2 (khmc)"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("statistics table of another shape")
            << false
            << QStringList{"DROP TABLE IF EXISTS sqlite_stat1", "PRAGMA writable_schema = ON",
                           "CREATE TABLE sqlite_stat1(tbl,idx,stat,note DEFAULT 'x')"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("a table numbered past the program's numbers")
            << false << QStringList{"UPDATE g_clbjmxb SET iid = 2147483647"}
            << QStringList{"g_clbjmxb", "2147483647", "超出了本程序能用的编号"};
    }

    void statisticsNamesPassNothing()
    {
        QFETCH(bool, server);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, named);
        refusesCrafted(server, statements, named);
    }

    // The statistics SQLite gathers travel with a backup and pass.
    void gatheredStatisticsPass()
    {
        TestEnv env;
        backUpFilled(env);
        for (const QString &name : backupNames())
            onFile(env.path("bak/") + name, {"ANALYZE"});
        QVERIFY(onFile(env.path("bak/darerir.mdb"), {"SELECT count(*) FROM sqlite_stat1"}).toInt() > 0);
        change(env);
        restoreAnsweringYes(env, env.path("bak/darerir.mdb"));
        QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT cbje FROM tb_khb2").toDouble(), 3120.75);
    }

    // A backup's identity counts (sqlite_sequence) agree with its tables once restored: one past
    // the numbers the program uses, or below the largest iid, is set to the largest iid and the
    // message says so; a count that deleted rows left above it is kept as it is.
    void identityCountsAgreeWithTheTables_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("seq");   // what the backup's count is set to
        QTest::addColumn<bool>("mended");
        QTest::newRow("products at the last number SQLite has") << true << "g_cpxxb"
                                                                << "9223372036854775807" << true;
        QTest::newRow("local lines past the program's numbers") << false << "g_clbjmxb"
                                                                << "2147483647" << true;
        QTest::newRow("local lines below the largest iid") << false << "g_clbjmxb"
                                                           << "0" << true;
        QTest::newRow("local lines counted as text") << false << "g_clbjmxb"
                                                     << "'17'" << true;
        QTest::newRow("local lines after deleted rows") << false << "g_clbjmxb"
                                                        << "48" << false;
    }

    void identityCountsAgreeWithTheTables()
    {
        QFETCH(bool, server);
        QFETCH(QString, table);
        QFETCH(QString, seq);
        QFETCH(bool, mended);
        if (server && !embedded())
            QSKIP("the server database is not a file of ours");
        TestEnv env;
        fill(env);
        QVERIFY(TestEnv::exec(env.server(), "INSERT INTO g_cpxxb (djh, cpbh, cpmc) VALUES (?, ?, ?)",
                              {QStringLiteral("CP20261217001"), QStringLiteral("P-3308"), QStringLiteral("法兰盘")}));
        QVERIFY(TestEnv::exec(env.local(), "INSERT INTO g_clbjmxb (djh, mc, sl, dj, je) VALUES (?, ?, ?, ?, ?)",
                              {QStringLiteral("CP20261217001"), QStringLiteral("车削"), 2.0, 7900.125, 15800.25}));
        {
            Window win;
            win.backupTo(env.path("bak"));
        }
        QSqlDatabase live = server ? env.server() : env.local();
        const qint64 largest = TestEnv::scalar(live, QStringLiteral("SELECT max(iid) FROM ") + table).toLongLong();
        const QString file = backupFile(env, server);
        onFile(file, {QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = '%2'").arg(seq, table)});
        QCOMPARE(
            onFile(file, {QStringLiteral("SELECT count(*) FROM sqlite_sequence WHERE name = '%1'").arg(table)}).toInt(), 1);
        change(env);
        restoreAnsweringYes(env, env.path("bak/darerir.mdb"));
        QCOMPARE(env.ui.texts().size(), 2);
        const QString text = env.ui.lastText();
        QVERIFY2(text.startsWith(Restored), qPrintable(text));
        if (mended) {
            for (const QString &n :
                 {QStringLiteral("已经修正"), table, QString::number(largest), QDir::toNativeSeparators(file)})
                QVERIFY2(text.contains(n), qPrintable(text));
            QCOMPARE(TestEnv::scalar(live, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(table))
                         .toLongLong(),
                     largest);
        } else {
            QCOMPARE(text, Restored);
            QCOMPARE(
                TestEnv::scalar(live, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(table)).toString(),
                seq);
        }
        // and the next row goes in after the largest one
        if (server)
            QVERIFY(TestEnv::exec(live, "INSERT INTO g_cpxxb (djh, cpbh, cpmc) VALUES (?, ?, ?)",
                                  {QStringLiteral("CP20261217002"), QStringLiteral("P-3309"), QStringLiteral("轴套")}));
        else
            QVERIFY(TestEnv::exec(live, "INSERT INTO g_clbjmxb (djh, mc, sl, dj, je) VALUES (?, ?, ?, ?, ?)",
                                  {QStringLiteral("CP20261217002"), QStringLiteral("铣削"), 1.0, 320.5, 320.5}));
        QVERIFY(TestEnv::scalar(live, QStringLiteral("SELECT max(iid) FROM ") + table).toLongLong() < 2147483647);
    }

    // A backup that is mostly room after its pages (a sparse file) costs only its pages: it is
    // read where it lies, and what the restore writes stays near its real size.
    void sparseBackupWritesOnlyItsPages()
    {
        TestEnv env;
        backUpFilled(env);
        const QString file = env.path("bak/darerir.mdb");
        const qint64 real = QFileInfo(file).size();
        const qint64 apparent = qint64(3) << 30;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(apparent));
        }
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        if (qint64(st.st_blocks) * 512 > apparent / 2)
            QSKIP("this file system keeps no holes");
        qint64 copies = real;   // every file the restore copies, on both sides
        if (embedded())
            copies += QFileInfo(env.path("bak/") + backupNames().last()).size();
        for (const DatabaseBackup::File &f : DatabaseBackup::files())
            copies += QFileInfo(f.live).size() + QFileInfo(f.live + QStringLiteral("-wal")).size();
        change(env);
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        const qint64 before = bytesWritten();
        {
            Window win;
            win.restoreFrom(file);
            QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
        }
        const qint64 written = bytesWritten() - before;
        QVERIFY2(written < 6 * copies + (16 << 20),
                 qPrintable(QStringLiteral("%1 bytes written for %2 of pages").arg(written).arg(copies)));
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT cbje FROM tb_khb2").toDouble(), 3120.75);
        QVERIFY(QFileInfo(AppPaths::localDatabaseFile()).size() < (64 << 20));
        QCOMPARE(QFileInfo(file).size(), apparent);   // the chosen file as it was
        QCOMPARE(leftovers(env.folder() + QStringLiteral("dat")), QStringList());
    }

    // A restore that would not fit on the disk beside the databases is refused before it writes,
    // with what it needs and what is free.
    void restoreThatDoesNotFitIsRefused()
    {
        TestEnv env;
        backUpFilled(env);
        change(env);
        const QStringList local = dump(env.local());
        const auto keep = DatabaseBackup::freeSpace;
        DatabaseBackup::freeSpace = [](const QString &) { return qint64(20 * 1024); };
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        const qint64 before = bytesWritten();
        {
            Window win;
            win.restoreFrom(env.path("bak/darerir.mdb"));
        }
        const qint64 written = bytesWritten() - before;
        DatabaseBackup::freeSpace = keep;
        const QString text = env.ui.lastText();
        QVERIFY2(text.startsWith(RestoreFailed), qPrintable(text));
        for (const QString &n : {QStringLiteral("需要"), QStringLiteral("只有 0.1 MB 可用"),
                                 QDir::toNativeSeparators(env.folder() + QStringLiteral("dat"))})
            QVERIFY2(text.contains(n), qPrintable(text));
        QVERIFY2(written < (64 << 10), qPrintable(QString::number(written)));
        QCOMPARE(dump(env.local()), local);
        QCOMPARE(leftovers(env.folder() + QStringLiteral("dat")), QStringList());
    }

    // What SQLite keeps beside a chosen backup is read as SQLite reads it, in place and never
    // written: a trigger carried in the write-ahead log is refused, and a rollback journal a
    // stopped writer left is played back in a copy, leaving the chosen files as they were.
    void logsBesideTheBackup_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::newRow("trigger in the write-ahead log") << true;
        QTest::newRow("rollback journal of a stopped writer") << false;
    }

    void logsBesideTheBackup()
    {
        QFETCH(bool, wal);
        TestEnv env;
        backUpFilled(env);
        copyBesideWriter(env, QStringLiteral("logs"), wal, [&](QSqlDatabase &db) {
            if (wal) {
                QVERIFY(TestEnv::exec(
                    db, "CREATE TRIGGER tb_khb2_ai AFTER INSERT ON tb_khb2 BEGIN DELETE FROM g_clbjmxb; END"));
                return;
            }
            TestEnv::scalar(db, "PRAGMA cache_size = 8");   // pages reach the file before the commit
            QVERIFY(TestEnv::exec(db, "BEGIN"));
            for (int i = 0; i < 200; ++i)
                QVERIFY(TestEnv::exec(db, "INSERT INTO tb_khb2 (djh, khmc, cbje) VALUES (?, ?, ?)",
                                      {QStringLiteral("CP20261218%1").arg(i, 3, 10, QLatin1Char('0')),
                                       QString(QStringLiteral("常州精工机械 ")).repeated(300), 15800.25}));
            QVERIFY(QFileInfo(env.path("bak/darerir.mdb-journal")).size() > 0);
        });
        if (!wal)
            QVERIFY(QFileInfo(env.path("logs/darerir.mdb-journal")).size() > 0);
        const QString chosen = env.path("logs/darerir.mdb");
        QFile before(chosen);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        change(env);
        const QStringList local = dump(env.local());
        restoreAnsweringYes(env, chosen);
        if (wal) {
            QVERIFY2(env.ui.lastText().startsWith(RestoreFailed), qPrintable(env.ui.lastText()));
            QCOMPARE(dump(env.local()), local);
        } else {
            QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
            QCOMPARE(TestEnv::scalar(env.local(), "SELECT count(*) FROM tb_khb2").toInt(), 1);
            QCOMPARE(TestEnv::scalar(env.local(), "SELECT cbje FROM tb_khb2").toDouble(), 3120.75);
            QVERIFY(QFileInfo(chosen + QStringLiteral("-journal")).size() > 0);
        }
        QFile after(chosen);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == bytes);
        QCOMPARE(leftovers(env.folder() + QStringLiteral("dat")), QStringList());
    }

    // The restore journal names the process that runs the restore as the system knows it (its
    // start and the boot): a number the system gave to another process since, or an entry that
    // cannot be read, is no restore of ours, and the start goes on.
    void journalOfAnotherProcessDoesNotHoldTheStart_data()
    {
        QTest::addColumn<QByteArray>("entry");   // %pid, %start and %boot of a live `sleep`
        QTest::addColumn<bool>("holds");
        QTest::newRow("the restorer still runs") << QByteArray("%pid %start %boot") << true;
        QTest::newRow("its number now another program's") << QByteArray("%pid %earlier %boot") << false;
        QTest::newRow("written before a reboot") << QByteArray("%pid %start 0e4f1c2a-5b7d-4c1e-9a3f-2d6b8e0c4f17") << false;
        QTest::newRow("process 1 in the old form") << QByteArray("1") << false;
        QTest::newRow("process 1 started at another time") << QByteArray("1 1 %boot") << false;
        QTest::newRow("unreadable") << QByteArray("\xe8\xbf\x9b\x01\x02 \xff") << false;
    }

    void journalOfAnotherProcessDoesNotHoldTheStart()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, holds);
        TestEnv env;
        fill(env);
        const QStringList server = dump(env.server());
        const QStringList local = dump(env.local());
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(sleeper.waitForStarted());
        const qint64 pid = sleeper.processId();
        const QByteArray start = startTicks(pid);
        QVERIFY(!start.isEmpty() && !bootId().isEmpty());
        entry.replace("%pid", QByteArray::number(pid))
            .replace("%start", start)
            .replace("%earlier", QByteArray::number(start.toLongLong() - 1))
            .replace("%boot", bootId());
        {
            QFile f(journal());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(entry);
        }
        env.data->closeLocal();
        env.data->disconnectServer();
        env.ui.clear();
        {
            auto m = LoginKit::shownMain();   // the next start
            if (holds) {
                QCOMPARE(env.ui.texts(),
                         QStringList{QStringLiteral("另一个程序（进程 %1）正在恢复数据，请等它完成后再启动。").arg(pid)});
                QVERIFY(QFile::exists(journal()));
            } else {
                QCOMPARE(env.ui.texts(),
                         QStringList{QStringLiteral("上次被中断的数据恢复的临时文件已不在，无法确认数据是否完整；"
                                                    "如有疑问，请重新恢复备份。")});
                QVERIFY(m->isVisible());
                QVERIFY(!QFile::exists(journal()));
                QVERIFY(env.openServer());
                QCOMPARE(dump(env.server()), server);
                QCOMPARE(dump(env.local()), local);
            }
        }
        sleeper.kill();
        sleeper.waitForFinished();
    }
};

QTEST_MAIN(TestDbRestoreChecks)
#include "test_db_restorechecks.moc"
