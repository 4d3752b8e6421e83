#include "core/lists/categoryfiling.h"
#include "core/data/dbstore.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <algorithm>

namespace {
int pidOf(DbStatement::Prepared &parent, int id)
{
    const int pid = parent.run(QVariantList{id}) && parent.query().next() ? parent.query().value(0).toInt() : 0;
    parent.query().finish();
    return pid;
}
}

QStringList TCategoryFiling::columns() { return CategoryFilingColumns(); }

QList<TableDesc::Column> TCategoryFiling::tableColumns(const QList<TableDesc::Column> &before,
                                                       const QList<TableDesc::Column> &after)
{
    QList<TableDesc::Column> out = before;
    for (const QString &c : columns())
        out.append({c, TableDesc::Type::Integer});
    return out + after;
}

QString TCategoryFiling::columnsDdl()
{
    QStringList out;
    for (const QString &c : columns())
        out << c + QStringLiteral(" INTEGER");
    return out.join(QStringLiteral(", "));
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
    for (int i = 0; i < cols.size(); ++i)
        q.bindValue(prefix + cols[i], vals[i]);
}

void TCategoryCondition::bindTo(QSqlQuery &q) const
{
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bindValue(it.key(), it.value());
}

TCategoryCondition CategoryCondition(const QSqlDatabase &db, const QString &categoryTable, const QString &recordTable,
                                     int nodeId, const QString &alias, const QString &param)
{
    TCategoryCondition c;
    if (nodeId <= 0)
        return c;
    const TCategoryFiling f = CategoryFilingOf(db, categoryTable, nodeId);
    QStringList chain;   // top-down, the node last
    for (int i = 7; i >= 0; --i)
        if (f.fid[i] > 0)
            chain << QString::number(f.fid[i]);
    chain << QString::number(nodeId);
    // a record filed with the whole chain starts with it; one filed with its upper ancestors
    // left out (older rows, imports) starts further down: a range for each, none of them
    // holding a record that does not name the node
    const QString path = CategoryPathExpr(db);
    QStringList parts;
    for (int k = 0; k < chain.size(); ++k) {
        const QString prefix = QLatin1Char('/') + chain.mid(k).join(QLatin1Char('/')) + QLatin1Char('/');
        QString end = prefix;
        end.back() = QLatin1Char('0');   // every path that starts with the prefix: '0' follows '/'
        const QString lo = QStringLiteral(":%1lo%2").arg(param).arg(k), hi = QStringLiteral(":%1hi%2").arg(param).arg(k);
        const QString range = QStringLiteral("%1 >= %2 AND %1 < %3").arg(path, lo, hi);
        c.counts << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2)").arg(recordTable, range);
        parts << QStringLiteral("SELECT iid FROM %1 WHERE %2").arg(recordTable, range);
        c.values.insert(lo, prefix);
        c.values.insert(hi, end);
    }
    // the records through the ranges of the index, in a shape no planner turns into a scan
    // of the table, statistics or none
    c.sql = QStringLiteral("(%1iid IN (%2))").arg(alias, parts.join(QStringLiteral(" UNION ALL ")));
    return c;
}

QString TCategoryCondition::countSql() const { return QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + ")); }

TCategoryFiling CategoryFilingOf(const QSqlDatabase &db, const QString &table, int nodeId, const QString &idColumn,
                                 const QString &parentColumn)
{
    TCategoryFiling f;
    f.jiid = qMax(0, nodeId);
    DbStatement::Prepared parent(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(parentColumn, table, idColumn));
    int cur = f.jiid;
    for (int &a : f.fid) {
        cur = cur > 0 ? pidOf(parent, cur) : 0;
        a = cur;
    }
    return f;
}

// ---- tree utility
