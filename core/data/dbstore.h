#pragma once
#include "core/data/dberror.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

// The one way a statement runs: prepared, its named values bound, executed. A failure gives
// its cause as a DbError (our message; the driver's text only in the details) and a server
// connection found dropped is reopened for what follows; the statement is never repeated.
namespace DbStatement {
// On `q`, which keeps the rows of a select. `error`, when given, is set only on failure.
bool run(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantMap &values = {}, DbError *error = nullptr);
// Binds `values` by name to the statement already prepared on `q` and runs it (a statement
// prepared once and run for every row).
bool runPrepared(QSqlDatabase db, QSqlQuery &q, const QVariantMap &values, DbError *error = nullptr);
// A read outside a transaction: run again once on a reopened connection when the server had
// dropped it (DbAccess::read).
bool read(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantMap &values = {}, DbError *error = nullptr);
}

// What every store shares: the cause of its last failure, kept in one place. A store returns
// false/0/empty and keeps the cause here; lastError() says it in our words, lastDbError()
// carries the driver's text for the details of the box.
class DbStore
{
public:
    QString lastError() const { return m_error.message(); }
    DbError lastDbError() const { return m_error; }

protected:
    DbStore() = default;
    ~DbStore() = default;

    // Keeps the cause; false, so a failing step can return it.
    bool fail(const DbError &error) const
    {
        m_error = error;
        return false;
    }
    // A failed write, begin or commit on `db`: a dropped connection is reopened for what
    // follows.
    bool fail(QSqlDatabase db, const QSqlError &error) const;
    // DbStatement::run, keeping the cause of a failure.
    bool run(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantMap &values = {}) const
    {
        return DbStatement::run(db, q, sql, values, &m_error);
    }
    bool run(QSqlDatabase db, const QString &sql, const QVariantMap &values = {}) const
    {
        QSqlQuery q(db);
        return run(db, q, sql, values);
    }
    bool runPrepared(QSqlDatabase db, QSqlQuery &q, const QVariantMap &values = {}) const
    {
        return DbStatement::runPrepared(db, q, values, &m_error);
    }
    bool read(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantMap &values = {}) const
    {
        return DbStatement::read(db, q, sql, values, &m_error);
    }

    // Reads set it too, so const members may fail.
    mutable DbError m_error;
};
