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
    if (text.isEmpty() && !s.search.isEmpty()) {
        // "%" begins and is part of every value but NULL: no pattern to test on each row
        const TTextCondition c = TextSearch::contains(db, s.table, contains + starts, text);
        q.where = c.where;
        q.countSql = c.countSql;
        return q;
    }
    QStringList where;
    TTextCondition found;   // the contains-columns' condition
    // PostgreSQL's one index over every text column is asked once, below, for both kinds
    const bool askOnce = SqlDialect::isPostgres(db) && !starts.isEmpty();
    if (!contains.isEmpty()) {
        const TTextCondition c = TextSearch::contains(db, askOnce ? QString() : s.table, contains, text);
        where << c.where;
        q.values.insert(c.values);
        if (starts.isEmpty()) {
            q.indexedWhere = c.indexedWhere;
            q.countSql = c.countSql;
            q.indexedShare = c.share;
        }
        found = c;
    }
    if (!starts.isEmpty()) {
        // a name's beginning as typed: its own "%" and "_" are themselves
        const QString like = SqlDialect::likeOperator(db);
        for (int i = 0; i < starts.size(); ++i) {
            const QString name = QStringLiteral(":sw%1").arg(i);
            // first: a beginning is decided at the value's first characters, and a row it
            // takes is not tested further
            where.insert(i, QStringLiteral("%1 %2 %3%4").arg(starts[i], like, name, QLatin1String(SqlDialect::LikeEscape)));
            q.values.insert(name, SqlDialect::startsWithPattern(text));
        }
    }
    q.where = where.join(QStringLiteral(" OR "));
    if (!contains.isEmpty() && !starts.isEmpty()) {
        // SQLite: the contains-columns' rows found by the index alone; a code's beginning
        // decided among the rows whose code contains the text, and those the index cannot cut
        // (a text the index gave up on as common is the same text over the code: not asked again)
        const TTextCondition b = found.keys.isEmpty()
                                     ? TTextCondition()
                                     : TextSearch::contains(db, s.table, starts, text, TextSearch::Wildcards::Literal,
                                                            QString(), QStringLiteral("tb"));
        if (!found.keys.isEmpty() && !b.keys.isEmpty()) {
            QStringList maybe{b.keys};
            for (const QString &k : {b.recheckKeys, found.recheckKeys})
                if (!k.isEmpty())
                    maybe << k;
            const QString others = maybe.join(QStringLiteral(" UNION "));
            const QString key = QStringLiteral("iid");
            q.indexedWhere = QStringLiteral("(%1 IN (%2) OR (%1 IN (%3) AND (%4)))").arg(key, found.keys, others, q.where);
            q.countSql = QStringLiteral("SELECT COUNT(*) FROM (%1 UNION SELECT %2 FROM %3 WHERE %2 IN (%4) AND (%5))")
                             .arg(found.keys, key, s.table, others, q.where);
            q.values.insert(b.values);
            q.indexedShare = found.share < 0 || b.share < 0 ? -1 : found.share + b.share;
            return q;
        }
        // a value that begins with the text contains its runs between wildcards: the text
        // index over both kinds of column names every candidate, the whole condition decides
        const TTextCondition c = found.indexedWhere.isEmpty() && !askOnce
                                     ? TTextCondition()
                                     : TextSearch::contains(db, s.table, contains + starts, text,
                                                            TextSearch::Wildcards::Typed, QString(), QStringLiteral("tx"));
        if (!c.indexedWhere.isEmpty()) {
            q.indexedWhere = QStringLiteral("(%1) AND (%2)").arg(c.indexedWhere, q.where);
            q.values.insert(c.values);
            q.indexedShare = c.share;
        }
    }
    return q;
}

QSqlRecord ListQuery::row(const QSqlDatabase &db, const TListSource &s, const QVariant &iid, DbError *error)
{
    QSqlQuery q(db);
    const bool prepared = q.prepare(QStringLiteral("SELECT * FROM %1 WHERE iid = :iid").arg(s.table));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (!prepared || !q.exec()) {
        *error = q.lastError();
        return {};
    }
    *error = DbError();
    return q.next() ? q.record() : QSqlRecord();
}

DbError ListQuery::deleteRow(const QSqlDatabase &db, const TListSource &s, const QVariant &iid)
{
    QSqlQuery q(db);
    const bool prepared = q.prepare(QStringLiteral("DELETE FROM %1 WHERE iid = :iid").arg(s.table));
    q.bindValue(QStringLiteral(":iid"), iid);
    return prepared && q.exec() ? DbError() : DbError(q.lastError());
}
