#pragma once
#include <QString>
#include <QStringList>
#include <functional>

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

// Pages copied of the total, between two steps of a copy; false stops it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Writes a consistent copy of the database `from` into `to` as a single file (no -wal
// beside it). `to` is overwritten; callers give a scratch name and move it into place. With
// `progress` the pages go in steps, one state of `from` however long it takes.
Result snapshot(const QString &from, const QString &to, const Progress &progress = {});
// The bytes a copy of the chosen database `file` takes: its pages as SQLite reads it where it
// lies, a write-ahead log beside it taken in. The file is never written. -1 (with SQLite's
// text) when it cannot be read as a database.
qint64 pageBytes(const QString &file, QString *details = nullptr);
// Copies only the pages of the chosen database `from`, read where it lies and never written (a
// write-ahead log beside it taken in), into the new single file `to`: a file with room after
// its pages (a sparse one) costs only its pages. A rollback journal that a stopped writer left
// beside it is played back in a copy at `stage` first, which writes only the data the two files
// hold, and removed afterwards.
Result takeIn(const QString &from, const QString &to, const QString &stage);
// Moves what the write-ahead log of the database `file` holds into the file itself, without
// waiting for anyone. True when every committed page is in the file (or it keeps no log).
bool settle(const QString &file);
// Checks a scratch copy: it opens as a database and passes the integrity check. A write-ahead
// log or rollback journal copied beside it is taken in first, so the copy is one file with
// every committed row.
Result check(const QString &file);
// Replaces the whole content of the database `live` by that of the scratch copy `from`, in
// one transaction.
Result replaceContent(const QString &from, const QString &live);
}
