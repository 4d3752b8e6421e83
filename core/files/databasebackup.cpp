#include "core/files/databasebackup.h"
#include "core/data/apppaths.h"
#include "core/files/databasecopy.h"
#include "core/data/tdbhouse.h"
#include "core/data/schema.h"
#include "core/data/tglobal.h"
#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <cerrno>
#ifdef Q_OS_UNIX
#include <signal.h>
#endif

namespace {
using Result = DatabaseBackup::Result;

QString native(const QString &path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

QString scratchName(const QString &file, const char *what, qint64 pid = QCoreApplication::applicationPid())
{
    return file + QStringLiteral(".%1-%2").arg(QLatin1String(what)).arg(pid);
}

// The restore under way: the process that runs it, beside the local file. While it is there
// no second restore starts, and the next start finishes it.
QString journalFile() { return AppPaths::localDatabaseFile() + QStringLiteral(".restore-journal"); }

bool running(qint64 pid)
{
    if (pid == QCoreApplication::applicationPid())
        return false;
#ifdef Q_OS_UNIX
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // a number the system gave to another program since counts only when it is this program
    const QFileInfo exe(QStringLiteral("/proc/%1/exe").arg(pid));
    return !exe.exists()
           || exe.canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
#else
    return true;   // cannot tell: leave its files alone
#endif
}

void removeScratch(const QStringList &files)
{
    for (const QString &f : files)
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(f + QLatin1String(suffix));
}

Result fromCopy(const DatabaseCopy::Result &r) { return {r.ok, r.message, r.details}; }

QString notOurs(const QString &source)
{
    return QStringLiteral("文件 %1 已损坏或不是本程序的数据库备份。").arg(native(source));
}

// A copy of `source` with what SQLite keeps beside it (a write-ahead log, a rollback
// journal), so that it is read as SQLite would read the chosen file.
bool copyWithLog(const QString &source, const QString &scratch)
{
    if (!QFile::copy(source, scratch))
        return false;
    for (const char *suffix : {"-wal", "-journal"}) {
        const QString beside = source + QLatin1String(suffix);
        if (QFileInfo(beside).isFile() && !QFile::copy(beside, scratch + QLatin1String(suffix)))
            return false;
    }
    for (const char *suffix : {"", "-wal", "-journal"})
        QFile(scratch + QLatin1String(suffix)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// The checked scratch copy holds exactly a layout this program makes, at versions it knows:
// no table, column, index, trigger or view of its own.
Result checkLayout(const QString &scratch, const QString &source, bool server)
{
    const std::vector<Schema::Area> areas = server ? Schema::serverAreas({}) : Schema::localAreas();
    const QString connection = QStringLiteral("qm_restore_check");
    Result out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(scratch);
        QMap<QString, int> versions;
        QString newer;
        if (!db.open()) {
            out = {false, notOurs(source), db.lastError().text()};
        } else if (!(newer = Schema::newerThanProgram(db, areas)).isEmpty()) {
            out = {false,
                   QStringLiteral("备份文件 %1 是较新版本的程序建立的（%2），本程序不能恢复它。").arg(native(source), newer),
                   QString()};
        } else if (!Schema::versions(db, &versions) || versions.value(areas.front().name) < 1) {
            out = {false, notOurs(source), QStringLiteral("no schema versions of ours")};
        } else {
            QString error;
            const QStringList have = Schema::sqliteLayout(db);
            // a database that held a product code twice waits for its unique index
            const QString codeIndex = QStringLiteral("index|%1|").arg(Schema::ProductCodeIndex);
            // what this version of the program builds, or what an earlier release built for it
            QList<QStringList> wants = Schema::sqliteLayoutsAt(areas, versions, &error);
            for (QStringList &w : wants)
                if (std::none_of(have.cbegin(), have.cend(), [&](const QString &l) { return l.startsWith(codeIndex); }))
                    w.removeIf([&](const QString &l) { return l.startsWith(codeIndex); });
            const QStringList want = wants.contains(have) ? have : wants.first();
            if (want.isEmpty() || have != want) {
                QStringList odd;
                for (const QString &l : have)
                    if (!want.contains(l))
                        odd << QStringLiteral("+ ") + l.left(200);
                for (const QString &l : want)
                    if (!have.contains(l))
                        odd << QStringLiteral("- ") + l.left(200);
                out = {false, notOurs(source), want.isEmpty() ? error : odd.mid(0, 5).join(QLatin1Char('\n'))};
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return out;
}

// Replaces every live file by its copy in `from`; on a failure the files replaced are put back
// from `before` (all of them after a stopped run, which may have replaced any). rolledBack
// tells the two failures apart: false when even that failed.
Result replaceAll(const QList<DatabaseBackup::File> &all, const QStringList &from, const QStringList &before,
                  bool afterStop, bool *rolledBack)
{
    *rolledBack = false;
    for (int i = 0; i < all.size(); ++i) {
        // one transaction each: a failed one left its file as it was
        const DatabaseCopy::Result r = DatabaseCopy::replaceContent(from.at(i), all.at(i).live);
        if (!r.ok) {
            bool back = true;
            for (int j = 0; j < (afterStop ? all.size() : i); ++j)
                back = DatabaseCopy::replaceContent(before.at(j), all.at(j).live).ok && back;
            *rolledBack = back;
            return fromCopy(r);
        }
        if (DatabaseBackup::afterFileReplaced)
            DatabaseBackup::afterFileReplaced(i);
    }
    return {};
}

// The journal names the process; the files it means follow from that.
bool writeJournal()
{
    const QString journal = journalFile();
    const QString temp = scratchName(journal, "new");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = f.write(QByteArray::number(QCoreApplication::applicationPid())) > 0 && f.flush();
    f.close();
    // a rename never replaces a journal another program wrote meanwhile
    if (written && QFile::rename(temp, journal))
        return true;
    QFile::remove(temp);
    return false;
}

// Scratch files of programs that no longer run, beside the databases: the restore's copies,
// the old files kept during a replacement, a new server file that was never finished.
void removeStaleScratch()
{
    QStringList names;
    for (const DatabaseBackup::File &f : DatabaseBackup::files())
        names << f.live;
    names << journalFile();
    for (const QString &live : std::as_const(names)) {
        const QFileInfo fi(live);
        const QRegularExpression stale(
            QStringLiteral("^%1\\.(before|restore|new|old)-(\\d{1,10})(-journal|-wal|-shm)?$")
                .arg(QRegularExpression::escape(fi.fileName())));
        const QDir dir = fi.absoluteDir();
        for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch m = stale.match(entry);
            if (m.hasMatch() && !running(m.captured(2).toLongLong()))
                QFile::remove(dir.filePath(entry));
        }
    }
}

// Moves `scratch` onto `target`; the earlier `target` survives until the move succeeded.
bool putInPlace(const QString &scratch, const QString &target)
{
    const QString old = scratchName(target, "old");
    QFile::remove(old);
    const bool hadOld = QFile::exists(target);
    if (hadOld && !QFile::rename(target, old))
        return false;
    if (!QFile::rename(scratch, target)) {
        if (hadOld)
            QFile::rename(old, target);
        return false;
    }
    QFile::remove(old);
    return true;
}
}

bool DatabaseBackup::serverOnServer() { return Global && Global->isPostgres(); }

QList<DatabaseBackup::File> DatabaseBackup::files()
{
    QList<File> out{{AppPaths::localDatabaseFile(), LocalFileName, false}};
    if (!serverOnServer()) {
        const QString server = Tdbhouse::serverDataSource(QString());
        out << File{server, QFileInfo(server).fileName(), true};
    }
    return out;
}

bool DatabaseBackup::isDataFolder(const QString &folder)
{
    const QFileInfo a(folder);
    const QFileInfo b(AppPaths::inPrograms(QStringLiteral("dat")));
    if (a.exists() && b.exists())
        return a.canonicalFilePath() == b.canonicalFilePath();
    return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}

Result DatabaseBackup::backup(const QString &folder)
{
    const QDir dir(folder);
    QStringList scratch;
    // every copy complete before any earlier backup is replaced
    for (const File &f : files()) {
        const QString target = dir.filePath(f.name);
        scratch << scratchName(target, "new");
        const DatabaseCopy::Result r = DatabaseCopy::snapshot(f.live, scratch.last());
        if (!r.ok) {
            removeScratch(scratch);
            return fromCopy(r);
        }
        AppPaths::restrictToOwner(scratch.last());   // the server file holds password verifiers
    }
    const QList<File> all = files();
    for (int i = 0; i < all.size(); ++i) {
        const QString target = dir.filePath(all.at(i).name);
        if (!putInPlace(scratch.at(i), target)) {
            removeScratch(scratch);
            return {false, QStringLiteral("备份文件 %1 无法写入。").arg(native(target)), QString()};
        }
    }
    return {};
}

std::function<void(int)> DatabaseBackup::afterFileReplaced;

Result DatabaseBackup::restore(const QString &localBackup)
{
    const QFileInfo chosen(localBackup);
    const QList<File> all = files();
    QStringList sources;
    for (const File &f : all) {
        const QString source = f.name == LocalFileName ? chosen.absoluteFilePath() : chosen.dir().filePath(f.name);
        if (!QFileInfo(source).isFile())
            return {false, QStringLiteral("备份文件 %1 找不到。").arg(native(source)), QString()};
        sources << source;
    }
    if (QFile::exists(journalFile()))
        return {false, QStringLiteral("另一个数据恢复正在进行（%1）。").arg(native(journalFile())), QString()};
    // scratch copies beside the databases, checked before anything is replaced
    QStringList scratch;
    for (int i = 0; i < all.size(); ++i) {
        scratch << scratchName(all.at(i).live, "restore");
        removeScratch({scratch.last()});
        if (!copyWithLog(sources.at(i), scratch.last())) {
            removeScratch(scratch);
            return {false,
                    QStringLiteral("备份文件 %1 无法复制到 %2（磁盘已满或没有写入权限）。")
                        .arg(native(sources.at(i)), native(QFileInfo(all.at(i).live).absolutePath())),
                    QString()};
        }
        DatabaseCopy::Result checked = DatabaseCopy::check(scratch.last());
        Result r = fromCopy(checked);
        if (!r.ok)
            r.message = notOurs(sources.at(i));
        else
            r = checkLayout(scratch.last(), sources.at(i), all.at(i).server);
        if (!r.ok) {
            removeScratch(scratch);
            return r;
        }
    }
    // the pair as it is, for putting back
    QStringList before;
    for (int i = 0; i < all.size(); ++i) {
        before << scratchName(all.at(i).live, "before");
        const DatabaseCopy::Result r = DatabaseCopy::snapshot(all.at(i).live, before.last());
        AppPaths::restrictToOwner(before.last());
        if (!r.ok) {
            removeScratch(scratch + before);
            return fromCopy(r);
        }
    }
    if (!writeJournal()) {
        removeScratch(scratch + before);
        return {false,
                QStringLiteral("文件 %1 无法写入（磁盘已满或没有写入权限），原有数据保持不变。").arg(native(journalFile())),
                QString()};
    }
    bool rolledBack = false;
    const Result r = replaceAll(all, scratch, before, false, &rolledBack);
    if (!r.ok && !rolledBack)   // the next start tries again
        return {false, r.message + QStringLiteral("原有数据未能全部放回，请退出本系统后重新启动。"), r.details};
    QFile::remove(journalFile());
    removeScratch(scratch + before);
    return r;
}

Result DatabaseBackup::finishInterrupted()
{
    const QString journal = journalFile();
    Result out;
    QFile f(journal);
    if (f.exists()) {
        bool number = false;
        const qint64 pid = f.open(QIODevice::ReadOnly) ? f.read(20).trimmed().toLongLong(&number) : 0;
        f.close();
        if (number && pid > 0 && running(pid))
            return {false, QStringLiteral("另一个程序（进程 %1）正在恢复数据，请等它完成后再启动。").arg(pid), QString()};
        const QList<File> all = files();
        QStringList from, before;
        bool complete = number && pid > 0;
        bool canGoBack = complete;
        for (const File &file : all) {
            from << scratchName(file.live, "restore", pid);
            before << scratchName(file.live, "before", pid);
            complete = complete && QFileInfo(from.last()).isFile();
            canGoBack = canGoBack && QFileInfo(before.last()).isFile();
        }
        bool rolledBack = false;
        Result r;
        if (complete)
            r = replaceAll(all, from, before, true, &rolledBack);
        else if (canGoBack)
            r = replaceAll(all, before, before, true, &rolledBack);
        if (complete || canGoBack) {
            if (!r.ok && !rolledBack)
                return {false,
                        QStringLiteral("上次被中断的数据恢复无法完成，也无法退回恢复前的数据（%"
                                       "1）。请检查磁盘空间和文件权限后重新启动。")
                            .arg(r.message),
                        r.details};
            out.message = complete && r.ok ? QStringLiteral("上次被中断的数据恢复已经完成。")
                                           : QStringLiteral("上次被中断的数据恢复没有完成，数据已退回恢复前的状态。");
            removeScratch(from + before);
        } else {
            out.message = QStringLiteral("上次被中断的数据恢复的临时文件已不在，无法确认数据是否完整；"
                                         "如有疑问，请重新恢复备份。");
        }
        QFile::remove(journal);
    }
    removeStaleScratch();
    return out;
}
