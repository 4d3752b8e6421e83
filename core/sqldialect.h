#pragma once
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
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

// Ends a transaction: commits when the work succeeded, otherwise (or when the commit fails)
// rolls back and keeps the reason in `error`.
bool finishTransaction(QSqlDatabase db, bool ok, QString *error);
}
