#include "core/staffstore.h"
#include "core/dbaccess.h"
#include <QSqlQuery>
#include <QVariant>

StaffStore::StaffStore(QSqlDatabase db) : m_db(db) {}

TListSource StaffStore::listSource()
{
    TListSource s;
    s.table = QStringLiteral("jf_ygb");
    s.columns = QStringLiteral("iid, ygxm, pyzjh, gz, cjmc, lxdh, bzsm");
    s.search = {{QStringLiteral("ygxm"), TMatch::StartsWith}, {QStringLiteral("pyzjh"), TMatch::StartsWith}};
    s.searchOrder = QStringLiteral("iid");
    return s;
}

TListStatement StaffStore::search(const QSqlDatabase &db, const QString &nameOrMnemonic, const QString &contact)
{
    QList<QPair<QString, QVariant>> equal;
    if (!contact.isEmpty())
        equal.append({QStringLiteral("lxdh"), contact});
    return ListQuery::search(db, listSource(), nameOrMnemonic, equal);
}

QStringList StaffStore::distinct(const QString &column) const
{
    QStringList out;
    QSqlQuery q(m_db);
    const bool ok = DbAccess::read(m_db, q, [&column](QSqlQuery &q) {
        q.prepare(QStringLiteral("SELECT DISTINCT %1 FROM jf_ygb WHERE %1 IS NOT NULL AND %1 <> '' ORDER BY %1").arg(column));
    });
    if (ok)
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

bool StaffStore::fitTexts(Record &r)
{
    m_error = DbAccess::fitTexts(m_db, QStringLiteral("jf_ygb"),
                                 {{QStringLiteral("ygxm"), QStringLiteral("员工姓名"), &r.ygxm},
                                  {QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), &r.pyzjh},
                                  {QStringLiteral("gz"), QStringLiteral("工种"), &r.gz},
                                  {QStringLiteral("cjmc"), QStringLiteral("车间名称"), &r.cjmc},
                                  {QStringLiteral("lxdh"), QStringLiteral("联系方式"), &r.lxdh},
                                  {QStringLiteral("bzsm"), QStringLiteral("备注说明"), &r.bzsm}});
    return !m_error.isError();
}

int StaffStore::insert(const Record &typed)
{
    Record r = typed;
    if (!fitTexts(r))
        return 0;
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
        m_error = DbAccess::writeFailed(m_db, q.lastError());
        return 0;
    }
    const int iid = q.lastInsertId().toInt();
    return iid != 0 ? iid : iidByName(r.ygxm);
}

bool StaffStore::update(int iid, const Record &typed, bool withMnemonic)
{
    Record r = typed;
    if (!fitTexts(r))
        return false;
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
        m_error = DbAccess::writeFailed(m_db, q.lastError());
        return false;
    }
    if (q.numRowsAffected() == 0) {
        m_error = DbError::failure(QStringLiteral("这名员工已经被删除了"));
        return false;
    }
    return true;
}

bool StaffStore::remove(int iid)
{
    const QSqlError e = ListQuery::deleteRow(m_db, listSource(), iid);
    if (e.type() == QSqlError::NoError)
        return true;
    m_error = DbAccess::writeFailed(m_db, e);
    return false;
}
