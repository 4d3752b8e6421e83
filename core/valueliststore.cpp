#include "core/valueliststore.h"
#include "core/sqldialect.h"
#include <QSqlQuery>
#include <QVariant>

ValueListStore::ValueListStore(QSqlDatabase db) : m_db(db) {}

QString ValueListStore::listStatement()
{
    return QStringLiteral("SELECT bz, nr, iid FROM x_fzb ORDER BY bz, nr");
}

QStringList ValueListStore::values(const QString &bz) const
{
    QStringList out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT DISTINCT nr FROM x_fzb WHERE bz = :bz AND nr IS NOT NULL ORDER BY nr"));
    q.bindValue(QStringLiteral(":bz"), bz);
    if (q.exec())
        while (q.next())
            out << q.value(0).toString();
    return out;
}

bool ValueListStore::present(const QString &bz, const QString &nr) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM x_fzb WHERE bz = :bz AND nr = :nr"));
    q.bindValue(QStringLiteral(":bz"), bz);
    q.bindValue(QStringLiteral(":nr"), nr);
    return q.exec() && q.next();
}

bool ValueListStore::save(const QString &bzText, const QString &nrText)
{
    const QString bz = bzText.trimmed();
    const QString nr = nrText.trimmed();
    m_error = QSqlError();
    if (!m_db.transaction()) {
        m_error = m_db.lastError();
        return false;
    }
    QSqlQuery del(m_db);
    del.prepare(QStringLiteral("DELETE FROM x_fzb WHERE bz = :bz AND nr = :nr"));
    del.bindValue(QStringLiteral(":bz"), bz);
    del.bindValue(QStringLiteral(":nr"), nr);
    bool ok = del.exec();
    QSqlError failure = del.lastError();
    if (ok) {
        QSqlQuery ins(m_db);
        ins.prepare(QStringLiteral("INSERT INTO x_fzb (bz, nr) VALUES (:bz, :nr)"));
        ins.bindValue(QStringLiteral(":bz"), bz);
        ins.bindValue(QStringLiteral(":nr"), nr);
        ok = ins.exec();
        failure = ins.lastError();
    }
    QString commitError;
    if (SqlDialect::finishTransaction(m_db, ok, &commitError))
        return true;
    // another desk saved the same value in the meantime: it is in its list once
    if (present(bz, nr))
        return true;
    m_error = ok ? QSqlError(QString(), commitError, QSqlError::TransactionError) : failure;
    return false;
}

bool ValueListStore::remove(int iid)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM x_fzb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (q.exec())
        return true;
    m_error = q.lastError();
    return false;
}
