#pragma once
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
    QString message;   // ours, naming the file and the cause
    QString details;
};

inline const QString LocalFileName = QStringLiteral("darerir.mdb");

// The files a backup covers under the current settings.
QList<File> files();
// True when the server database is a server's own (PostgreSQL), backed up there.
bool serverOnServer();
// True when `folder` is the program's own data folder, where no backup may go.
bool isDataFolder(const QString &folder);

// Copies the databases into `folder`, which must exist.
Result backup(const QString &folder);
// Puts the backup whose local file is `localBackup` (the server database beside it) in place
// of the databases in use. Every copy is checked before anything is replaced: read through
// SQLite with a log beside it taken in, its layout exactly one this program makes at versions
// it knows. A failure leaves the databases as they were; the replacement is journaled, so a
// restore stopped between two files is finished at the next start.
Result restore(const QString &localBackup);
// At start, before any database opens: a restore that was stopped is completed, or when that
// fails put back to the pair before it, and scratch files left by stopped programs go. ok
// false: the databases may not be used (message says why); a message with ok says what was done.
Result finishInterrupted();

// Tests stop a restore here, after the file of that index was replaced, as a kill would.
extern std::function<void(int replaced)> afterFileReplaced;
}
