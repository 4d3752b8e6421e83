// Backup and restore of the databases, the automatic backup at exit and the folder dialogs.
#include "logintestkit.h"
#include "app/tformqdlj2.h"
#include "app/tformxtbf.h"
#include "app/tqdljfm.h"
#include "core/data/apppaths.h"
#include "core/files/databasebackup.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include <QAction>
#include <QCoreApplication>
#include <QDir>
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
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString Done = QStringLiteral("数据备份完毕");
const QString BackupFailed = QStringLiteral("数据备份出错，请确定退出了所有应用程序！");
const QString Ask = QStringLiteral("您确定要恢复数据吗?数据如果被恢复,则原有的数据将被覆盖,且不可重新恢复!");
const QString Restored = QStringLiteral("数据已经恢复!");
const QString RestoreFailed = QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!");

struct Window {
    QPointer<TFormxtbf> w = new TFormxtbf;
    Window() { w->show(); }
    ~Window() { delete w; }
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(w, name); }
    void check(const char *radio) const { child<QRadioButton>(w, radio)->setChecked(true); }
    void click(const char *name) const { child<QPushButton>(w, name)->click(); }
    void backupTo(const QString &folder) const
    {
        check("RadioButton2");
        edit("Edit1")->setText(folder);
        click("spb1");
    }
    void restoreFrom(const QString &file) const
    {
        check("rb3");
        edit("Edit2")->setText(file);
        click("spb2");
    }
};

// Every row of the tables, in a stable order, as text: the content a copy must give back.
QStringList content(QSqlDatabase db, const QStringList &tables)
{
    QStringList out;
    for (const QString &t : tables) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM ") + t)) {
            out << t + QStringLiteral(": ") + q.lastError().text();
            continue;
        }
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.value(c).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        out << t + QStringLiteral(": ") + rows.join(QLatin1Char(';'));
    }
    return out;
}

const QStringList ServerTables = {"userk", "yhqxb", "g_jgdjb", "g_ycljgb", "jf_ygb", "x_fzb"};
const QStringList LocalTables = {"tb_khb2", "g_clbjmxb"};

// Runs the statements on the database file through a connection of its own; the first value of
// the last one's first row.
QVariant onFile(const QString &file, const QStringList &statements)
{
    const QString c = QStringLiteral("qm_test_file");
    QVariant last;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
        db.setDatabaseName(file);
        if (db.open())
            for (const QString &sql : statements)
                last = sql.startsWith(QLatin1String("SELECT")) ? TestEnv::scalar(db, sql)
                                                               : QVariant(TestEnv::exec(db, sql));
        db.close();
    }
    QSqlDatabase::removeDatabase(c);
    return last;
}

// A folder dialog of type D answered with `folder` and "确定&Y".
template <class D>
ScriptedResponder::DialogHandler picking(const QString &folder)
{
    return [folder](QDialog *d) {
        auto *dialog = qobject_cast<D *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->setFolder(folder);
        child<QPushButton>(d, "BitBtn2")->click();
        return d->result();
    };
}

bool embedded() { return !TestEnv::wantsPostgres(); }

// Rows on both databases that a backup must carry.
void fill(TestEnv &env)
{
    QVERIFY(TestEnv::exec(env.server(), "INSERT INTO g_jgdjb (gxmc, dj1, dj2, dw) VALUES (?, ?, ?, ?)",
                          {QStringLiteral("数控车削"), 15800.25, 16200.5, QStringLiteral("小时")}));
    QVERIFY(TestEnv::exec(env.server(), "INSERT INTO g_ycljgb (clbh, clmcgg, dj1, dw) VALUES (?, ?, ?, ?)",
                          {QStringLiteral("C00017"), QStringLiteral("45#圆钢 Φ60"), 6.85, QStringLiteral("公斤")}));
    QVERIFY(TestEnv::exec(env.server(), "INSERT INTO jf_ygb (ygxm, gz) VALUES (?, ?)",
                          {QStringLiteral("王建国"), QStringLiteral("车工")}));
    QVERIFY(TestEnv::exec(env.local(), "INSERT INTO tb_khb2 (djh, cpbh, khmc, cbje) VALUES (?, ?, ?, ?)",
                          {QStringLiteral("CP20261217001"), QStringLiteral("P-3308"), QStringLiteral("苏州恒达"), 3120.75}));
    QVERIFY(TestEnv::exec(env.local(), "INSERT INTO g_clbjmxb (djh, mc, sl, dj, je) VALUES (?, ?, ?, ?, ?)",
                          {QStringLiteral("CP20261217001"), QStringLiteral("45#圆钢"), 12.5, 6.85, 85.625}));
}

// Changes after a backup, on both databases.
void change(TestEnv &env)
{
    QVERIFY(TestEnv::exec(env.server(), "UPDATE g_jgdjb SET dj1 = ?", {99.5}));
    QVERIFY(TestEnv::exec(env.server(), "DELETE FROM jf_ygb"));
    QVERIFY(TestEnv::exec(env.server(), "INSERT INTO x_fzb (bz, nr) VALUES (?, ?)",
                          {QStringLiteral("状态"), QStringLiteral("已报价")}));
    QVERIFY(TestEnv::exec(env.local(), "DELETE FROM tb_khb2"));
    QVERIFY(TestEnv::exec(env.local(), "UPDATE g_clbjmxb SET je = ?", {1.0}));
}

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("\\.(new|old|restore|before)-")));
}

// Every table of the database, every row: what a refused restore must leave as it was.
QStringList dump(QSqlDatabase db)
{
    QStringList tables = SqlDialect::isPostgres(db)
                             ? TestEnv::column(db,
                                               QStringLiteral("SELECT table_name AS t FROM information_schema.tables "
                                                              "WHERE table_schema = current_schema()"),
                                               {}, QStringLiteral("t"))
                             : db.tables();
    tables.sort();
    return content(db, tables);
}

QString journal() { return AppPaths::localDatabaseFile() + QStringLiteral(".restore-journal"); }

// Copies `from` to `to` with the files SQLite keeps beside it.
bool copyDatabase(const QString &from, const QString &to)
{
    for (const char *suffix : {"", "-wal"})
        if (QFile::exists(from + QLatin1String(suffix))
            && !QFile::copy(from + QLatin1String(suffix), to + QLatin1String(suffix)))
            return false;
    return true;
}

QStringList backupNames()
{
    QStringList names;
    for (const DatabaseBackup::File &f : DatabaseBackup::files())
        names << f.name;
    return names;
}
}

class TestDbBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    void backupChangeRestoreGivesTheBackedUpData()
    {
        TestEnv env;
        fill(env);
        const QStringList server = content(env.server(), ServerTables);
        const QStringList local = content(env.local(), LocalTables);
        const QString folder = env.path("备份 2026");
        {
            Window win;
            win.backupTo(folder);
            QCOMPARE(env.ui.texts(), QStringList{Done});
            QVERIFY(!win.w->isVisible());   // a finished backup closes the window
        }
        QStringList expected{QStringLiteral("darerir.mdb")};
        if (embedded())
            expected << env.settings->server_catalog + QStringLiteral(".db");
        QCOMPARE(backupNames(), expected);
        QCOMPARE(QDir(folder).entryList(QDir::Files), expected);   // single files, nothing else
        change(env);
        QVERIFY(content(env.local(), LocalTables) != local);
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        {
            Window win;
            win.restoreFrom(folder + QStringLiteral("/darerir.mdb"));
            QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
            QVERIFY(!win.w->isVisible());
        }
        QVERIFY(env.local().isOpen());
        QVERIFY(env.server().isOpen());
        QCOMPARE(content(env.local(), LocalTables), local);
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
        TestEnv env;
        fill(env);
        const QString other = QStringLiteral("qm_test_other_writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
            db.setDatabaseName(AppPaths::localDatabaseFile());
            QVERIFY(db.open());
            QVERIFY(TestEnv::exec(db, "BEGIN IMMEDIATE"));
            QVERIFY(TestEnv::exec(db, "INSERT INTO tb_khb2 (djh) VALUES (?)", {QStringLiteral("UNCOMMITTED")}));
            QVERIFY(QFileInfo(AppPaths::localDatabaseFile() + QStringLiteral("-wal")).size() > 0);
            Window win;
            win.backupTo(env.path("bak"));
            QCOMPARE(env.ui.texts(), QStringList{Done});
            TestEnv::exec(db, "ROLLBACK");
            db.close();
        }
        QSqlDatabase::removeDatabase(other);
        QVERIFY(!QFile::exists(env.path("bak/darerir.mdb-wal")));
        const QString copy = env.path("bak/darerir.mdb");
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
        QVERIFY(TestEnv::exec(env.local(), "UPDATE tb_khb2 SET cbje = ?", {4500.0}));
        // the last copy cannot be written: a folder stands where its scratch file goes
        const QString last = backupNames().last();
        QVERIFY(QDir(folder).mkdir(last + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid())));
        env.ui.clear();
        Window win;
        win.backupTo(folder);
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY2(env.ui.lastText().startsWith(BackupFailed), qPrintable(env.ui.lastText()));
        QVERIFY(env.ui.lastText().contains(QDir::toNativeSeparators(folder)));   // names where
        QVERIFY(win.w && win.w->isVisible());
        QCOMPARE(onFile(folder + QStringLiteral("/darerir.mdb"), {"SELECT cbje FROM tb_khb2"}).toDouble(), 3120.75);
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT cbje FROM tb_khb2").toDouble(), 4500.0);
    }

    void refusedRestoreLeavesTheDataIntact_data()
    {
        QTest::addColumn<QByteArray>("bytes");   // the chosen darerir.mdb; empty name: a database
        QTest::addColumn<QString>("table");      // a database file with this table only
        QTest::newRow("damaged") << QByteArray("SQLite format 3\0garbage garbage garbage", 40).repeated(200) << QString();
        QTest::newRow("not a database") << QByteArray("报价单 2026-12-17\r\n").repeated(300) << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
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
        const QStringList server = content(env.server(), ServerTables);
        const QStringList local = content(env.local(), LocalTables);
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        Window win;
        win.restoreFrom(file);
        QCOMPARE(env.ui.shown.size(), 2);   // the question, then the failure
        QVERIFY2(env.ui.lastText().startsWith(RestoreFailed), qPrintable(env.ui.lastText()));
        QVERIFY(env.ui.lastText().contains(QDir::toNativeSeparators(file)));
        QVERIFY(win.w && win.w->isVisible());
        QCOMPARE(content(env.local(), LocalTables), local);
        QCOMPARE(content(env.server(), ServerTables), server);
        QCOMPARE(leftovers(env.folder() + QStringLiteral("dat")), QStringList());
    }

    void restoreWithoutTheServerFileBesideIsRefused()
    {
        if (!embedded())
            QSKIP("the server database is not a file of ours");
        TestEnv env;
        fill(env);
        {
            Window win;
            win.backupTo(env.path("bak"));
        }
        QVERIFY(QFile::remove(env.path("bak/") + backupNames().last()));
        change(env);
        const QStringList local = content(env.local(), LocalTables);
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        Window win;
        win.restoreFrom(env.path("bak/darerir.mdb"));
        QVERIFY2(env.ui.lastText().startsWith(RestoreFailed), qPrintable(env.ui.lastText()));
        QCOMPARE(content(env.local(), LocalTables), local);   // not half a restore
    }

    // A backup is ours only with a layout the program makes, at versions it knows; anything
    // else is refused before a byte of the data in use changes.
    void crafted_data()
    {
        QTest::addColumn<bool>("server");              // the server file beside, else darerir.mdb
        QTest::addColumn<QStringList>("statements");   // run on the backup file
        QTest::addColumn<QStringList>("named");        // what the message says
        QTest::newRow("trigger on the cost lines")
            << true << QStringList{"CREATE TRIGGER g_clcbb_ai2 AFTER INSERT ON g_clcbb BEGIN DELETE FROM g_cpxxb; END"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("trigger in the local file")
            << false << QStringList{"CREATE TRIGGER tb_khb2_ai AFTER INSERT ON tb_khb2 BEGIN DELETE FROM g_clbjmxb; END"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("userk with other columns")
            << true
            << QStringList{"DROP TABLE userk", "CREATE TABLE userk (dm VARCHAR(30), yhm VARCHAR(30), kl VARCHAR(30))",
                           "INSERT INTO userk VALUES ('admin', '系统管理员', '1')"}
            << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("view of its own") << false << QStringList{"CREATE VIEW tb_all AS SELECT * FROM tb_khb2"}
                                         << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("index of its own")
            << true << QStringList{"CREATE INDEX userk_pd ON userk (pd)"} << QStringList{"不是本程序的数据库备份"};
        QTest::newRow("newer local file") << false
                                          << QStringList{"ALTER TABLE tb_khb2 RENAME COLUMN cbje TO cbje_total",
                                                         "UPDATE schema_version SET version = 3 WHERE area = 'core'"}
                                          << QStringList{"较新版本", "core", "版本是 3", "认识到版本 2"};
        QTest::newRow("newer server file")
            << true
            << QStringList{"ALTER TABLE g_ycljgb RENAME COLUMN dw TO jldw",
                           "UPDATE schema_version SET version = 2 WHERE area = 'materials'"}
            << QStringList{"较新版本", "materials", "版本是 2", "认识到版本 1"};
        QTest::newRow("area of a newer program")
            << true << QStringList{"INSERT INTO schema_version (area, version) VALUES ('warehouse', 1)"}
            << QStringList{"较新版本", "warehouse", "版本是 1", "认识到版本 0"};
    }

    void crafted()
    {
        QFETCH(bool, server);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, named);
        if (server && !embedded())
            QSKIP("the server database is not a file of ours");
        TestEnv env;
        fill(env);
        {
            Window win;
            win.backupTo(env.path("bak"));
        }
        const QString file =
            env.path(QStringLiteral("bak/") + (server ? backupNames().last() : QStringLiteral("darerir.mdb")));
        onFile(file, statements);
        change(env);
        const QStringList serverRows = dump(env.server());
        const QStringList localRows = dump(env.local());
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        Window win;
        win.restoreFrom(env.path("bak/darerir.mdb"));
        QCOMPARE(env.ui.shown.size(), 2);
        const QString text = env.ui.lastText();
        QVERIFY2(text.startsWith(RestoreFailed), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(file)), qPrintable(text));
        for (const QString &n : named)
            QVERIFY2(text.contains(n), qPrintable(text));
        QCOMPARE(dump(env.server()), serverRows);
        QCOMPARE(dump(env.local()), localRows);
        QCOMPARE(leftovers(env.folder() + QStringLiteral("dat")), QStringList());
        QVERIFY(!QFile::exists(journal()));
    }

    // A backup an older program wrote is restored and brought up to date.
    void olderBackupIsRestoredAndUpgraded()
    {
        TestEnv env;
        fill(env);
        {
            Window win;
            win.backupTo(env.path("bak"));
        }
        onFile(env.path("bak/darerir.mdb"),
               {"DROP TABLE g_khb", "DROP TABLE g_mxb", "UPDATE schema_version SET version = 1 WHERE area = 'core'",
                "DELETE FROM schema_version WHERE area = 'partprint'"});   // an older program had no such area
        change(env);
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        {
            Window win;
            win.restoreFrom(env.path("bak/darerir.mdb"));
            QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
        }
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT cbje FROM tb_khb2").toDouble(), 3120.75);
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT version FROM schema_version WHERE area = 'core'").toInt(), 2);
        QVERIFY(TestEnv::exec(env.local(), "INSERT INTO g_khb (djh, hjje) VALUES (?, ?)",
                              {QStringLiteral("CP20261217001"), 15800.25}));
    }

    // A chosen backup with a write-ahead log beside it is restored with the rows in the log.
    void restoreTakesTheLogBesideTheBackup()
    {
        TestEnv env;
        fill(env);
        {
            Window win;
            win.backupTo(env.path("bak"));
        }
        QVERIFY(QDir().mkdir(env.path("wal")));
        const QString c = QStringLiteral("qm_test_wal_writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
            db.setDatabaseName(env.path("bak/darerir.mdb"));
            QVERIFY(db.open());
            QCOMPARE(TestEnv::scalar(db, "PRAGMA journal_mode = WAL").toString(), QStringLiteral("wal"));
            TestEnv::scalar(db, "PRAGMA wal_autocheckpoint = 0");
            QVERIFY(TestEnv::exec(
                db, "INSERT INTO tb_khb2 (djh, cpbh, khmc, cbje) VALUES (?, ?, ?, ?)",
                {QStringLiteral("CP20261217009"), QStringLiteral("P-4410"), QStringLiteral("无锡永固"), 15800.25}));
            // taken while the writer still has it open: the row is in the log only
            for (const QString &name : backupNames())
                QVERIFY(copyDatabase(env.path("bak/") + name, env.path("wal/") + name));
            db.close();
        }
        QSqlDatabase::removeDatabase(c);
        QVERIFY(QFileInfo(env.path("wal/darerir.mdb-wal")).size() > 0);
        change(env);
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        {
            Window win;
            win.restoreFrom(env.path("wal/darerir.mdb"));
            QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
        }
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT cbje FROM tb_khb2 WHERE djh = 'CP20261217009'").toDouble(), 15800.25);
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
        if (copyLost && !embedded())
            QSKIP("one file only: nothing to mix");
        TestEnv env;
        fill(env);
        {
            Window win;
            win.backupTo(env.path("bak"));
        }
        const QStringList backedUpServer = dump(env.server());
        const QStringList backedUpLocal = dump(env.local());
        change(env);
        const QStringList changedServer = dump(env.server());
        const QStringList changedLocal = dump(env.local());
        // a scratch file of a program that stopped long ago
        const QString dat = env.folder() + QStringLiteral("dat/");
        env.data->closeLocal();
        env.data->disconnectServer();
        const pid_t child = ::fork();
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
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QVERIFY(QFile::exists(journal()));
        QVERIFY(!leftovers(dat).isEmpty());
        const QString staleNew = dat + QStringLiteral("darerir.mdb.new-%1").arg(child);
        {
            QFile f(staleNew);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (copyLost)
            QVERIFY(QFile::remove(DatabaseBackup::files().last().live + QStringLiteral(".restore-%1").arg(child)));
        else if (embedded()) {
            // the kill landed between the two files
            QVERIFY(env.openServer());
            QCOMPARE(dump(env.server()), changedServer);
            env.data->disconnectServer();
        }

        env.ui.clear();
        auto m = LoginKit::shownMain();   // the next start
        QVERIFY(m->isVisible());
        QCOMPARE(env.ui.texts(),
                 QStringList{copyLost ? QStringLiteral("上次被中断的数据恢复没有完成，数据已退回恢复前的状态。")
                                      : QStringLiteral("上次被中断的数据恢复已经完成。")});
        QVERIFY(env.openServer());
        QCOMPARE(dump(env.local()), copyLost ? changedLocal : backedUpLocal);
        if (embedded())
            QCOMPARE(dump(env.server()), copyLost ? changedServer : backedUpServer);
        else
            QCOMPARE(dump(env.server()), changedServer);
        QCOMPARE(leftovers(dat), QStringList());
        QVERIFY(!QFile::exists(journal()));

        // and a restore runs again afterwards
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        Window win;
        win.restoreFrom(env.path("bak/darerir.mdb"));
        QCOMPARE(env.ui.texts(), (QStringList{Ask, Restored}));
        QCOMPARE(dump(env.local()), backedUpLocal);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("action");   // "backup" or "restore"
        QTest::addColumn<QString>("kind");     // the radio button
        QTest::addColumn<QString>("target");   // relative to the program folder
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("backup into the data folder") << "backup"
                                                     << "RadioButton2"
                                                     << "dat" << QStringList{"备份路径不对，不能备份！"};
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
        env.ui.answers << QMessageBox::Yes;
        Window win;
        if (action == QLatin1String("backup")) {
            win.check("RadioButton2");
            win.edit("Edit1")->setText(env.folder() + target);
            win.check(kind.toLatin1().constData());
            win.click("spb1");
        } else {
            win.check("rb3");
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
        fill(env);
        {
            Window win;
            win.backupTo(env.path("bak"));
        }
        change(env);
        const QStringList local = content(env.local(), LocalTables);
        env.ui.clear();
        env.ui.answers << QMessageBox::No;
        Window win;
        win.restoreFrom(env.path("bak/darerir.mdb"));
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
        QTest::newRow("upper case with blanks") << " ADMIN " << true;
        QTest::newRow("another operator") << "0007" << false;
        QTest::newRow("longer code") << "admin2" << false;
    }

    void restoreIsOfferedToTheAdministratorOnly()
    {
        QFETCH(QString, code);
        QFETCH(bool, offered);
        TestEnv env;
        CurrentOperatorCode = code;
        Window win;
        for (const char *name : {"spb2", "rb3", "Edit2"})
            QCOMPARE(child<QWidget>(win.w, name)->isVisibleTo(win.w), offered);
        QVERIFY(child<QRadioButton>(win.w, "RadioButton1")->isChecked());
        QCOMPARE(win.edit("Edit1")->text(), QDir::toNativeSeparators(env.folder() + QStringLiteral("backup")));
        QVERIFY(!win.edit("Edit1")->isEnabled());
        QCOMPARE(child<QLabel>(win.w, "LabelServer")->isVisibleTo(win.w), !embedded());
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
        QTest::keyClicks(e, "bak/2026 12.17-a");
        QCOMPARE(e->text(), QStringLiteral("bak20261217a"));
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), QStringLiteral("bak20261217"));
    }

    void automaticBackupFolder()
    {
        TestEnv env;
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
        env.reloadSettings();
        QCOMPARE(env.settings->strautopath, chosen);
    }

    void backupFolderDialog()
    {
        TestEnv env;
        const QString other = env.path("U盘备份");
        QVERIFY(QDir().mkdir(other));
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
            if (!input)
                return int(QDialog::Rejected);
            input->setTextValue(QStringLiteral("2026年备份"));
            return int(QDialog::Accepted);
        };
        child<QPushButton>(&dialog, "BitBtn1")->click();
        QVERIFY(QDir(env.path("2026年备份")).exists());
        QCOMPARE(dialog.folder(), env.path("2026年备份"));
    }

    void exitBacksUpIntoTheAutomaticFolder()
    {
        TestEnv env;
        fill(env);
        env.ui.dialogs << LoginKit::attempts({{QStringLiteral("admin"), QStringLiteral("1")}});
        auto m = LoginKit::shownMain();
        m->Timer1Timer();
        QVERIFY(LoginSucceeded);
        const QString folder = env.path("auto");
        env.settings->strautopath = folder;
        // the windows hang on their menu items
        m->menuItem(QStringLiteral("s_sjbf"))->trigger();
        QVERIFY(TFormmain::instance<TFormxtbf>());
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
