#include "core/files/databasebackup.h"
#include "core/data/apppaths.h"
#include "core/data/numbertext.h"
#include "core/files/databasecopy.h"
#include "core/data/tdbhouse.h"
#include "core/data/schema.h"
#include "core/data/tglobal.h"
#include <QCoreApplication>
#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QThread>
#include <cerrno>
#include <cmath>
#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/stat.h>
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

// A scratch file's process still runs as this program. An entry of /proc that cannot be read
// (another user's process, a kernel thread) is not this program.
bool running(qint64 pid)
{
    if (pid == QCoreApplication::applicationPid())
        return false;
#ifdef Q_OS_UNIX
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
    return !exe.isEmpty() && exe == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
#else
    return true;   // cannot tell: leave its files alone
#endif
}

// A process as the system knows it for as long as it runs: its number, when it started (clock
// ticks after boot) and the boot. A number given to another process later, or after a
// reboot, never matches. Empty when it cannot be read.
QByteArray processIdentity(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly) || !boot.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.read(4096);
    const QByteArray bootId = boot.read(64).trimmed();
    // the fields after the name, which may hold blanks and brackets itself; the start is the 22nd
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> fields = close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
    if (fields.size() < 20 || bootId.isEmpty())
        return {};
    bool number = false;
    fields.at(19).toULongLong(&number);
    if (!number)
        return {};
    return QByteArray::number(pid) + ' ' + fields.at(19) + ' ' + bootId;
}

// The journal's process still runs the restore: the identity it wrote is the one of a live
// process now. An entry that cannot be read is no restore of ours.
bool restoreRunning(const QByteArray &entry, qint64 *pid)
{
    const QList<QByteArray> parts = entry.trimmed().split(' ');
    bool number = false;
    *pid = parts.first().toLongLong(&number);
    if (!number || *pid <= 0 || parts.size() != 3 || *pid == QCoreApplication::applicationPid())
        return false;
    return processIdentity(*pid) == entry.trimmed();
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

// A size for the operator: megabytes, or gigabytes from 1 GB on, to one decimal.
QString sizeText(qint64 bytes)
{
    const double mb = double(bytes) / (1024.0 * 1024.0);
    if (mb >= 1024.0)
        return NumberText(std::ceil(mb / 1024.0 * 10.0) / 10.0) + QStringLiteral(" GB");
    return NumberText(std::max(0.1, std::ceil(mb * 10.0) / 10.0)) + QStringLiteral(" MB");
}

// The identity of the program's tables (iid) is a whole number the program holds in an int,
// on both engines.
constexpr qint64 IdentityLimit = 2147483647;

// The checked scratch copy's identity counters (sqlite_sequence) agree with its tables: each
// lies between the table's largest iid and the last number the program can use. One that does
// not is set to the largest iid (a count beyond it is what deleted rows leave, and is kept);
// `mended` gets a line saying so. A row numbered past what the program can use is refused.
Result checkSequences(const QString &scratch, const QString &source, QStringList *mended)
{
    const QString connection = QStringLiteral("qm_restore_sequences");
    Result out;
    QStringList changed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(scratch);
        QSqlQuery q(db);
        // the layout is ours by now: the counted tables are the ones our steps make so
        QStringList counted;
        bool ok =
            db.open() && q.exec(QStringLiteral("PRAGMA trusted_schema = OFF"))
            && q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                     "AND sql LIKE '%AUTOINCREMENT%' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (ok && q.next())
            counted << q.value(0).toString();
        struct Row {
            QString name;
            QString seq;
            bool whole = false;
        };
        QList<Row> rows;
        ok = ok
             && (counted.isEmpty()
                 || q.exec(
                     QStringLiteral("SELECT name, CAST(seq AS TEXT), typeof(seq) = 'integer' FROM sqlite_sequence")));
        while (ok && !counted.isEmpty() && q.next())
            rows << Row{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1};
        ok = ok && db.transaction();
        for (const Row &row : std::as_const(rows)) {
            if (!ok)
                break;
            if (!counted.contains(row.name)) {   // a count of no table of ours
                QSqlQuery d(db);
                d.prepare(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = :name"));
                d.bindValue(QStringLiteral(":name"), row.name);
                ok = d.exec();
                changed << QStringLiteral("%1（%2，已删除）").arg(row.name.left(60), row.seq.left(30));
            }
        }
        for (const QString &table : std::as_const(counted)) {
            if (!ok)
                break;
            QSqlQuery m(db);
            // the table name is one of ours, checked above; quoted all the same
            ok = m.exec(QStringLiteral("SELECT max(rowid) FROM \"%1\"")
                            .arg(QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\""))))
                 && m.next();
            const qint64 largest = ok ? m.value(0).toLongLong() : 0;
            if (ok && largest >= IdentityLimit) {
                out = {false,
                       QStringLiteral("备份文件 %1 的表 %2 中有编号 %3，超出了本程序能用的编号（最大 %4），不能恢复。")
                           .arg(native(source), table)
                           .arg(largest)
                           .arg(IdentityLimit - 1),
                       QString()};
                ok = false;
                break;
            }
            QList<const Row *> mine;
            for (const Row &row : std::as_const(rows))
                if (row.name == table)
                    mine << &row;
            if (mine.isEmpty())
                continue;   // SQLite counts on from the largest iid
            bool number = false;
            const qint64 seq = mine.first()->seq.toLongLong(&number);
            if (mine.size() == 1 && mine.first()->whole && number && seq >= largest && seq < IdentityLimit)
                continue;
            QSqlQuery d(db);
            d.prepare(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = :name"));
            d.bindValue(QStringLiteral(":name"), table);
            QSqlQuery i(db);
            i.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (:name, :seq)"));
            i.bindValue(QStringLiteral(":name"), table);
            i.bindValue(QStringLiteral(":seq"), largest);
            ok = d.exec() && i.exec();
            changed << QStringLiteral("%1（%2 改为 %3）").arg(table, mine.first()->seq.left(30)).arg(largest);
        }
        if (ok)
            ok = db.commit();
        else
            db.rollback();
        if (!ok && out.ok)
            out = {false, notOurs(source), db.lastError().text()};
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (out.ok && !changed.isEmpty())
        *mended << QStringLiteral("备份文件 %1 中的编号计数与表中的编号不符，已经修正：%2。")
                       .arg(native(source), changed.join(QStringLiteral("、")));
    return out;
}

// What a file is on its disk: device, inode, size and time of the last write, to the
// nanosecond. Empty when it is not there.
QString fileState(const QString &file)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
#else
    const QFileInfo fi(file);
    return fi.exists() ? QStringLiteral("%1:%2").arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch()) : QString();
#endif
}

// A file written this recently may be written again within the same tick of the file
// system's clock, and its state would not show it.
constexpr qint64 SettledMs = 50;

qint64 msSinceWritten(const QString &file)
{
    return QFileInfo(file).lastModified().msecsTo(QDateTime::currentDateTime());
}

// The state of each database as its file says once every committed page is in it (its log
// moved in); empty for one whose state cannot be told so (a desk keeps pages in the log, or it
// was written a moment ago). `wait`: give a file just written that moment to pass.
QStringList liveStates(const QList<DatabaseBackup::File> &all, bool wait = true)
{
    QList<bool> settled;
    qint64 youngest = SettledMs;
    for (const DatabaseBackup::File &f : all) {
        settled << DatabaseCopy::settle(f.live);
        youngest = std::min(youngest, msSinceWritten(f.live));
    }
    if (wait && youngest >= 0 && youngest < SettledMs)
        QThread::msleep(static_cast<unsigned long>(SettledMs - youngest + 5));
    QStringList out;
    for (int i = 0; i < all.size(); ++i) {
        const qint64 age = msSinceWritten(all.at(i).live);
        out << (settled.at(i) && age >= SettledMs ? fileState(all.at(i).live) : QString());
    }
    return out;
}

// Which backup each folder holds: beside the databases, so the backup folders hold nothing but
// the copies.
QString recordFile() { return AppPaths::localDatabaseFile() + QStringLiteral(".backups"); }

QString recordKey(const QString &folder)
{
    const QFileInfo fi(folder);
    return fi.exists() ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath());
}

QJsonObject records()
{
    QFile f(recordFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.read(256 * 1024)).object();
}

void writeRecords(const QJsonObject &all)
{
    QSaveFile f(recordFile());
    if (f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(all).toJson(QJsonDocument::Compact)) > 0)
        f.commit();
}

void forget(const QString &folder)
{
    QJsonObject all = records();
    if (all.contains(recordKey(folder))) {
        all.remove(recordKey(folder));
        writeRecords(all);
    }
}

// The backup just made in `folder` holds the databases as `states` say; without a state for
// each the folder is forgotten, so the next backup there is made in full.
void remember(const QString &folder, const QList<DatabaseBackup::File> &all, const QStringList &states)
{
    QJsonArray made;
    for (int i = 0; i < all.size(); ++i) {
        const QString copy = fileState(QDir(folder).filePath(all.at(i).name));
        if (states.at(i).isEmpty() || copy.isEmpty()) {
            forget(folder);
            return;
        }
        made.append(QJsonObject{{QStringLiteral("live"), all.at(i).live},
                                {QStringLiteral("state"), states.at(i)},
                                {QStringLiteral("copy"), copy}});
    }
    QJsonObject kept = records();
    // a few folders are enough; another one makes room
    while (kept.size() >= 16 && !kept.contains(recordKey(folder)))
        kept.remove(kept.begin().key());
    kept.insert(recordKey(folder), made);
    writeRecords(kept);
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
    const QByteArray identity = processIdentity(QCoreApplication::applicationPid());
    const bool written = !identity.isEmpty() && f.write(identity) > 0 && f.flush();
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
            QStringLiteral("^%1\\.(before|restore|intake|new|old)-(\\d{1,10})(-journal|-wal|-shm)?$")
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

Result DatabaseBackup::backup(const QString &folder, const DatabaseCopy::Progress &progress)
{
    const QDir dir(folder);
    const QList<File> all = files();
    const QStringList states = liveStates(all);
    QStringList scratch;
    bool stopped = false;
    // every copy complete before any earlier backup is replaced
    for (int i = 0; i < all.size(); ++i) {
        const QString target = dir.filePath(all.at(i).name);
        scratch << scratchName(target, "new");
        DatabaseCopy::Progress step;
        if (progress)   // each file its share of the whole
            step = [&, i](qint64 done, qint64 total) {
                const qint64 share = 1000;
                const bool go = progress(i * share + (total > 0 ? done * share / total : 0), all.size() * share);
                stopped = stopped || !go;
                return go;
            };
        const DatabaseCopy::Result r = DatabaseCopy::snapshot(all.at(i).live, scratch.last(), step);
        if (!r.ok) {
            removeScratch(scratch);
            Result out = fromCopy(r);
            out.stopped = stopped;
            if (stopped)
                out.message = QStringLiteral("备份被中止，%1 中原有的备份保持不变。").arg(native(folder));
            return out;
        }
        AppPaths::restrictToOwner(scratch.last());   // the server file holds password verifiers
    }
    for (int i = 0; i < all.size(); ++i) {
        const QString target = dir.filePath(all.at(i).name);
        if (!putInPlace(scratch.at(i), target)) {
            removeScratch(scratch);
            forget(folder);
            return {false, QStringLiteral("备份文件 %1 无法写入。").arg(native(target)), QString()};
        }
    }
    remember(folder, all, states);
    return {};
}

bool DatabaseBackup::isCurrent(const QString &folder)
{
    const QJsonArray made = records().value(recordKey(folder)).toArray();
    const QList<File> all = files();
    if (made.size() != all.size())
        return false;
    const QStringList now = liveStates(all, false);
    for (int i = 0; i < all.size(); ++i) {
        const QJsonObject r = made.at(i).toObject();
        if (now.at(i).isEmpty() || r.value(QStringLiteral("live")).toString() != all.at(i).live
            || r.value(QStringLiteral("state")).toString() != now.at(i)
            || r.value(QStringLiteral("copy")).toString() != fileState(QDir(folder).filePath(all.at(i).name)))
            return false;
    }
    return true;
}

std::function<void(int)> DatabaseBackup::afterFileReplaced;
std::function<qint64(const QString &)> DatabaseBackup::freeSpace = [](const QString &folder) {
    const QStorageInfo disk(folder);
    return disk.isValid() ? disk.bytesAvailable() : qint64(-1);
};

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
    // room for every copy the restore makes beside the databases, before it writes a byte
    QMap<QString, qint64> need;   // by disk
    for (int i = 0; i < all.size(); ++i) {
        QString details;
        const qint64 pages = DatabaseCopy::pageBytes(sources.at(i), &details);
        if (pages < 0)
            return {false, notOurs(sources.at(i)), details};
        const QString live = all.at(i).live;
        const qint64 now = QFileInfo(live).size() + QFileInfo(live + QStringLiteral("-wal")).size();
        // the checked copy, the databases as they are for putting back, the new pages in the
        // log and the file grown to them
        need[QFileInfo(live).absolutePath()] += pages + now + pages + std::max<qint64>(0, pages - now);
    }
    for (auto it = need.cbegin(); it != need.cend(); ++it) {
        const qint64 free = freeSpace ? freeSpace(it.key()) : -1;
        if (free >= 0 && it.value() > free)
            return {false,
                    QStringLiteral("恢复这个备份需要 %1 的磁盘空间，%2 所在的磁盘只有 %3 可用。请腾出空间后再恢复。")
                        .arg(sizeText(it.value()), native(it.key()), sizeText(free)),
                    QString()};
    }
    // only their pages, into scratch copies beside the databases, checked before anything is
    // replaced
    QStringList scratch;
    QStringList mended;
    for (int i = 0; i < all.size(); ++i) {
        scratch << scratchName(all.at(i).live, "restore");
        removeScratch({scratch.last()});
        Result r = fromCopy(DatabaseCopy::takeIn(sources.at(i), scratch.last(), scratchName(all.at(i).live, "intake")));
        if (r.ok) {
            r = fromCopy(DatabaseCopy::check(scratch.last()));
            if (!r.ok)
                r.message = notOurs(sources.at(i));
        }
        if (r.ok)
            r = checkLayout(scratch.last(), sources.at(i), all.at(i).server);
        if (r.ok)
            r = checkSequences(scratch.last(), sources.at(i), &mended);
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
    if (r.ok && !mended.isEmpty())
        return {true, mended.join(QLatin1Char('\n')), QString()};
    return r;
}

Result DatabaseBackup::finishInterrupted()
{
    const QString journal = journalFile();
    Result out;
    QFile f(journal);
    if (f.exists()) {
        const QByteArray entry = f.open(QIODevice::ReadOnly) ? f.read(200) : QByteArray();
        f.close();
        qint64 pid = 0;
        if (restoreRunning(entry, &pid))
            return {false, QStringLiteral("另一个程序（进程 %1）正在恢复数据，请等它完成后再启动。").arg(pid), QString()};
        const QList<File> all = files();
        QStringList from, before;
        bool complete = pid > 0;   // its scratch files carry its number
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
