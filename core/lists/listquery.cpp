#include "core/lists/listquery.h"
#include "core/lists/categoryfiling.h"
#include "core/data/sqldialect.h"
#include "core/data/textsearch.h"
#include <QSqlQuery>
#include <QStringList>

namespace {
TGridQuery list(const TListSource &s, const QString &order)
{
    TGridQuery q;
    q.columns = s.columns;
    q.from = s.table;
    q.orderBy = order;
    q.textTable = s.table;
    return q;
}
}

TGridQuery ListQuery::all(const TListSource &s) { return list(s, s.categoryOrder); }

TGridQuery ListQuery::category(const QSqlDatabase &db, const TListSource &s, const QString &categoryTable, int nodeId)
{
    TGridQuery q = list(s, s.categoryOrder);
    const TCategoryCondition c = CategoryCondition(db, categoryTable, s.table, nodeId);
    q.where = c.sql;
    q.values = c.values;
    if (!c.isAll())
        q.countSql = c.countSql();
    return q;
}

TGridQuery ListQuery::search(const QSqlDatabase &db, const TListSource &s, const QString &text)
{
    TGridQuery q = list(s, s.searchOrder.isEmpty() ? s.categoryOrder : s.searchOrder);
    QStringList contains, starts;
    for (const TSearchColumn &c : s.search)
        (c.match == TMatch::Contains ? contains : starts) << c.column;
    QStringList where;
    if (!contains.isEmpty()) {
        const TTextCondition c = TextSearch::contains(db, s.table, contains, text);
        where << c.where;
        q.values.insert(c.values);
        if (starts.isEmpty()) {
            q.indexedWhere = c.indexedWhere;
            q.countSql = c.countSql;
        }
    }
    if (!starts.isEmpty()) {
        // a name's beginning as typed: its own "%" and "_" are themselves
        const QString like = SqlDialect::likeOperator(db);
        for (int i = 0; i < starts.size(); ++i) {
            const QString name = QStringLiteral(":sw%1").arg(i);
            where << QStringLiteral("%1 %2 %3%4").arg(starts[i], like, name, QLatin1String(SqlDialect::LikeEscape));
            q.values.insert(name, SqlDialect::startsWithPattern(text));
        }
    }
    q.where = where.join(QStringLiteral(" OR "));
    if (!contains.isEmpty() && !starts.isEmpty()) {
        // a value that begins with the text contains its runs between wildcards: the text
        // index over both kinds of column names every candidate, the whole condition decides
        const TTextCondition c = TextSearch::contains(db, s.table, contains + starts, text,
                                                      TextSearch::Wildcards::Typed, QString(), QStringLiteral("tx"));
        if (!c.indexedWhere.isEmpty()) {
            q.indexedWhere = QStringLiteral("(%1) AND (%2)").arg(c.indexedWhere, q.where);
            q.values.insert(c.values);
        }
    }
    return q;
}

QSqlRecord ListQuery::row(const QSqlDatabase &db, const TListSource &s, const QVariant &iid, QSqlError *error)
{
    QSqlQuery q(db);
    const bool prepared = q.prepare(QStringLiteral("SELECT * FROM %1 WHERE iid = :iid").arg(s.table));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (!prepared || !q.exec()) {
        *error = q.lastError();
        return {};
    }
    *error = QSqlError();
    return q.next() ? q.record() : QSqlRecord();
}

QSqlError ListQuery::deleteRow(const QSqlDatabase &db, const TListSource &s, const QVariant &iid)
{
    QSqlQuery q(db);
    const bool prepared = q.prepare(QStringLiteral("DELETE FROM %1 WHERE iid = :iid").arg(s.table));
    q.bindValue(QStringLiteral(":iid"), iid);
    return prepared && q.exec() ? QSqlError() : q.lastError();
}
