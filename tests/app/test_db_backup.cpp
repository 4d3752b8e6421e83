// Backup and restore of the databases, the automatic backup at exit and the folder dialogs.
#include "backupkit.h"
#include "app/tformqdlj2.h"
#include "app/tformxtbf.h"
#include "app/tqdljfm.h"
#include "core/data/apppaths.h"
#include "core/files/databasebackup.h"
#include "core/data/schema.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace BackupKit;

// Exercises the backup window and the backup at exit by driving the real windows and then reading
// the database files themselves. A typical test fills a fresh TestEnv, backs up to a folder,
// alters the live data, restores, and compares table contents taken before and after. Answers and
// dialog handlers are queued in env.ui before the click that needs them, and the messages shown
// are read back from there afterwards. With an embedded server the backup is a pair of files that
// must stay together; otherwise it is darerir.mdb alone, so many expectations branch on
// embedded(). Refused or interrupted operations are checked for unchanged data and for scratch
// files left in the dat folder.
class TestDbBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Qt Test calls this before each test function and before each data row, so no session state
    // carries over from one row to the next.
    void init() { Session::reset(); }

    // The round trip the other tests vary: take the contents, back up, alter the data, restore,
    // and compare with the contents taken first.
    void backupChangeRestoreGivesTheBackedUpData()
    {
        TestEnv env;
        fill(env);
        const QStringList server = content(env.server(), ServerTables);
        const QStringList local = content(env.local(), LocalTables);
        const QString folder = env.path("备份 2026");
        {
            // The window lives in its own scope so that it is gone before the data is altered and
            // a second one is opened for the restore.
            Window win;
            win.backupTo(folder);
            QCOMPARE(env.ui.texts(), QStringList{Done});
            QVERIFY(!win.w->isVisible());   // a finished backup closes the window
        }
        // The order matters in both comparisons below: darerir.mdb comes first and the server's
        // file last, which is why other tests reach the server file through backupNames().last().
        // QDir lists by name, so the catalogue's file name has to sort after darerir.mdb too.
        QStringList expected{QStringLiteral("darerir.mdb")};
        if (embedded())
            expected << env.settings->server_catalog + QStringLiteral(".db");
        QCOMPARE(backupNames(), expected);
        QCOMPARE(QDir(folder).entryList(QDir::Files), expected);   // single files, nothing else
        change(env);
        // Guards the test itself: if change() left the local tables as they were, the comparison
        // after the restore would pass without anything having been restored.
        QVERIFY(content(env.local(), LocalTables) != local);
        env.ui.clear();
        // Queued before the restore starts, because the question comes up in the middle of the
        // click and takes its answer from this list.
        env.ui.answers << QMessageBox::Yes;
        {
            Window win;
            win.restoreFrom(folder + QStringLiteral("/darerir.mdb"));
            QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
            QVERIFY(!win.w->isVisible());
        }
        // Both connections have to be usable again without the test reopening them, since the
        // statements below run on them directly.
        QVERIFY(env.local().isOpen());
        QVERIFY(env.server().isOpen());
        QCOMPARE(content(env.local(), LocalTables), local);
        // With a separate server the restore covers only the local file, so the price must still
        // be the 99.5 from after the backup and not the backed-up value.
        if (embedded())
            QCOMPARE(content(env.server(), ServerTables), server);
        else   // the server's own backup covers it; the window says so
            QCOMPARE(TestEnv::scalar(env.server(), "SELECT dj1 FROM g_jgdjb").toDouble(), 99.5);
        QCOMPARE(leftovers(env.folder() + QStringLiteral("dat")), QStringList());
        // and the data stays writable afterwards
        QVERIFY(TestEnv::exec(env.local(), "INSERT INTO tb_khb2 (djh) VALUES (?)", {QStringLiteral("CP20261217002")}));
        QVERIFY(TestEnv::exec(env.server(), "INSERT INTO x_fzb (bz, nr) VALUES (?, ?)",
                              {QStringLiteral("状态"), QStringLiteral("已完成")}));
    }

    // A copy holds what was committed, even while it sits in the write-ahead log, and nothing
    // of a write still under way on another connection.
    void backupIsOneConsistentState()
    {
        // Sets up both halves of the question at once: a committed row from fill(), and a second
        // connection holding an open write transaction while the backup runs.
        TestEnv env;
        fill(env);
        const QString other = QStringLiteral("qm_test_other_writer");
        {
            // The handle stays inside this block so that it is destroyed before removeDatabase()
            // below; Qt warns and leaves queries unusable if a connection is removed while a
            // handle to it exists.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
            db.setDatabaseName(AppPaths::localDatabaseFile());
            QVERIFY(db.open());
            // IMMEDIATE takes the write lock at once instead of at the first write. In write-ahead
            // mode readers may go on beside it, so the backup has to succeed without waiting for
            // this transaction.
            QVERIFY(TestEnv::exec(db, "BEGIN IMMEDIATE"));
            QVERIFY(TestEnv::exec(db, "INSERT INTO tb_khb2 (djh) VALUES (?)", {QStringLiteral("UNCOMMITTED")}));
            // A precondition: with an empty log, a backup that copied only the main file would
            // pass as well.
            QVERIFY(QFileInfo(AppPaths::localDatabaseFile() + QStringLiteral("-wal")).size() > 0);
            Window win;
            win.backupTo(env.path("bak"));
            QCOMPARE(env.ui.texts(), QStringList{Done});
            // Rolled back only after the backup is finished, so the transaction was open for the
            // whole copy.
            TestEnv::exec(db, "ROLLBACK");
            db.close();
        }
        QSqlDatabase::removeDatabase(other);
        // The copy must be complete as a single file; a log beside it would mean that part of the
        // data lives outside darerir.mdb.
        QVERIFY(!QFile::exists(env.path("bak/darerir.mdb-wal")));
        const QString copy = env.path("bak/darerir.mdb");
        // The committed cost of 3120.75 has to be there, and a count of 1 shows that the
        // UNCOMMITTED row is not.
        QCOMPARE(onFile(copy, {"SELECT cbje FROM tb_khb2 WHERE djh = 'CP20261217001'"}).toDouble(), 3120.75);
        QCOMPARE(onFile(copy, {"SELECT count(*) FROM tb_khb2"}).toInt(), 1);
    }

    void failedBackupKeepsTheEarlierOne()
    {
        TestEnv env;
        fill(env);
        const QString folder = env.path("bak");
        {
            Window win;
            win.backupTo(folder);
        }
        // Makes the live value differ from the one in the first backup, so that the checks at the
        // end can tell a kept copy (3120.75) from a replaced one (4500).
        QVERIFY(TestEnv::exec(env.local(), "UPDATE tb_khb2 SET cbje = ?", {4500.0}));
        // the last copy cannot be written: a folder stands where its scratch file goes
        const QString last = backupNames().last();
        // The scratch name ends in the process id. The backup runs inside this test process, so
        // its own id gives the name the backup is going to use. With two files it is the second
        // that fails, when the first may already have been copied.
        QVERIFY(QDir(folder).mkdir(last + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid())));
        env.ui.clear();
        Window win;
        win.backupTo(folder);
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY2(env.ui.lastText().startsWith(BackupFailed), qPrintable(env.ui.lastText()));
        QVERIFY(env.ui.lastText().contains(QDir::toNativeSeparators(folder)));   // names where
        // A failed backup leaves the window open, unlike a finished one, so the user can pick
        // another folder.
        QVERIFY(win.w && win.w->isVisible());
        // The earlier copy of darerir.mdb survives even where the file that failed was the other
        // one: the folder never ends up with a new local file beside an old server file.
        QCOMPARE(onFile(folder + QStringLiteral("/darerir.mdb"), {"SELECT cbje FROM tb_khb2"}).toDouble(), 3120.75);
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT cbje FROM tb_khb2").toDouble(), 4500.0);
    }

    void refusedRestoreLeavesTheDataIntact_data()
    {
        QTest::addColumn<QByteArray>("bytes");   // the chosen darerir.mdb; empty name: a database
        QTest::addColumn<QString>("table");      // a database file with this table only
        // The length is given because the text has a zero byte in it and would otherwise end
        // there. The 40 bytes are 16 of SQLite's file header, 23 of filler and the closing zero;
        // repeated 200 times they make 8000 bytes. The header is right and the rest is not, so
        // looking at the start of the file is not enough to refuse it.
        QTest::newRow("damaged") << QByteArray("SQLite format 3\0garbage garbage garbage", 40).repeated(200) << QString();
        QTest::newRow("not a database") << QByteArray("报价单 2026-12-17\r\n").repeated(300) << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
        // A sound SQLite file, so it opens and reads without error; only its tables show that it
        // is not a backup. The bytes column is unused in this row.
        QTest::newRow("someone else's database") << QByteArray() << QStringLiteral("invoices");
    }

    void refusedRestoreLeavesTheDataIntact()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, table);
        TestEnv env;
        fill(env);
        {
            Window win;
            win.backupTo(env.path("bak"));   // a good server file beside the bad local one
        }
        const QString file = env.path("bak/darerir.mdb");
        // The good copy goes first. Otherwise the branch that creates a table would add it to a
        // real backup instead of building a file that holds nothing else.
        QVERIFY(QFile::remove(file));
        if (table.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else {
            QVERIFY(onFile(file, {"CREATE TABLE " + table + " (no INTEGER, amount REAL)",
                                  "INSERT INTO " + table + " VALUES (17, 15800.25)"})
                        .toBool());
        }
        // Taken after the backup and just before the restore, so these lists are exactly what a
        // refusal has to leave behind.
        const QStringList server = content(env.server(), ServerTables);
        const QStringList local = content(env.local(), LocalTables);
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        Window win;
        win.restoreFrom(file);
        // The question comes before the file is found to be bad, so Yes has been answered and the
        // refusal must still leave everything alone.
        QCOMPARE(env.ui.shown.size(), 2);   // the question, then the failure
        QVERIFY2(env.ui.lastText().startsWith(RestoreFailed), qPrintable(env.ui.lastText()));
        QVERIFY(env.ui.lastText().contains(QDir::toNativeSeparators(file)));
        QVERIFY(win.w && win.w->isVisible());
        QCOMPARE(content(env.local(), LocalTables), local);
        // The server file in the backup folder was good, so this catches a restore that puts that
        // one in place before it finds the local one bad.
        QCOMPARE(content(env.server(), ServerTables), server);
        QCOMPARE(leftovers(env.folder() + QStringLiteral("dat")), QStringList());
    }

    void restoreWithoutTheServerFileBesideIsRefused()
    {
        if (!embedded())
            QSKIP("the server database is not a file of ours");
        TestEnv env;
        backUpFilled(env);
        // In embedded mode the last name is the server's file, so darerir.mdb is left alone in the
        // folder.
        QVERIFY(QFile::remove(env.path("bak/") + backupNames().last()));
        // The live data has to differ from the backup, or restoring just the local file would go
        // unnoticed in the comparison at the end.
        change(env);
        const QStringList local = content(env.local(), LocalTables);
        restoreAnsweringYes(env, env.path("bak/darerir.mdb"));
        QVERIFY2(env.ui.lastText().startsWith(RestoreFailed), qPrintable(env.ui.lastText()));
        QCOMPARE(content(env.local(), LocalTables), local);   // not half a restore
    }

    // A backup is ours only with a layout the program makes, at versions it knows; anything
    // else is refused before a byte of the data in use changes.
    void crafted_data()
    {
        // Each row takes a good backup and alters it with ordinary SQL, so the file stays a valid
        // database and only its layout or its recorded versions are off.
        QTest::addColumn<bool>("server");              // the server file beside, else darerir.mdb
        QTest::addColumn<QStringList>("statements");   // run on the backup file
        QTest::addColumn<QStringList>("named");        // what the message says
        // Such a trigger would come in with the restored file and go on deleting rows from g_cpxxb
        // at each later insert into g_clcbb.
        QTest::newRow("trigger on the cost lines")
            << true << QStringList{"CREATE TRIGGER g_clcbb_ai2 AFTER INSERT ON g_clcbb BEGIN DELETE FROM g_cpxxb; END"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("trigger in the local file")
            << false << QStringList{"CREATE TRIGGER tb_khb2_ai AFTER INSERT ON tb_khb2 BEGIN DELETE FROM g_clbjmxb; END"}
            << QStringList{"不是本程序的数据库备份"};
        // The table has the expected name but other columns, so comparing table names alone would
        // let it through.
        QTest::newRow("userk with other columns")
            << true
            << QStringList{"DROP TABLE userk", "CREATE TABLE userk (dm VARCHAR(30), yhm VARCHAR(30), kl VARCHAR(30))",
                           "INSERT INTO userk VALUES ('admin', '系统管理员', '1')"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("view of its own") << false << QStringList{"CREATE VIEW tb_all AS SELECT * FROM tb_khb2"}
                                         << QStringList{"不是本程序的数据库备份"};
        // An extra index changes no data, yet it is refused too: the layout has to match, not
        // merely contain what the program needs.
        QTest::newRow("index of its own")
            << true << QStringList{"CREATE INDEX userk_pd ON userk (pd)"} << QStringList{"不是本程序的数据库备份"};
        // The renamed column would fail the layout check as well. The expected text shows that the
        // version is what gets reported: the area, the 3 found in the file and the 2 this program
        // knows.
        QTest::newRow("newer local file") << false
                                          << QStringList{"ALTER TABLE tb_khb2 RENAME COLUMN cbje TO cbje_total",
                                                         "UPDATE schema_version SET version = 3 WHERE area = 'core'"}
                                          << QStringList{"较新版本", "core", "版本是 3", "认识到版本 2"};
        QTest::newRow("newer server file")
            << true
            << QStringList{"ALTER TABLE g_ycljgb RENAME COLUMN dw TO jldw",
                           "UPDATE schema_version SET version = 2 WHERE area = 'materials'"}
            << QStringList{"较新版本", "materials", "版本是 2", "认识到版本 1"};
        // An area this program has never heard of counts as known up to version 0, so version 1 is
        // already newer and the same message applies.
        QTest::newRow("area of a newer program")
            << true << QStringList{"INSERT INTO schema_version (area, version) VALUES ('warehouse', 1)"}
            << QStringList{"较新版本", "warehouse", "版本是 1", "认识到版本 0"};
    }

    void crafted()
    {
        QFETCH(bool, server);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, named);
        refusesCrafted(server, statements, named);
    }

    // A backup an older program wrote is restored and brought up to date.
    void olderBackupIsRestoredAndUpgraded()
    {
        TestEnv env;
        backUpFilled(env);
        // Turns the fresh backup into an old one by removing the two tables and setting core back
        // from version 2 to 1. The version rows have to change along with the tables, since a
        // current version with tables missing would not describe an older file.
        onFile(env.path("bak/darerir.mdb"),
               {"DROP TABLE g_khb", "DROP TABLE g_mxb", "UPDATE schema_version SET version = 1 WHERE area = 'core'",
                "DELETE FROM schema_version WHERE area = 'partprint'"});   // an older program had no such area
        change(env);
        restoreAnsweringYes(env, env.path("bak/darerir.mdb"));
        QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT cbje FROM tb_khb2").toDouble(), 3120.75);
        // Core is back at version 2, and the insert below works only if the upgrade has created
        // g_khb again.
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT version FROM schema_version WHERE area = 'core'").toInt(), 2);
        QVERIFY(TestEnv::exec(env.local(), "INSERT INTO g_khb (djh, hjje) VALUES (?, ?)",
                              {QStringLiteral("CP20261217001"), 15800.25}));
    }

    // An older server file whose upgrade takes more than a second (another desk holds the file
    // for 1.5 s once it is restored): its upgrade runs as the login's does, the window saying
    // which step runs and still repainting, and the restore completes.
    void olderBackupUpgradesShowingItsProgress()
    {
        // Needs the server database to be one of the restored files, because the upgrade being
        // watched is the one of that file.
        if (!embedded())
            QSKIP("the server's database is not in the backup");
        TestEnv env;
        backUpFilled(env);
        // Takes the quotations area one version back, from 2 to 1, and drops the index, so exactly
        // one step is pending. That is where the text \"step 1 of 1\" expected below comes from.
        onFile(backupFile(env, true),
               {"DROP INDEX g_clbjhzb_list", "UPDATE schema_version SET version = 1 WHERE area = 'quotations'"});
        change(env);
        const QString holderName = QStringLiteral("other_desk");
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        // The last entry of files() is the server's database, and live is its path in use, so this
        // connection competes for the very file the upgrade has to write.
        holder.setDatabaseName(DatabaseBackup::files().last().live);
        QElapsedTimer clock;
        // The hook gets the index of the file just put in place: 0 is the local one, 1 the
        // server's. Locking at 1 falls between the replacement and the upgrade. The clock starts
        // only if the lock was really taken, so clock.isValid() later proves that the upgrade had
        // something to wait for.
        DatabaseBackup::afterFileReplaced = [&](int replaced) {
            if (replaced == 1 && holder.open() && TestEnv::exec(holder, QStringLiteral("BEGIN IMMEDIATE")))
                clock.start();
        };
        LoginKit::UpgradeWindowWatch watch;
        // Runs on the watch's 50 ms timer, so the lock is let go only if this thread's events are
        // served while the upgrade waits. A restore that blocked the event loop would never see
        // the lock released from here.
        watch.tick = [&] {
            if (clock.isValid() && clock.elapsed() >= 1500 && holder.isOpen()) {
                TestEnv::exec(holder, QStringLiteral("ROLLBACK"));
                holder.close();
            }
        };
        watch.start();
        restoreAnsweringYes(env, env.path("bak/darerir.mdb"));
        // The hook is static and its lambda refers to locals of this test. It is cleared before
        // the first check, because a failing QCOMPARE returns at once and would leave it pointing
        // at variables that are gone.
        DatabaseBackup::afterFileReplaced = nullptr;
        watch.sample.stop();
        // Dropping the last handle comes first; removeDatabase() expects that none is left.
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(holderName);

        QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
        QVERIFY(clock.isValid());
        QVERIFY(watch.shown);
        QVERIFY2(watch.what.contains(QStringLiteral("正在升级数据库：第 1 步，共 1 步")),
                 qPrintable(watch.what.join(QLatin1Char('|'))));
        // With a sample every 50 ms, a wait of 1.5 s leaves room for about 30. Asking for 3 proves
        // that the timers ran without making the test depend on the speed of the machine.
        QVERIFY2(watch.repaints >= 3, qPrintable(QString::number(watch.repaints)));
        QVERIFY(clock.elapsed() >= 1500);
        // The progress window must not stay on screen once the restore has finished.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QLatin1String("upgradeProgress") || !w->isVisible());
        QCOMPARE(Schema::version(env.server(), QStringLiteral("quotations")), 2);
        QCOMPARE(TestEnv::scalar(env.server(), "SELECT dj1 FROM g_jgdjb").toDouble(), 15800.25);   // the backed-up row
        // Dropping an index that does not exist is an error in SQLite, so this statement succeeds
        // only if the upgrade has made it again.
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DROP INDEX g_clbjhzb_list")));         // it is back
    }

    // A chosen backup with a write-ahead log beside it is restored with the rows in the log.
    void restoreTakesTheLogBesideTheBackup()
    {
        TestEnv env;
        backUpFilled(env);
        // the row is in the log only
        copyBesideWriter(env, QStringLiteral("wal"), true, [](QSqlDatabase &db) {
            QVERIFY(TestEnv::exec(
                db, "INSERT INTO tb_khb2 (djh, cpbh, khmc, cbje) VALUES (?, ?, ?, ?)",
                {QStringLiteral("CP20261217009"), QStringLiteral("P-4410"), QStringLiteral("无锡永固"), 15800.25}));
        });
        // Checks that the log really came along with the copy; without it the test would restore
        // an ordinary single file.
        QVERIFY(QFileInfo(env.path("wal/darerir.mdb-wal")).size() > 0);
        change(env);
        restoreAnsweringYes(env, env.path("wal/darerir.mdb"));
        QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT cbje FROM tb_khb2 WHERE djh = 'CP20261217009'").toDouble(), 15800.25);
        // Two rows: CP20261217001 from the main file and CP20261217009 from the log. The count
        // also shows that what change() did to the live table is gone.
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT count(*) FROM tb_khb2").toInt(), 2);
        QCOMPARE(leftovers(env.folder() + QStringLiteral("dat")), QStringList());
    }

    // A restore killed after its first file: the next start finishes it (or, when its copy is
    // gone, puts the pair from before it back), and no scratch file stays.
    void killedRestoreIsFinishedAtTheNextStart_data()
    {
        QTest::addColumn<bool>("copyLost");   // the last file's restore copy gone before the start
        QTest::newRow("completed") << false;
        QTest::newRow("rolled back") << true;
    }

    void killedRestoreIsFinishedAtTheNextStart()
    {
        QFETCH(bool, copyLost);
        // Rolling back matters only when one of two files has been replaced; with a single file
        // there is no second copy to lose.
        if (copyLost && !embedded())
            QSKIP("one file only: nothing to mix");
        TestEnv env;
        backUpFilled(env);
        // Both states are dumped in full, before and after the change, because the two rows end
        // differently: the completed one at the backed-up state, the rolled back one at the
        // changed state.
        const QStringList backedUpServer = dump(env.server());
        const QStringList backedUpLocal = dump(env.local());
        change(env);
        const QStringList changedServer = dump(env.server());
        const QStringList changedLocal = dump(env.local());
        // a scratch file of a program that stopped long ago
        const QString dat = env.folder() + QStringLiteral("dat/");
        // Closed before the fork: an SQLite connection must not be carried into a child process,
        // and the restore there replaces these files.
        env.data->closeLocal();
        env.data->disconnectServer();
        const pid_t child = ::fork();
        // The child kills itself in the hook after the first file. SIGKILL cannot be caught, so no
        // destructor or cleanup runs, as in a real crash. If the hook is never reached, _exit(3)
        // ends the child without running the test program's exit handlers, and the check of the
        // status below fails.
        if (child == 0) {
            DatabaseBackup::afterFileReplaced = [](int replaced) {
                if (replaced == 0)
                    ::raise(SIGKILL);
            };
            DatabaseBackup::restore(env.path("bak/darerir.mdb"));
            ::_exit(3);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Only death by this signal counts. A normal exit with 3 would mean the restore ran to its
        // end and nothing was interrupted.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The journal and the scratch files are all the next start has to go by, so both must have
        // survived the kill.
        QVERIFY(QFile::exists(journal()));
        QVERIFY(!leftovers(dat).isEmpty());
        // The child has been waited for, so its process id belongs to no running program, and the
        // next start may take a file with this suffix for a leftover.
        const QString staleNew = dat + QStringLiteral("darerir.mdb.new-%1").arg(child);
        {
            QFile f(staleNew);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Scratch names carry the id of the process that made them, here the child's. Without the
        // last file's copy the restore cannot be completed, which leaves going back as the only
        // way to a matching pair.
        if (copyLost)
            QVERIFY(QFile::remove(DatabaseBackup::files().last().live + QStringLiteral(".restore-%1").arg(child)));
        else if (embedded()) {
            // the kill landed between the two files
            QVERIFY(env.openServer());
            QCOMPARE(dump(env.server()), changedServer);
            // Closed again so that the next start finds the files without a connection from this
            // test.
            env.data->disconnectServer();
        }

        env.ui.clear();
        // Showing the main window is enough to trigger the recovery; it is over, with its message
        // shown, before anyone logs in.
        auto m = LoginKit::shownMain();   // the next start
        QVERIFY(m->isVisible());
        QCOMPARE(env.ui.texts(),
                 QStringList{copyLost ? QStringLiteral("上次被中断的数据恢复没有完成，数据已退回恢复前的状态。")
                                      : QStringLiteral("上次被中断的数据恢复已经完成。")});
        QVERIFY(env.openServer());
        // Both files must come from the same side: completed gives the backed-up pair, rolled back
        // the changed pair. A mixture of the two is what this test is there to catch.
        QCOMPARE(dump(env.local()), copyLost ? changedLocal : backedUpLocal);
        if (embedded())
            QCOMPARE(dump(env.server()), copyLost ? changedServer : backedUpServer);
        else
            QCOMPARE(dump(env.server()), changedServer);
        QCOMPARE(leftovers(dat), QStringList());
        QVERIFY(!QFile::exists(journal()));

        // and a restore runs again afterwards
        restoreAnsweringYes(env, env.path("bak/darerir.mdb"));
        // The recovery leaves nothing behind that blocks or confuses a later restore from the same
        // backup.
        QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
        QCOMPARE(dump(env.local()), backedUpLocal);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("action");   // "backup" or "restore"
        QTest::addColumn<QString>("kind");     // the radio button
        QTest::addColumn<QString>("target");   // relative to the program folder
        QTest::addColumn<QStringList>("texts");
        // Targets are appended to the program folder, so \"dat\" here is the folder the databases
        // in use live in.
        QTest::newRow("backup into the data folder") << "backup"
                                                     << "RadioButton2"
                                                     << "dat" << QStringList{"备份路径不对，不能备份！"};
        // Neither the folder nor its parent exists. The test also checks that the refused backup
        // has not created \"no\" on the way.
        QTest::newRow("backup into a folder without parent") << "backup"
                                                             << "RadioButton2"
                                                             << "no/such" << QStringList{"路径不存在，不能备份！"};
        QTest::newRow("backup while restoring is chosen") << "backup"
                                                          << "rb3"
                                                          << "backup" << QStringList{"请您先选择备份路径！"};
        QTest::newRow("restore without a file") << "restore"
                                                << "rb3"
                                                << "" << QStringList{"请您先选择需恢复的源数据路径！"};
        QTest::newRow("restore while backing up is chosen")
            << "restore"
            << "RadioButton1"
            << "backup/darerir.mdb" << QStringList{"请您先选择需恢复的源数据路径！"};
        // In this row and the next the question comes first and the path is examined only after
        // Yes, so the expected texts begin with Ask. The rows before them are refused without any
        // question.
        QTest::newRow("restore of a missing file")
            << "restore"
            << "rb3"
            << "backup/nothing.mdb" << QStringList{Ask, "以前备份的路径或文件找不到,不能恢复！"};
        QTest::newRow("restore of the file in use")
            << "restore"
            << "rb3"
            << "dat/darerir.mdb" << QStringList{Ask, "以前备份的路径或文件不对，不能备份！"};
    }

    void refusals()
    {
        QFETCH(QString, action);
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(QStringList, texts);
        TestEnv env;
        fill(env);
        const QStringList local = content(env.local(), LocalTables);
        // Queued for every row, though only the rows whose texts begin with Ask use it.
        env.ui.answers << QMessageBox::Yes;
        Window win;
        if (action == QLatin1String("backup")) {
            win.check("RadioButton2");
            win.edit("Edit1")->setText(env.folder() + target);
            // The row's own button is checked last, after the path is filled in. \"backup while
            // restoring is chosen\" thus clicks with a usable path in the field but the wrong mode
            // selected.
            win.check(kind.toLatin1().constData());
            win.click("spb1");
        } else {
            win.check("rb3");
            // An empty target stays empty; with the folder put in front it would name the program
            // folder, and the row would test something else.
            win.edit("Edit2")->setText(target.isEmpty() ? QString() : env.folder() + target);
            win.check(kind.toLatin1().constData());
            win.click("spb2");
        }
        QCOMPARE(env.ui.texts(), texts);
        QVERIFY(win.w && win.w->isVisible());
        QCOMPARE(content(env.local(), LocalTables), local);
        QVERIFY(!QDir(env.folder() + QStringLiteral("no")).exists());
        QCOMPARE(QDir(env.folder() + QStringLiteral("backup")).entryList(QDir::Files), QStringList());
    }

    void answeringNoRestoresNothing()
    {
        TestEnv env;
        backUpFilled(env);
        change(env);
        const QStringList local = content(env.local(), LocalTables);
        env.ui.clear();
        env.ui.answers << QMessageBox::No;
        Window win;
        win.restoreFrom(env.path("bak/darerir.mdb"));
        // One message only: after No there is neither a success nor a failure text.
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Question);
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(content(env.local(), LocalTables), local);
    }

    void restoreIsOfferedToTheAdministratorOnly_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("offered");
        QTest::newRow("admin") << "admin" << true;
        // The code is compared without its surrounding blanks and without regard to case, but as a
        // whole: admin2 below is not the administrator.
        QTest::newRow("upper case with blanks") << " ADMIN " << true;
        QTest::newRow("another operator") << "0007" << false;
        QTest::newRow("longer code") << "admin2" << false;
    }

    void restoreIsOfferedToTheAdministratorOnly()
    {
        QFETCH(QString, code);
        QFETCH(bool, offered);
        TestEnv env;
        // Set before the window is made, because the window decides at that point what to offer.
        CurrentOperatorCode = code;
        Window win;
        // isVisibleTo() asks whether the control would show if its window did, so the result does
        // not depend on the window being on screen.
        for (const char *name : {"spb2", "rb3", "Edit2"})
            QCOMPARE(child<QWidget>(win.w, name)->isVisibleTo(win.w), offered);
        // These defaults hold for every operator: the standard folder is selected, and its path is
        // shown but cannot be edited.
        QVERIFY(child<QRadioButton>(win.w, "RadioButton1")->isChecked());
        QCOMPARE(win.edit("Edit1")->text(), QDir::toNativeSeparators(env.folder() + QStringLiteral("backup")));
        QVERIFY(!win.edit("Edit1")->isEnabled());
        QCOMPARE(child<QLabel>(win.w, "LabelServer")->isVisibleTo(win.w), !embedded());
        // With no default button, pressing Enter in a field cannot start a backup or a restore by
        // accident.
        for (QPushButton *b : win.w->findChildren<QPushButton *>())
            QVERIFY2(!b->autoDefault() && !b->isDefault(), qPrintable(b->objectName()));
    }

    void folderFieldTakesLettersAndDigits()
    {
        TestEnv env;
        Window win;
        win.check("RadioButton2");
        QLineEdit *e = win.edit("Edit1");
        e->clear();
        // Sent as key strokes because the filter works on typing; setText() puts whole paths with
        // slashes into the same field in other tests. The slash, the blank, the dot and the hyphen
        // are dropped, which leaves bak20261217a.
        QTest::keyClicks(e, "bak/2026 12.17-a");
        QCOMPARE(e->text(), QStringLiteral("bak20261217a"));
        // Backspace is neither a letter nor a digit, so it needs to get past the filter for the
        // field to be correctable.
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), QStringLiteral("bak20261217"));
    }

    void automaticBackupFolder()
    {
        TestEnv env;
        // With nothing stored, the field falls back to the backup folder under the program folder.
        env.settings->strautopath.clear();
        const QString chosen = env.path("自动备份");
        QVERIFY(QDir().mkdir(chosen));
        env.ui.dialogs << picking<TFormqdlj2>(chosen);
        {
            Window win;
            QCOMPARE(win.edit("Edit213")->text(), QDir::toNativeSeparators(env.folder() + QStringLiteral("backup")));
            win.click("BitBtn151");
            QCOMPARE(win.edit("Edit213")->text(), chosen);
            QCOMPARE(env.settings->strautopath, chosen);
            win.edit("Edit213")->clear();   // an emptied field keeps the stored folder
            win.w->close();
        }
        QVERIFY(env.ui.unexpected.isEmpty());
        // Reads the settings again from where they are stored, so the comparison shows that the
        // folder was saved and that the emptied field did not overwrite it.
        env.reloadSettings();
        QCOMPARE(env.settings->strautopath, chosen);
    }

    void backupFolderDialog()
    {
        TestEnv env;
        const QString other = env.path("U盘备份");
        QVERIFY(QDir().mkdir(other));
        // Used in this order, one for each click on BitBtn4: first an ordinary folder, then the
        // folder of the databases in use, which is refused.
        const QStringList picks{other, env.folder() + QStringLiteral("dat")};
        for (const QString &pick : picks)
            env.ui.dialogs << picking<Tqdljfm>(pick);
        Window win;
        win.check("RadioButton2");
        win.click("BitBtn4");
        QCOMPARE(win.edit("Edit1")->text(), other);
        QVERIFY(env.ui.shown.isEmpty());
        win.click("BitBtn4");
        QCOMPARE(env.ui.texts(), QStringList{"不是系统备份路径，错误的路径!"});
        // After the refusal the field holds neither the picked folder nor the earlier choice, but
        // \"data\" under the program folder.
        QCOMPARE(win.edit("Edit1")->text(), QDir::toNativeSeparators(env.folder() + QStringLiteral("data")));
        QCOMPARE(Tqdljfm::asChosen(QStringLiteral("/")), QStringLiteral("/"));
    }

    void newFolderInTheDialog()
    {
        TestEnv env;
        Tqdljfm dialog;
        dialog.setFolder(env.folder());
        env.ui.dialogs << [](QDialog *d) {
            auto *input = qobject_cast<QInputDialog *>(d);
            // Any other kind of dialog is rejected, so the test fails on the missing folder
            // instead of accepting something unexpected. Both returns are cast to int because a
            // lambda without a declared return type needs the same type in each.
            if (!input)
                return int(QDialog::Rejected);
            input->setTextValue(QStringLiteral("2026年备份"));
            return int(QDialog::Accepted);
        };
        child<QPushButton>(&dialog, "BitBtn1")->click();
        QVERIFY(QDir(env.path("2026年备份")).exists());
        // The new folder is not only created but also becomes the dialog's selection.
        QCOMPARE(dialog.folder(), env.path("2026年备份"));
    }

    // The backup at exit is skipped, with a line in the status bar, while the copy in the
    // folder still holds what the databases hold; after a change the next exit copies again,
    // page by page, the windows served between two steps.
    void exitBackupIsSkippedWhileTheCopyIsCurrent()
    {
        TestEnv env;
        fill(env);
        // a few megabytes, so the copy takes several steps
        for (int i = 0; i < 48; ++i)
            QVERIFY(TestEnv::exec(env.local(), "INSERT INTO g_clbjmxb (djh, mc, sl, dj, je) VALUES (?, ?, ?, ?, ?)",
                                  {QStringLiteral("CP20261217%1").arg(i, 3, 10, QLatin1Char('0')),
                                   QString(QStringLiteral("45#圆钢 Φ60 调质 ")).repeated(12000), 12.5, 6.85, 85.625}));
        const QString folder = env.path("auto");
        QVERIFY(QDir().mkdir(folder));
        const QString copy = folder + QStringLiteral("/darerir.mdb");
        bool served = false;   // the event loop ran while the copy was under way
        // One whole run of the program: log in, set the folder, close, and return what the status
        // bar says. An empty line means a copy was made, a text means it was skipped. The messages
        // are cleared after the login, so only those of the exit remain.
        auto session = [&]() {
            env.ui.dialogs << LoginKit::attempts({{QStringLiteral("admin"), QStringLiteral("1")}});
            auto m = LoginKit::shownMain();
            m->Timer1Timer();
            env.settings->strautopath = folder;
            env.ui.shown.clear();
            served = false;
            // Fires at the first chance the event loop gets. If close() is copying and serves
            // events, the progress window exists and served becomes true. If the copy is skipped,
            // the timer runs only in processEvents() below, finds no such window, and served stays
            // false.
            QTimer::singleShot(0, m.get(), [&served, w = m.get()] {
                served = w->findChild<QProgressDialog *>(QStringLiteral("backupProgress")) != nullptr;
            });
            m->close();
            const QString line = m->findChild<QStatusBar *>(QStringLiteral("sb1"))->currentMessage();
            QCoreApplication::processEvents();
            return line;
        };
        QCOMPARE(session(), QString());
        QVERIFY2(env.ui.shown.isEmpty(), qPrintable(env.ui.texts().join('\n')));
        QVERIFY(served);
        QCOMPARE(QDir(folder).entryList(QDir::Files), backupNames());
        const QDateTime made = QFileInfo(copy).lastModified();

        const QString line = session();
        QVERIFY2(line.contains(QStringLiteral("没有变化")) && line.contains(QDir::toNativeSeparators(folder)),
                 qPrintable(line));
        QVERIFY(!served);
        // The unchanged time shows that the file was not written again, not even with the same
        // contents.
        QCOMPARE(QFileInfo(copy).lastModified(), made);

        QVERIFY(TestEnv::exec(env.local(), "UPDATE tb_khb2 SET cbje = ?", {4500.0}));
        QCOMPARE(session(), QString());
        QVERIFY(served);
        // The new cost is in the copy, so the change to a single row was enough to make the
        // folder's copy out of date.
        QCOMPARE(onFile(copy, {"SELECT cbje FROM tb_khb2"}).toDouble(), 4500.0);
        // a copy changed in the folder is no longer trusted
        QVERIFY(session().contains(QStringLiteral("没有变化")));
        // Only the copy is altered here; the live databases are as they were at the last backup.
        // The fresh copy that follows is therefore due to the state of the file in the folder
        // alone.
        onFile(copy, {"DELETE FROM tb_khb2"});
        QCOMPARE(session(), QString());
        QCOMPARE(onFile(copy, {"SELECT cbje FROM tb_khb2"}).toDouble(), 4500.0);
    }

    void exitBacksUpIntoTheAutomaticFolder()
    {
        TestEnv env;
        fill(env);
        env.ui.dialogs << LoginKit::attempts({{QStringLiteral("admin"), QStringLiteral("1")}});
        auto m = LoginKit::shownMain();
        m->Timer1Timer();
        // Without a login the exit would be a different case, so the test stops here if the
        // attempt did not go through.
        QVERIFY(LoginSucceeded);
        const QString folder = env.path("auto");
        env.settings->strautopath = folder;
        // the windows hang on their menu items
        m->menuItem(QStringLiteral("s_sjbf"))->trigger();
        QVERIFY(TFormmain::instance<TFormxtbf>());
        // The backup window is left open with the folder in its field, so closing the main window
        // has to deal with both that window and the backup, without showing any message.
        TFormmain::instance<TFormxtbf>()->findChild<QLineEdit *>(QStringLiteral("Edit213"))->setText(folder);
        env.ui.clear();
        m->close();
        QVERIFY2(env.ui.shown.isEmpty(), qPrintable(env.ui.texts().join('\n')));
        QCOMPARE(QDir(folder).entryList(QDir::Files), backupNames());
        QVERIFY(QFile::exists(folder + QStringLiteral("/darerir.mdb")));
    }
};

QTEST_MAIN(TestDbBackup)
#include "test_db_backup.moc"
