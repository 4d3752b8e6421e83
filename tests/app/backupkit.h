#pragma once
// What the backup tests share: the backup window driven as a person would, rows on both
// databases, and looks at the files.
#include "logintestkit.h"
#include "app/tformxtbf.h"
#include "core/data/apppaths.h"
#include "core/data/sqldialect.h"
#include "core/files/databasebackup.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <functional>

namespace BackupKit {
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
inline QStringList content(QSqlDatabase db, const QStringList &tables)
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
inline QVariant onFile(const QString &file, const QStringList &statements)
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

inline bool embedded() { return !TestEnv::wantsPostgres(); }

// Rows on both databases that a backup must carry.
inline void fill(TestEnv &env)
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
inline void change(TestEnv &env)
{
    QVERIFY(TestEnv::exec(env.server(), "UPDATE g_jgdjb SET dj1 = ?", {99.5}));
    QVERIFY(TestEnv::exec(env.server(), "DELETE FROM jf_ygb"));
    QVERIFY(TestEnv::exec(env.server(), "INSERT INTO x_fzb (bz, nr) VALUES (?, ?)",
                          {QStringLiteral("状态"), QStringLiteral("已报价")}));
    QVERIFY(TestEnv::exec(env.local(), "DELETE FROM tb_khb2"));
    QVERIFY(TestEnv::exec(env.local(), "UPDATE g_clbjmxb SET je = ?", {1.0}));
}

inline QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("\\.(new|old|restore|before|intake)-")));
}

// Every table of the database, every row: what a refused restore must leave as it was.
inline QStringList dump(QSqlDatabase db)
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

inline QString journal() { return AppPaths::localDatabaseFile() + QStringLiteral(".restore-journal"); }

// Copies `from` to `to` with the files SQLite keeps beside it.
inline bool copyDatabase(const QString &from, const QString &to)
{
    for (const char *suffix : {"", "-wal"})
        if (QFile::exists(from + QLatin1String(suffix))
            && !QFile::copy(from + QLatin1String(suffix), to + QLatin1String(suffix)))
            return false;
    return true;
}

// What this process has handed to write() so far.
inline qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// A process's start (clock ticks after boot) and the machine's boot, as /proc tells them.
inline QByteArray startTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = f.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19);
}

inline QByteArray bootId()
{
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

inline QStringList backupNames()
{
    QStringList names;
    for (const DatabaseBackup::File &f : DatabaseBackup::files())
        names << f.name;
    return names;
}

// The databases filled and backed up through the window into bak/.
inline void backUpFilled(TestEnv &env)
{
    fill(env);
    Window win;
    win.backupTo(env.path("bak"));
}

// The backup's server file beside darerir.mdb in bak/, else darerir.mdb itself.
inline QString backupFile(TestEnv &env, bool server)
{
    return env.path(QStringLiteral("bak/") + (server ? backupNames().last() : QStringLiteral("darerir.mdb")));
}

// A writer with the backup's darerir.mdb in bak/ open (a connection of its own; in WAL mode
// without checkpoints when `wal`) runs `write`; the backup's files are then copied into the
// new folder `folder` as they stand while the writer still has them open, with the rollback
// journal when it left one (its transaction is rolled back before it closes).
inline void copyBesideWriter(TestEnv &env, const QString &folder, bool wal, const std::function<void(QSqlDatabase &)> &write)
{
    QVERIFY(QDir().mkdir(env.path(folder)));
    const QString bak = env.path("bak/");
    const QString to = env.path(folder) + QLatin1Char('/');
    const QString c = QStringLiteral("qm_test_log_writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
        db.setDatabaseName(bak + QStringLiteral("darerir.mdb"));
        QVERIFY(db.open());
        if (wal) {
            QCOMPARE(TestEnv::scalar(db, "PRAGMA journal_mode = WAL").toString(), QStringLiteral("wal"));
            TestEnv::scalar(db, "PRAGMA wal_autocheckpoint = 0");
        }
        write(db);
        for (const QString &name : backupNames())
            QVERIFY(copyDatabase(bak + name, to + name));
        const QString journal = QStringLiteral("darerir.mdb-journal");
        if (QFileInfo(bak + journal).size() > 0) {
            QVERIFY(QFile::copy(bak + journal, to + journal));
            TestEnv::exec(db, "ROLLBACK");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(c);
}

// The chosen backup restored through the window, the question answered yes.
inline void restoreAnsweringYes(TestEnv &env, const QString &chosen)
{
    env.ui.clear();
    env.ui.answers << QMessageBox::Yes;
    Window win;
    win.restoreFrom(chosen);
}

// Restores a backup changed by `statements` (on the server file beside, else on darerir.mdb)
// and expects the refusal, naming the file and `named`, with nothing changed.
inline void refusesCrafted(bool server, const QStringList &statements, const QStringList &named)
{
    if (server && !embedded())
        QSKIP("the server database is not a file of ours");
    TestEnv env;
    backUpFilled(env);
    const QString file = backupFile(env, server);
    onFile(file, statements);
    change(env);
    const QStringList serverRows = dump(env.server());
    const QStringList localRows = dump(env.local());
    restoreAnsweringYes(env, env.path("bak/darerir.mdb"));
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
}
