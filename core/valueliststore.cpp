/*
 * Reads and edits the rows of x_fzb, each a value under a flag with a row id. Saving deletes and
 * reinserts the pair inside one transaction, and removal works by row id. Both leave the reason
 * for a failure in m_error, while reading a list reports a failure only as an empty result.
 */
#include "core/valueliststore.h"
#include "core/dbaccess.h"
#include "core/sqldialect.h"
#include <QSqlQuery>
#include <QVariant>

ValueListStore::ValueListStore(QSqlDatabase db) : m_db(db) {}

// Carries iid along because remove() needs it to address a row.
QString ValueListStore::listStatement()
{
    return QStringLiteral("SELECT bz, nr, iid FROM x_fzb ORDER BY bz, nr");
}

QStringList ValueListStore::values(const QString &bz) const
{
    QStringList out;
    QSqlQuery q(m_db);
    // The callback only prepares and binds; DbAccess::read() is handed the query along with it. If
    // the read fails, the caller gets an empty list, just as for a flag without values.
    const bool ok = DbAccess::read(m_db, q, [&bz](QSqlQuery &q) {
        q.prepare(QStringLiteral("SELECT DISTINCT nr FROM x_fzb WHERE bz = :bz AND nr IS NOT NULL ORDER BY nr"));
        q.bindValue(QStringLiteral(":bz"), bz);
    });
    if (ok)
        while (q.next())
            out << q.value(0).toString();
    return out;
}

// A failed query counts as absent, so save() then keeps its error.
bool ValueListStore::present(const QString &bz, const QString &nr) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM x_fzb WHERE bz = :bz AND nr = :nr"));
    q.bindValue(QStringLiteral(":bz"), bz);
    q.bindValue(QStringLiteral(":nr"), nr);
    return q.exec() && q.next();
}

bool ValueListStore::save(const QString &flag, const QString &value)
{
    QString bz = flag.trimmed();
    QString nr = value.trimmed();
    // The check runs before the transaction opens, so a text that is refused leaves nothing to
    // roll back. The assignment also replaces the error of an earlier call.
    m_error = DbAccess::fitTexts(m_db, QStringLiteral("x_fzb"),
                                 {{QStringLiteral("bz"), QStringLiteral("标志"), &bz},
                                  {QStringLiteral("nr"), QStringLiteral("内容"), &nr}});
    if (m_error.isError())
        return false;
    QSqlError begin;
    if (!SqlDialect::beginWrite(m_db, &begin)) {
        m_error = DbAccess::writeFailed(m_db, begin);
        return false;
    }
    QSqlQuery del(m_db);
    del.prepare(QStringLiteral("DELETE FROM x_fzb WHERE bz = :bz AND nr = :nr"));
    del.bindValue(QStringLiteral(":bz"), bz);
    del.bindValue(QStringLiteral(":nr"), nr);
    // Deleting no row is still a success, which is the normal case for a new value.
    bool ok = del.exec();
    if (!ok) {
        m_error = DbAccess::writeFailed(m_db, del.lastError());
    } else {
        QSqlQuery ins(m_db);
        ins.prepare(QStringLiteral("INSERT INTO x_fzb (bz, nr) VALUES (:bz, :nr)"));
        ins.bindValue(QStringLiteral(":bz"), bz);
        ins.bindValue(QStringLiteral(":nr"), nr);
        ok = ins.exec();
        if (!ok)
            m_error = DbAccess::writeFailed(m_db, ins.lastError());
    }
    // Reached after success and failure alike, so a transaction that was begun is always handed
    // over to be ended.
    if (SqlDialect::finishTransaction(m_db, ok, &m_error))
        return true;
    // another desk saved the same value meanwhile: it stands in its list once
    if (m_error.kind() == DbError::Kind::Duplicate && present(bz, nr)) {
        // The pair is in the table, which is what the caller wanted, so the duplicate error is
        // cleared.
        m_error = DbError();
        return true;
    }
    return false;
}

// An iid that matches no row also returns true, since the statement itself succeeds.
bool ValueListStore::remove(int iid)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM x_fzb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (q.exec())
        return true;
    m_error = DbAccess::writeFailed(m_db, q.lastError());
    return false;
}
