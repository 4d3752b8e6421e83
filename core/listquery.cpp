/*
 * Builds the SELECT statements for a list described by a TListSource and reads or deletes single
 * rows by iid. all(), category() and search() do not touch the data: they return SQL text together
 * with the values to bind, and the caller runs it. row() and deleteRow() run their query at once
 * and report a QSqlError.
 */
#include "core/listquery.h"
#include "core/categoryfiling.h"
#include "core/sqldialect.h"
#include <QSqlQuery>
#include <QStringList>

namespace {
// Table and column names cannot be bound as values and go into the SQL as they are, so a
// TListSource must hold the program's own names, not typed text.
QString select(const TListSource &s) { return QStringLiteral("SELECT %1 FROM %2").arg(s.columns, s.table); }
}

TListStatement ListQuery::all(const TListSource &s)
{
    return {select(s) + QStringLiteral(" ORDER BY ") + s.categoryOrder, {}};
}

TListStatement ListQuery::category(const TListSource &s, int nodeId)
{
    const TCategoryCondition c = CategoryCondition(nodeId);
    if (c.isAll())
        return all(s);
    // The values belong to placeholders inside c.sql, so the two have to travel together.
    return {select(s) + QStringLiteral(" WHERE ") + c.sql + QStringLiteral(" ORDER BY ") + s.categoryOrder, c.values};
}

TListStatement ListQuery::search(const QSqlDatabase &db, const TListSource &s, const QString &text)
{
    const QString like = SqlDialect::likeOperator(db);
    TListStatement st;
    QStringList parts;
    for (int i = 0; i < s.search.size(); ++i) {
        // One placeholder per column, :s0, :s1 and so on, because the pattern can differ from
        // column to column.
        const QString name = QStringLiteral(":s%1").arg(i);
        // the typed text matches as typed: its own % and _ are no wildcards
        parts << QStringLiteral("%1 %2 %3%4").arg(s.search[i].column, like, name, QLatin1String(SqlDialect::LikeEscape));
        const QString tail = SqlDialect::startsWithPattern(text);
        // The % in front lets the starts-with pattern match anywhere in the column.
        st.values.insert(name, s.search[i].match == TMatch::Contains ? QLatin1Char('%') + tail : tail);
    }
    st.sql = select(s);
    // Without search columns a bare WHERE would be invalid SQL, so the condition is left out and
    // the whole list comes back.
    if (!parts.isEmpty())
        st.sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" OR "));
    st.sql += QStringLiteral(" ORDER BY ") + (s.searchOrder.isEmpty() ? s.categoryOrder : s.searchOrder);
    return st;
}

// An empty record with no error means that no row has this iid; error must not be null.
QSqlRecord ListQuery::row(const QSqlDatabase &db, const TListSource &s, const QVariant &iid, QSqlError *error)
{
    QSqlQuery q(db);
    const bool prepared = q.prepare(QStringLiteral("SELECT * FROM %1 WHERE iid = :iid").arg(s.table));
    q.bindValue(QStringLiteral(":iid"), iid);
    // After a failed prepare exec() is skipped, so lastError() still tells why the prepare failed.
    if (!prepared || !q.exec()) {
        *error = q.lastError();
        return {};
    }
    *error = QSqlError();
    return q.next() ? q.record() : QSqlRecord();
}

// An iid that matches no row is not an error: the DELETE succeeds and removes nothing.
QSqlError ListQuery::deleteRow(const QSqlDatabase &db, const TListSource &s, const QVariant &iid)
{
    QSqlQuery q(db);
    const bool prepared = q.prepare(QStringLiteral("DELETE FROM %1 WHERE iid = :iid").arg(s.table));
    q.bindValue(QStringLiteral(":iid"), iid);
    return prepared && q.exec() ? QSqlError() : q.lastError();
}
