#pragma once
#include "core/data/dberror.h"
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

// The few places where SQLite and PostgreSQL differ, in one spot.
namespace SqlDialect {
enum class Engine { Sqlite, Postgres };
Engine engineOf(const QSqlDatabase &db);
bool isPostgres(const QSqlDatabase &db);

// Case-insensitive LIKE for searches.
QString likeOperator(const QSqlDatabase &db);
// One ORDER BY term; NULLs come first ascending and last descending on both engines, as
// SQLite orders them.
QString orderTerm(const QSqlDatabase &db, const QString &column, bool descending);
// A LIKE pattern for "starts with `text`": its own "%" and "_" match only themselves. The
// comparison is written "LIKE :p" + LikeEscape.
QString startsWithPattern(const QString &text);
inline constexpr const char *LikeEscape = " ESCAPE '!'";
// Column types for the schema.
QString identityColumn(const QSqlDatabase &db);   // "iid" style auto key with PRIMARY KEY
QString dateTimeType(const QSqlDatabase &db);
QString blobType(const QSqlDatabase &db);
QString doubleType(const QSqlDatabase &db);
// Replaces %IDENTITY%, %DATETIME%, %BLOB%, %DOUBLE% in schema statements.
QString expand(const QSqlDatabase &db, QString ddl);

// Values bound to date-time columns, and read back from them.
QVariant toDb(const QSqlDatabase &db, const QDateTime &value);
QVariant toDb(const QSqlDatabase &db, const QDate &value);
QDateTime dateTimeFromDb(const QVariant &value);
QDate dateFromDb(const QVariant &value);

bool tableExists(const QSqlDatabase &db, const QString &table);

// SQLite files: set before opening, so that a program waits up to a few seconds for another
// program's write instead of failing at once.
void setSqliteBusyTimeout(QSqlDatabase &db);
// After opening: write-ahead logging, so that readers and one writer do not block each
// other. A file that refuses it (read-only) keeps its journal.
void useWriteAheadLog(QSqlDatabase &db);
// After opening: statement journals and sorts in memory, not in a temporary file each (a
// row written through text-index triggers journals its statement).
void keepTemporariesInMemory(QSqlDatabase &db);
// SQLite's planner needs statistics to choose between a table's indexes, and nobody else
// gathers them: a database without any gets them at once (from a sample of each index),
// and they are brought up to date after large writes and at close. PostgreSQL's autovacuum
// does this by itself.
void gatherStatisticsIfMissing(QSqlDatabase &db);
// The same whatever there is already: after an upgrade, whose new indexes have none.
void gatherStatistics(QSqlDatabase &db);
void refreshStatistics(QSqlDatabase &db);

// Starts a transaction that will write. SQLite takes the write lock at once (waiting up to
// the busy timeout), so a transaction that reads before it writes cannot fail half-way on
// another program's write. On failure *error (when given) holds the cause; a connection the
// server dropped is reopened for what follows.
bool beginWrite(QSqlDatabase db, DbError *error = nullptr);
// Inside a write transaction: waits until no other desk is numbering `key` (a table name),
// so a largest-plus-one read and its insert are not raced. SQLite's immediate start already
// serialises writers; PostgreSQL takes a lock held until the transaction ends.
bool lockNumbering(QSqlDatabase db, const QString &key, DbError *error = nullptr);
// Inside a write transaction: waits until no other desk holds `key` (a table name, or a table
// and the key of the rows a command replaces, such as "g_clbjhzb:" + djh), and holds it until
// the transaction ends. For a command that reads what it then deletes, rewrites or counts.
// SQLite's immediate start already serialises writers.
bool lockKey(QSqlDatabase db, const QString &key, DbError *error = nullptr);
// Appended to a select inside a write transaction whose rows it then writes from what it
// read: PostgreSQL locks them until the transaction ends (another desk's same read waits and
// then sees the committed rows); SQLite's immediate start already holds the write lock.
QString forUpdate(const QSqlDatabase &db);
// Ends a transaction: commits when the work succeeded, otherwise (or when the commit fails)
// rolls back and keeps a failed commit's reason in `error`.
bool finishTransaction(QSqlDatabase db, bool ok, DbError *error);
}
