/*
 * Flattens a category's place in a tree into nine columns, its own ID and up to eight ancestors,
 * so that a filter finds a whole subtree by plain comparisons, without recursion.
 * CategoryFilingOf() fills the columns by following parent links, and CategoryCondition() compares
 * the same columns with one node.
 */
#include "core/categoryfiling.h"
#include <QSqlQuery>

namespace {
int pidOf(QSqlQuery &q, int id)
{
    q.bindValue(0, id);
    if (q.exec() && q.next())
        return q.value(0).toInt();
    return 0;
}
}

QStringList TCategoryFiling::columns()
{
    return {QStringLiteral("jiid"), QStringLiteral("fid"), QStringLiteral("fid2"), QStringLiteral("fid3"),
            QStringLiteral("fid4"), QStringLiteral("fid5"), QStringLiteral("fid6"), QStringLiteral("fid7"),
            QStringLiteral("fid8")};
}

QVariantList TCategoryFiling::values() const
{
    QVariantList v{jiid};
    for (int f : fid)
        v << f;
    return v;
}

void TCategoryFiling::bindTo(QSqlQuery &q, const QString &prefix) const
{
    const QStringList cols = columns();
    const QVariantList vals = values();
    // Names and values are paired by index alone, so columns() and values() must keep the same
    // order.
    for (int i = 0; i < cols.size(); ++i)
        q.bindValue(prefix + cols[i], vals[i]);
}

void TCategoryCondition::bindTo(QSqlQuery &q) const
{
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bindValue(it.key(), it.value());
}

TCategoryCondition CategoryCondition(int nodeId, const QString &alias, const QString &param)
{
    TCategoryCondition c;
    if (nodeId <= 0)
        return c;
    QStringList parts;
    const QStringList cols = TCategoryFiling::columns();
    for (int i = 0; i < cols.size(); ++i) {
        const QString name = QStringLiteral(":%1%2").arg(param).arg(i);
        parts << alias + cols[i] + QStringLiteral(" = ") + name;
        c.values.insert(name, nodeId);
    }
    c.sql = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return c;
}

TCategoryFiling CategoryFilingOf(const QSqlDatabase &db, const QString &table, int nodeId,
                                 const QString &idColumn, const QString &parentColumn)
{
    TCategoryFiling f;
    f.jiid = qMax(0, nodeId);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(parentColumn, table, idColumn));
    int cur = f.jiid;
    for (int &a : f.fid) {
        // If 7 lies under 3 and 3 is top-level, filing under 7 gives jiid 7, fid 3 and zeros after
        // it. Once cur is 0 no more queries run, and a loop in the parent links ends after eight
        // steps.
        cur = cur > 0 ? pidOf(q, cur) : 0;
        a = cur;
    }
    return f;
}

// ---- tree utility
