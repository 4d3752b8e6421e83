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
        r.prepare(sql);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r.bindValue(it.key(), it.value());
        },
        error);
}

bool DbStore::fail(QSqlDatabase db, const QSqlError &error) const
{
    m_error = failed(db, error);
    return false;
}
