/*
 * Backs up and restores the program's database files in stages, so that a live file or an earlier
 * backup is touched only after the new copies are complete. A backup takes snapshots under scratch
 * names in the target folder and then renames them into place. A restore copies the backup beside
 * the live files, checks the copies, and only then replaces the live content, keeping snapshots to
 * go back to. Both walk the list from files(), whose order they rely on.
 */
#include "core/databasebackup.h"
#include "core/apppaths.h"
#include "core/databasecopy.h"
#include "core/tdbhouse.h"
#include "core/tglobal.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
using Result = DatabaseBackup::Result;

QString native(const QString &path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

// With process 4312, "darerir.mdb" and "new" give "darerir.mdb.new-4312". It lies in the file's
// own folder, so a later rename stays on one disk, and the process number keeps two running
// programs apart.
QString scratchName(const QString &file, const char *what)
{
    return file + QStringLiteral(".%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

// Also takes the side files SQLite may leave next to a database. Names that do not exist are
// passed over, so a list may hold copies that were never made.
void removeScratch(const QStringList &files)
{
    for (const QString &f : files)
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(f + QLatin1String(suffix));
}

Result fromCopy(const DatabaseCopy::Result &r) { return {r.ok, r.message, r.details}; }

// Moves `scratch` onto `target`; the earlier `target` survives until the move succeeded.
bool putInPlace(const QString &scratch, const QString &target)
{
    const QString old = scratchName(target, "old");
    QFile::remove(old);
    const bool hadOld = QFile::exists(target);
    // QFile::rename does not overwrite, so the earlier file has to step aside first.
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

// Without settings the answer is false, and the server file counts as a local one.
bool DatabaseBackup::serverOnServer() { return Global && Global->isPostgres(); }

QList<DatabaseBackup::File> DatabaseBackup::files()
{
    // The local file stays first: restore() treats the last entry differently.
    QList<File> out{{AppPaths::localDatabaseFile(), LocalFileName,
                     {QStringLiteral("g_clbjhzb"), QStringLiteral("tb_khb2")}}};
    if (!serverOnServer()) {
        const QString server = Tdbhouse::serverDataSource(QString());
        out << File{server, QFileInfo(server).fileName(),
                    {QStringLiteral("schema_version"), QStringLiteral("userk"), QStringLiteral("yhqxb")}};
    }
    return out;
}

bool DatabaseBackup::isDataFolder(const QString &folder)
{
    const QFileInfo a(folder);
    const QFileInfo b(AppPaths::inPrograms(QStringLiteral("dat")));
    // Canonical paths see through symbolic links but are empty for a missing path, so two missing
    // folders would look equal; those are compared as cleaned text below.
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
        // Listed before the snapshot is taken, so that a half-written copy is removed as well.
        scratch << scratchName(target, "new");
        const DatabaseCopy::Result r = DatabaseCopy::snapshot(f.live, scratch.last());
        if (!r.ok) {
            removeScratch(scratch);
            return fromCopy(r);
        }
        AppPaths::restrictToOwner(scratch.last());   // the server file holds password verifiers
    }
    const QList<File> all = files();
    // scratch[i] belongs to all[i], both having come from files() in the same order.
    for (int i = 0; i < all.size(); ++i) {
        const QString target = dir.filePath(all.at(i).name);
        if (!putInPlace(scratch.at(i), target)) {
            removeScratch(scratch);
            return {false, QStringLiteral("备份文件 %1 无法写入。").arg(native(target)), QString()};
        }
    }
    return {};
}

Result DatabaseBackup::restore(const QString &localBackup)
{
    const QFileInfo chosen(localBackup);
    const QList<File> all = files();
    QStringList sources;
    for (const File &f : all) {
        // The local backup may have been renamed by the user; the server file must lie beside it
        // under its usual name.
        const QString source = f.name == LocalFileName ? chosen.absoluteFilePath() : chosen.dir().filePath(f.name);
        if (!QFileInfo(source).isFile())
            return {false, QStringLiteral("备份文件 %1 找不到。").arg(native(source)), QString()};
        sources << source;
    }
    // scratch copies beside the databases, checked before anything is replaced
    QStringList scratch;
    for (int i = 0; i < all.size(); ++i) {
        scratch << scratchName(all.at(i).live, "restore");
        // QFile::copy refuses an existing target, and a leftover journal could be applied to the
        // new copy.
        removeScratch({scratch.last()});
        if (!QFile::copy(sources.at(i), scratch.last())) {
            removeScratch(scratch);
            return {false,
                    QStringLiteral("备份文件 %1 无法复制到 %2（磁盘已满或没有写入权限）。")
                        .arg(native(sources.at(i)), native(QFileInfo(all.at(i).live).absolutePath())),
                    QString()};
        }
        // The copy inherits the backup's permissions, which may be read-only.
        QFile(scratch.last()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DatabaseCopy::Result r = DatabaseCopy::check(scratch.last(), all.at(i).tables);
        if (!r.ok) {
            removeScratch(scratch);
            // Names the file the user chose; the check worked on a scratch copy.
            r.message = QStringLiteral("文件 %1 已损坏或不是本程序的数据库备份。").arg(native(sources.at(i)));
            return fromCopy(r);
        }
    }
    // the server goes last: should it fail, the local file is put back as it was
    QStringList before;
    for (int i = 0; i < all.size(); ++i) {
        before << scratchName(all.at(i).live, "before");
        // The last file needs no snapshot, as no later step can fail after it. With two files only
        // the first gets one, with a single file none.
        DatabaseCopy::Result r = i + 1 < all.size() ? DatabaseCopy::snapshot(all.at(i).live, before.last())
                                                    : DatabaseCopy::Result{};
        if (r.ok)
            r = DatabaseCopy::replaceContent(scratch.at(i), all.at(i).live);
        if (!r.ok) {
            // Starts at i - 1: the file that failed is not put back here, so this relies on
            // replaceContent leaving its target unchanged when it fails.
            for (int j = i - 1; j >= 0; --j)
                DatabaseCopy::replaceContent(before.at(j), all.at(j).live);
            removeScratch(scratch + before);
            return fromCopy(r);
        }
    }
    removeScratch(scratch + before);
    return {};
}
