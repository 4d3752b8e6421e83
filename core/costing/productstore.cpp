/*
 * Describes the product table, supplies the statements behind the product and customer lists, and
 * guards a new product's code against duplicates. The name and category look-ups run through one
 * helper that returns the first column of a read. The duplicate check hangs on the base class's
 * writeExtras hook: setNewCode must come before the save, and codeTaken tells afterwards whether
 * the code was the reason for a refusal.
 */
#include "core/costing/productstore.h"
#include "core/data/dbaccess.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <QVariant>

namespace {
// Shared by the editor's list source and both product lists, so a row has the same columns in
// each; a change here changes all three.
const QString ListColumns = QStringLiteral("iid, djh, cpbh, cpmc, cplb, ddbh, khmc, bjrq, jhrq, ywy, zt, bzsm");
}

const TableDesc &ProductStore::table()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("g_cpxxb"),
                                {
                                    {QStringLiteral("djh"), T::Text, QStringLiteral("单据号")},
                                    {QStringLiteral("cpbh"), T::Text, QStringLiteral("产品编号")},
                                    {QStringLiteral("cpmc"), T::Text, QStringLiteral("产品名称")},
                                    {QStringLiteral("cplb"), T::Text, QStringLiteral("产品类别")},
                                    {QStringLiteral("khmc"), T::Text, QStringLiteral("客户名称")},
                                    {QStringLiteral("ddbh"), T::Text, QStringLiteral("订单编号")},
                                    {QStringLiteral("czy"), T::Text, QStringLiteral("操作员")},
                                    {QStringLiteral("jhrq"), T::DateTime, QStringLiteral("交货日期")},
                                    {QStringLiteral("bjrq"), T::Text, QStringLiteral("报价日期")},
                                    {QStringLiteral("zt"), T::Text, QStringLiteral("状态")},
                                    {QStringLiteral("ywy"), T::Text, QStringLiteral("业务员")},
                                    {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注说明")},
                                    {QStringLiteral("path"), T::Text, QStringLiteral("图纸或图片所在目录")},
                                    {QStringLiteral("path2"), T::Text, QStringLiteral("图纸或图片所在目录")},
                                    {QStringLiteral("path3"), T::Text, QStringLiteral("图纸或图片所在目录")},
                                    {QStringLiteral("sfxz"), T::Bool},
                                });
    return desc;
}

TListSource ProductStore::listSource()
{
    TListSource s;
    s.table = table().name();
    s.columns = ListColumns;
    return s;
}

ProductStore::ProductStore(QSqlDatabase db) : RecordStore(db, table()) {}

QString ProductStore::allProductsSql()
{
    return QStringLiteral("SELECT %1 FROM g_cpxxb ORDER BY jhrq, cpbh").arg(ListColumns);
}

QString ProductStore::customerProductsSql()
{
    return QStringLiteral("SELECT %1 FROM g_cpxxb WHERE khmc = :khmc ORDER BY jhrq, cpbh").arg(ListColumns);
}

QString ProductStore::customersSql() { return QStringLiteral("SELECT iid, khmc FROM dd_khmcb ORDER BY khmc"); }

QStringList ProductStore::texts(const QString &sql, const QVariantMap &values)
{
    // Forgets an earlier failure, so an empty list can be told from a failed read by the kept
    // error.
    fail({});
    QStringList out;
    QSqlQuery q(database());
    // The rows are walked once from the top, so the driver needn't cache them for moving back.
    q.setForwardOnly(true);
    if (!read(database(), q, sql, values))
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList ProductStore::categories()
{
    // The comparison drops NULL categories too, because a NULL never compares as true.
    return texts(QStringLiteral("SELECT DISTINCT cplb FROM g_cpxxb WHERE cplb <> '' ORDER BY cplb"));
}

QStringList ProductStore::customerNames(int limit)
{
    // A limit of 2 is enough to tell none, one and more apart without reading every customer.
    return texts(QStringLiteral("SELECT khmc FROM dd_khmcb ORDER BY khmc LIMIT :n"), {{QStringLiteral(":n"), limit}});
}

bool ProductStore::writeExtras()
{
    // Reset on each call, so the flag never carries over from an earlier save.
    m_codeTaken = false;
    // No new code was set, so there is nothing to check and no lock is taken.
    if (m_newCode.isEmpty())
        return true;
    DbError locked;
    // The lock must come before the look-up: were the order reversed, two desks could both find
    // the code free and both insert it.
    if (!SqlDialect::lockNumbering(database(), table().name(), &locked)) {
        fail(locked);
        return false;
    }
    QSqlQuery q(database());
    // A failed look-up also returns false but leaves codeTaken() false, so callers can tell it
    // from a taken code.
    if (!run(database(), q, QStringLiteral("SELECT 1 FROM g_cpxxb WHERE cpbh = :cpbh"),
             {{QStringLiteral(":cpbh"), m_newCode}}))
        return false;
    m_codeTaken = q.next();
    // The refusal is kept as a duplicate error, and the false returned below reports the step as
    // failed.
    if (m_codeTaken)
        fail(DbError::duplicate());
    return !m_codeTaken;
}
