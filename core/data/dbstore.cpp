/*
 * Runs SQL statements and turns their failures into DbError values. Failures of execution go
 * through failed(), which passes the driver's error and the connection to DbAccess::writeFailed.
 * run() prepares and hands over to runPrepared(), while Prepared keeps one statement and its
 * prepare error across many runs. DbStore::fail keeps the result in m_error for the store's
 * callers.
 */
#include "core/data/dbstore.h"
#include "core/data/dbaccess.h"
#include <QSqlError>

namespace {
DbError failed(QSqlDatabase db, const QSqlError &e)
{
    const DbError error = DbAccess::writeFailed(db, e);
    // a failure is never silent, even when the driver says nothing
    return error.isError() ? error : DbError::failure(QString());
}
}

bool DbStatement::runPrepared(QSqlDatabase db, QSqlQuery &q, const QVariantMap &values, DbError *error)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (q.exec())
        return true;
    if (error)
        *error = failed(db, q.lastError());
    return false;
}

bool DbStatement::run(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantMap &values, DbError *error)
{
    if (!q.prepare(sql)) {
        if (error)
            *error = failed(db, q.lastError());
        return false;
    }
    return runPrepared(db, q, values, error);
}

bool DbStatement::read(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantMap &values, DbError *error)
{
    return DbAccess::read(
        db, q,
        [&](QSqlQuery &r) {
        // Preparing and binding belong inside the callback: a second attempt on a reopened
        // connection starts from a query that knows neither the statement nor its values.
        r.prepare(sql);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r.bindValue(it.key(), it.value());
        },
        error);
}

bool DbStatement::exec(QSqlDatabase db, const QString &sql, DbError *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = failed(db, q.lastError());
    return false;
}

DbError DbStatement::failure(QSqlDatabase db, const QSqlError &error) { return failed(db, error); }

DbStatement::Prepared::Prepared(QSqlDatabase db, const QString &sql) : m_db(db), m_sql(sql), m_q(db) { prepare(); }

void DbStatement::Prepared::prepare()
{
    // Has to be set before the statement is prepared to take effect; rows are then not cached for
    // going back.
    m_q.setForwardOnly(true);
    // A default QSqlError is not valid, which is how exec() knows that the prepare succeeded.
    m_prepareError = m_q.prepare(m_sql) ? QSqlError() : m_q.lastError();
}

bool DbStatement::Prepared::exec(DbError *error)
{
    // a statement that did not prepare keeps that cause: running it anyway gives a driver
    // error without one
    if (m_prepareError.isValid()) {
        if (error)
            *error = DbError(m_prepareError);
        return false;
    }
    if (m_q.exec())
        return true;
    // Worked out even when the caller wants no error, because the kind decides whether the
    // statement must be prepared again.
    const DbError e = failed(m_db, m_q.lastError());
    if (e.kind() == DbError::Kind::ConnectionLost) {
        // the reopened connection knows nothing of the statement
        m_q = QSqlQuery(m_db);
        // Only prepared, not run again: this run still fails, and the caller must bind its values
        // anew for the next one.
        prepare();
    }
    if (error)
        *error = e;
    return false;
}

bool DbStatement::Prepared::run(const QVariantMap &values, DbError *error)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_q.bindValue(it.key(), it.value());
    return exec(error);
}

bool DbStatement::Prepared::run(const QVariantList &values, DbError *error)
{
    // Positions count from 0, in the order of the "?" marks.
    for (int i = 0; i < values.size(); ++i)
        m_q.bindValue(i, values[i]);
    return exec(error);
}

bool DbStore::fail(QSqlDatabase db, const QSqlError &error) const
{
    m_error = failed(db, error);
    return false;
}
