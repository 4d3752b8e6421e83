#pragma once
#include "core/files/databasecopy.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Backup and restore of the program's databases: the local file dat/darerir.mdb, and with the
// embedded engine the server database file beside it. A backup folder holds one copy of each
// under its own file name; a new backup replaces them only once both are complete.
namespace DatabaseBackup {
struct File {
    QString live;          // the database file in use
    QString name;          // its name in a backup folder
    bool server = false;   // the server database (its areas), else the local file
};
struct Result {
    bool ok = true;
    QString message;   // ours, naming the file and the cause; with ok, what was mended
    QString details;
    bool stopped = false;   // the progress said stop
};

inline const QString LocalFileName = QStringLiteral("darerir.mdb");

// The files a backup covers under the current settings.
QList<File> files();
// True when the server database is a server's own (PostgreSQL), backed up there.
bool serverOnServer();
// True when `folder` is the program's own data folder, where no backup may go.
bool isDataFolder(const QString &folder);

// Copies the databases into `folder`, which must exist; with `progress` page by page (done of
// total over all files), and it may stop there, leaving the earlier backup as it was.
Result backup(const QString &folder, const DatabaseCopy::Progress &progress = {});
// True when the backup in `folder` is the one this program made last there and the databases
// have not changed since: a new one would be the same.
bool isCurrent(const QString &folder);
// Puts the backup whose local file is `localBackup` (the server database beside it) in place
// of the databases in use. The chosen files are read where they lie and never written; only
// their pages are copied, and only when the disk beside the databases has room for the whole
// restore. Every copy is checked before anything is replaced: read through SQLite with a log
// beside it taken in, its layout exactly one this program makes at versions it knows, its
// identity counters within the numbers the program uses (mended to the largest number in the
// table otherwise, and the message with ok says so). A failure leaves the databases as they
// were; the replacement is journaled, so a restore stopped between two files is finished at the
// next start.
Result restore(const QString &localBackup);
// At start, before any database opens: a restore that was stopped is completed, or when that
// fails put back to the pair before it, and scratch files left by stopped programs go. ok
// false: the databases may not be used (message says why); a message with ok says what was done.
Result finishInterrupted();

// Tests stop a restore here, after the file of that index was replaced, as a kill would.
extern std::function<void(int replaced)> afterFileReplaced;
// The bytes free for the program on the disk of `folder`; -1 when unknown. Tests put a full
// disk here.
extern std::function<qint64(const QString &folder)> freeSpace;
}
