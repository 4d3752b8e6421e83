#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Backup and restore of the program's databases: the local file dat/darerir.mdb, and with the
// embedded engine the server database file beside it. A backup folder holds one copy of each
// under its own file name; a new backup replaces them only once both are complete.
namespace DatabaseBackup {
struct File {
    QString live;         // the database file in use
    QString name;         // its name in a backup folder
    QStringList tables;   // tables a copy must hold to be ours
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
// of the databases in use. Every copy is checked before anything is replaced; a failure
// leaves the databases as they were.
Result restore(const QString &localBackup);
}
