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
// A fixed statement without values (a savepoint, a transaction step) sent as it is: one trip
// to the server where a prepared one takes three.
bool exec(QSqlDatabase db, const QString &sql, DbError *error = nullptr);
// The cause of a failed statement, begin or commit on `db`; a dropped connection is reopened
// for what follows.
DbError failure(QSqlDatabase db, const QSqlError &error);

// A statement prepared once and run for many rows, each with its own values. A statement
// that did not prepare gives the prepare's cause at every run; after a dropped connection
// was reopened it is prepared again for the next run.
class Prepared
{
public:
    Prepared(QSqlDatabase db, const QString &sql);
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;

    // Values by name (":cpbh").
    bool run(const QVariantMap &values, DbError *error = nullptr);
    // Values by position, for a statement written with "?".
    bool run(const QVariantList &values, DbError *error = nullptr);
    // The rows of a select, read forward only.
    QSqlQuery &query() { return m_q; }

private:
    void prepare();
    bool exec(DbError *error);

    QSqlDatabase m_db;
    QString m_sql;
    QSqlQuery m_q;
    QSqlError m_prepareError;
};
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
