#include "core/processstore.h"
#include "core/categoryfiling.h"
#include "core/sqldialect.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QString CategoryTable = QStringLiteral("jf_qybgxmc");

QStringList distinct(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(sql))
        while (q.next())
            out << q.value(0).toString();
    return out;
}
}

ProcessStore::ProcessStore(QSqlDatabase db) : m_db(db) {}

void ProcessStore::searchStatement(const QSqlDatabase &db, const QString &name, QString *sql, QVariantMap *values)
{
    values->clear();
    if (name.isEmpty()) {
        *sql = QStringLiteral("SELECT %1 FROM g_jgdjb ORDER BY gxmc").arg(ListColumns);
        return;
    }
    *sql = QStringLiteral("SELECT %1 FROM g_jgdjb WHERE gxmc %2 :gxmc%3 ORDER BY gxmc")
               .arg(ListColumns, SqlDialect::likeOperator(db), QLatin1String(SqlDialect::LikeEscape));
    values->insert(QStringLiteral(":gxmc"), SqlDialect::startsWithPattern(name));
}

QStringList ProcessStore::names() const
{
    return distinct(m_db, QStringLiteral("SELECT DISTINCT gxmc FROM g_jgdjb ORDER BY gxmc"));
}

QStringList ProcessStore::units() const
{
    return distinct(m_db, QStringLiteral("SELECT DISTINCT dw FROM g_jgdjb WHERE dw IS NOT NULL AND dw <> '' ORDER BY dw"));
}

int ProcessStore::iidByName(const QString &gxmc) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT iid FROM g_jgdjb WHERE gxmc = :gxmc"));
    q.bindValue(QStringLiteral(":gxmc"), gxmc);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

bool ProcessStore::fail(const QSqlQuery &q)
{
    m_error = q.lastError();
    return false;
}

int ProcessStore::insert(const Record &r, int nodeId)
{
    const TCategoryFiling filing = CategoryFilingOf(m_db, CategoryTable, nodeId);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
        "INSERT INTO g_jgdjb (gxmc, pyzjh, dj1, dj2, sfzl, sfrcl, sfbmcl, bzsm, drq, sfag, dldj, jxdj, jiid, fid, "
        "fid2, fid3, fid4, fid5, fid6, fid7, fid8, jgfs, dw, mclb) VALUES (:gxmc, :pyzjh, :dj1, :dj2, :sfzl, :sfrcl, "
        ":sfbmcl, :bzsm, :drq, :sfag, :dldj, :jxdj, :jiid, :fid, :fid2, :fid3, :fid4, :fid5, :fid6, :fid7, :fid8, "
        ":jgfs, :dw, :mclb)"));
    q.bindValue(QStringLiteral(":gxmc"), r.gxmc);
    q.bindValue(QStringLiteral(":pyzjh"), r.pyzjh);
    q.bindValue(QStringLiteral(":dj1"), r.dj2);
    q.bindValue(QStringLiteral(":dj2"), r.dj2);
    q.bindValue(QStringLiteral(":sfzl"), r.sfzl);
    q.bindValue(QStringLiteral(":sfrcl"), r.sfrcl);
    q.bindValue(QStringLiteral(":sfbmcl"), r.sfbmcl);
    q.bindValue(QStringLiteral(":bzsm"), r.bzsm);
    q.bindValue(QStringLiteral(":drq"), SqlDialect::toDb(m_db, r.drq));
    q.bindValue(QStringLiteral(":sfag"), r.sfag);
    q.bindValue(QStringLiteral(":dldj"), r.dldj);
    q.bindValue(QStringLiteral(":jxdj"), r.jxdj);
    filing.bindTo(q);
    q.bindValue(QStringLiteral(":jgfs"), r.jgfs);
    q.bindValue(QStringLiteral(":dw"), r.dw);
    q.bindValue(QStringLiteral(":mclb"), r.mclb);
    if (!q.exec()) {
        fail(q);
        return 0;
    }
    const int iid = q.lastInsertId().toInt();
    return iid > 0 ? iid : iidByName(r.gxmc);
}

bool ProcessStore::update(int iid, const Record &r)
{
    QSqlQuery q(m_db);
    // a renamed process takes the mnemonic of its new name
    q.prepare(QStringLiteral(
        "UPDATE g_jgdjb SET pyzjh = CASE WHEN gxmc = :same THEN pyzjh ELSE :pyzjh END, gxmc = :gxmc, dj1 = :dj1, "
        "dj2 = :dj2, sfrcl = :sfrcl, sfbmcl = :sfbmcl, bzsm = :bzsm, drq = :drq, dldj = :dldj, jxdj = :jxdj, "
        "jgfs = :jgfs, dw = :dw WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":same"), r.gxmc);
    q.bindValue(QStringLiteral(":pyzjh"), r.pyzjh);
    q.bindValue(QStringLiteral(":gxmc"), r.gxmc);
    q.bindValue(QStringLiteral(":dj1"), r.dj2);
    q.bindValue(QStringLiteral(":dj2"), r.dj2);
    q.bindValue(QStringLiteral(":sfrcl"), r.sfrcl);
    q.bindValue(QStringLiteral(":sfbmcl"), r.sfbmcl);
    q.bindValue(QStringLiteral(":bzsm"), r.bzsm);
    q.bindValue(QStringLiteral(":drq"), SqlDialect::toDb(m_db, r.drq));
    q.bindValue(QStringLiteral(":dldj"), r.dldj);
    q.bindValue(QStringLiteral(":jxdj"), r.jxdj);
    q.bindValue(QStringLiteral(":jgfs"), r.jgfs);
    q.bindValue(QStringLiteral(":dw"), r.dw);
    q.bindValue(QStringLiteral(":iid"), iid);
    if (!q.exec())
        return fail(q);
    if (q.numRowsAffected() == 0) {
        m_error = QSqlError(QString(), QStringLiteral("这条工序已被删除。"));
        return false;
    }
    return true;
}

bool ProcessStore::remove(int iid)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM g_jgdjb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    return q.exec() || fail(q);
}
