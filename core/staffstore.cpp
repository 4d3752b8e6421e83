#include "core/staffstore.h"
#include "core/dbfailure.h"
#include "core/sqldialect.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QString Columns = QStringLiteral("ygxm, pyzjh, gz, cjmc, lxdh, bzsm, iid");
}

StaffStore::StaffStore(QSqlDatabase db) : m_db(db) {}

void StaffStore::searchStatement(const QSqlDatabase &db, const QString &nameOrMnemonic, const QString &contact,
                                 QString *sql, QVariantMap *values)
{
    const QString like = SqlDialect::likeOperator(db);
    QString where = QStringLiteral("(ygxm %1 :ygxm OR pyzjh %1 :pyzjh)").arg(like);
    const QString pattern = nameOrMnemonic + QLatin1Char('%');
    values->insert(QStringLiteral(":ygxm"), pattern);
    values->insert(QStringLiteral(":pyzjh"), pattern);
    if (!contact.isEmpty()) {
        where += QStringLiteral(" AND lxdh = :lxdh");
        values->insert(QStringLiteral(":lxdh"), contact);
    }
    *sql = QStringLiteral("SELECT %1 FROM jf_ygb WHERE %2 ORDER BY iid").arg(Columns, where);
}

QStringList StaffStore::distinct(const QString &column) const
{
    QStringList out;
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("SELECT DISTINCT %1 FROM jf_ygb WHERE %1 IS NOT NULL AND %1 <> '' ORDER BY %1").arg(column)))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

QStringList StaffStore::trades() const { return distinct(QStringLiteral("gz")); }

QStringList StaffStore::workshops() const { return distinct(QStringLiteral("cjmc")); }

int StaffStore::iidByName(const QString &ygxm) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT iid FROM jf_ygb WHERE ygxm = :ygxm"));
    q.bindValue(QStringLiteral(":ygxm"), ygxm);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

int StaffStore::insert(const Record &r)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO jf_ygb (ygxm, pyzjh, lxdh, bzsm, gz, cjmc) "
                             "VALUES (:ygxm, :pyzjh, :lxdh, :bzsm, :gz, :cjmc)"));
    q.bindValue(QStringLiteral(":ygxm"), r.ygxm);
    q.bindValue(QStringLiteral(":pyzjh"), r.pyzjh);
    q.bindValue(QStringLiteral(":lxdh"), r.lxdh);
    q.bindValue(QStringLiteral(":bzsm"), r.bzsm);
    q.bindValue(QStringLiteral(":gz"), r.gz);
    q.bindValue(QStringLiteral(":cjmc"), r.cjmc);
    if (!q.exec()) {
        // another desk saved the same name first
        m_error = iidByName(r.ygxm) != 0 ? QStringLiteral("员工“%1”已经存在").arg(r.ygxm) : DbFailure::cause(q.lastError());
        return 0;
    }
    const int iid = q.lastInsertId().toInt();
    return iid != 0 ? iid : iidByName(r.ygxm);
}

bool StaffStore::update(int iid, const Record &r, bool withMnemonic)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE jf_ygb SET ygxm = :ygxm, lxdh = :lxdh, bzsm = :bzsm, gz = :gz, cjmc = :cjmc%1 "
                             "WHERE iid = :iid")
                  .arg(withMnemonic ? QStringLiteral(", pyzjh = :pyzjh") : QString()));
    q.bindValue(QStringLiteral(":ygxm"), r.ygxm);
    q.bindValue(QStringLiteral(":lxdh"), r.lxdh);
    q.bindValue(QStringLiteral(":bzsm"), r.bzsm);
    q.bindValue(QStringLiteral(":gz"), r.gz);
    q.bindValue(QStringLiteral(":cjmc"), r.cjmc);
    if (withMnemonic)
        q.bindValue(QStringLiteral(":pyzjh"), r.pyzjh);
    q.bindValue(QStringLiteral(":iid"), iid);
    if (!q.exec()) {
        const int holder = iidByName(r.ygxm);
        m_error = holder != 0 && holder != iid ? QStringLiteral("员工“%1”已经存在").arg(r.ygxm)
                                               : DbFailure::cause(q.lastError());
        return false;
    }
    if (q.numRowsAffected() == 0) {
        m_error = QStringLiteral("这名员工已经被删除了");
        return false;
    }
    return true;
}

bool StaffStore::remove(int iid)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM jf_ygb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (q.exec())
        return true;
    m_error = DbFailure::cause(q.lastError());
    return false;
}
