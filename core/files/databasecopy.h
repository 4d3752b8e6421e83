#pragma once
#include <QString>
#include <QStringList>

// Whole copies of SQLite database files that other connections may be using at the same time.
// Both directions go through SQLite's online backup: a copy taken under write-ahead logging is
// one consistent state, and a replacement is one write transaction, so readers never see it
// half-done and a failure leaves the database as it was.
namespace DatabaseCopy {
struct Result {
    bool ok = true;
    QString message;   // ours, naming the file and the cause
    QString details;   // SQLite's own text
};

// Writes a consistent copy of the database `from` into `to` as a single file (no -wal
// beside it). `to` is overwritten; callers give a scratch name and move it into place.
Result snapshot(const QString &from, const QString &to);
// Checks a scratch copy: it opens as a database and passes the integrity check. A write-ahead
// log or rollback journal copied beside it is taken in first, so the copy is one file with
// every committed row.
Result check(const QString &file);
// Replaces the whole content of the database `live` by that of the scratch copy `from`, in
// one transaction.
Result replaceContent(const QString &from, const QString &live);
}
