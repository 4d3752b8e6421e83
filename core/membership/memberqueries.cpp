/*
 * Builds the SELECT statements of the member statistics as SQL text plus a map of bound values,
 * and runs the totals ones. condition() turns a filter into WHERE parts and their values; each
 * public builder passes it a Staff mode, and where a list has totals the same Condition feeds
 * both, so the two cover the same rows. Table, column and sum names are spliced in as text from
 * constants here, whereas the filter's texts and dates travel as bound values.
 */
#include "core/membership/memberqueries.h"
#include "core/data/appconst.h"
#include "core/data/dbaccess.h"
#include "core/data/dbstore.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

// Bound to the day boundaries of a range. SQLite keeps ISO text, where a date alone sorts
// before the same day with a time, so the day's own text is the lower bound of that day.
QVariant dayStart(const QSqlDatabase &db, const QDate &day)
{
    if (SqlDialect::isPostgres(db))
        return SqlDialect::toDb(db, day);
    return day.toString(AppConst::DateFormat);
}

// The WHERE clause of a filter, its parts in the order the windows build them.
struct Condition {
    QStringList parts;
    QVariantMap values;

    void add(const QString &part) { parts << part; }
    void bind(const QString &name, const QVariant &value) { values.insert(name, value); }
    QString where() const
    {
        // The leading space lets callers append it straight to a table name; with no parts the
        // statement simply has no WHERE.
        return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    }
};

// How a list uses Filter::staff: not at all, as an exact name, or as the beginning of a name.
// StartsWith also drops the name-or-card part in condition().
enum class Staff { None, Equal, StartsWith };

// All values share one map, so a part added later needs placeholder names other than :t1, :t2,
// :d1, :d2 and :yg.
Condition condition(const QSqlDatabase &db, const MemberQueries::Filter &f, Staff staff)
{
    const QString like = SqlDialect::likeOperator(db);
    Condition c;
    if (staff != Staff::StartsWith) {
        c.add(QStringLiteral("(khxm %1 :t1 OR khkh %1 :t2)").arg(like));
        // An empty text is not left out here: it binds "%", which matches any row whose name or
        // card number is not NULL.
        c.bind(QStringLiteral(":t1"), f.nameOrCard + QLatin1Char('%'));
        c.bind(QStringLiteral(":t2"), f.nameOrCard + QLatin1Char('%'));
    }
    if (f.from.isValid()) {
        c.add(QStringLiteral("rq >= :d1"));
        c.bind(QStringLiteral(":d1"), dayStart(db, f.from));
    }
    if (f.to.isValid()) {
        // the whole last day, whatever time a row carries
        c.add(QStringLiteral("rq < :d2"));
        // A last day of 2024-03-31 binds 2024-04-01, so a row from 23:59 on the 31st is still
        // below the bound.
        c.bind(QStringLiteral(":d2"), dayStart(db, f.to.addDays(1)));
    }
    if (staff == Staff::Equal && !f.staff.isEmpty()) {
        c.add(QStringLiteral("ygxm = :yg"));
        c.bind(QStringLiteral(":yg"), f.staff);
    } else if (staff == Staff::StartsWith) {
        // an empty field: every row with a staff name
        c.add(QStringLiteral("ygxm %1 :yg AND ygxm <> ''").arg(like));
        c.bind(QStringLiteral(":yg"), f.staff + QLatin1Char('%'));
    }
    return c;
}

// A sum of four-decimal values, kept exact where the engine adds in binary.
QString sum(const QString &expression) { return QStringLiteral("ROUND(SUM(%1), 4)").arg(expression); }

TListStatement totals(const QStringList &sums, const QString &table, const Condition &c)
{
    // SUM over no rows is NULL; COALESCE makes it 0, so an empty range still reads as a row of
    // zeros.
    QStringList cols;
    for (const QString &s : sums)
        cols << QStringLiteral("COALESCE(%1, 0)").arg(s);
    return {QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), table) + c.where(), c.values};
}

const QString Consumption = QStringLiteral("jf_xhgmb");
const QString Exchanges = QStringLiteral("jf_dhmxb");

// One row per group, its sums named expr1001, expr1002 …, ordered by the group; and the
// same sums over every matching row.
MemberQueries::Query grouped(const QString &table, const QString &group, const QStringList &sums, const Condition &c)
{
    // `group` may name several columns: "khxm, khkh" lands whole in the select list, in GROUP BY
    // and in ORDER BY.
    QStringList columns{group};
    for (int i = 0; i < sums.size(); ++i)
        columns << QStringLiteral("%1 AS expr%2").arg(sums[i]).arg(1001 + i);
    MemberQueries::Query q;
    q.list = {QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table) + c.where()
                  + QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(group),
              c.values};
    q.totals = totals(sums, table, c);
    return q;
}

}

MemberQueries::Query MemberQueries::consumptionTotals(const QSqlDatabase &db, const Filter &filter)
{
    // The sums come as cost, consumption, profit, so expr1001 is cbje here but xhje in
    // staffPerformance().
    return grouped(Consumption, QStringLiteral("khxm, khkh"),
                   {sum(QStringLiteral("cbje")), sum(QStringLiteral("xhje")), sum(QStringLiteral("ylje"))},
                   condition(db, filter, Staff::None));
}

MemberQueries::Query MemberQueries::consumptionDetail(const QSqlDatabase &db, const Filter &filter)
{
    Condition c = condition(db, filter, Staff::Equal);
    // Must be added before c.where() is taken for the list and the totals. The brackets keep the
    // OR together once the parts are joined with AND.
    c.add(QStringLiteral("(gmlx = :g1 OR gmlx = :g2)"));
    c.bind(QStringLiteral(":g1"), OwnPurchase);
    c.bind(QStringLiteral(":g2"), IntroducedPurchase);
    Query q;
    q.list = {
        QStringLiteral("SELECT iid, djh, khxm, khkh, rq, sj, czlx, cbje, xhje, ylje, jf, bzsm, gmlx, ygxm FROM %1").arg(Consumption)
            + c.where() + QStringLiteral(" ORDER BY khxm, iid"),
        c.values};
    q.totals =
        totals({sum(QStringLiteral("cbje")), sum(QStringLiteral("xhje")), sum(QStringLiteral("ylje"))}, Consumption, c);
    return q;
}

MemberQueries::Query MemberQueries::pointsExchanges(const QSqlDatabase &db, const Filter &filter)
{
    const Condition c = condition(db, filter, Staff::Equal);
    Query q;
    q.list = {QStringLiteral("SELECT iid, djh, khxm, khkh, rq, sj, czlx, yjfs, jfs, xjfs, spmc, dgjf, dhsl, bzsm, ygxm "
                             "FROM %1")
                      .arg(Exchanges)
                  + c.where() + QStringLiteral(" ORDER BY iid"),
              c.values};
    return q;
}

MemberQueries::Query MemberQueries::staffPerformance(const QSqlDatabase &db, const Filter &filter)
{
    return grouped(Consumption, QStringLiteral("ygxm"),
                   {sum(QStringLiteral("xhje")), sum(QStringLiteral("cbje")), sum(QStringLiteral("ylje"))},
                   condition(db, filter, Staff::StartsWith));
}

MemberQueries::Query MemberQueries::staffPoints(const QSqlDatabase &db, const Filter &filter)
{
    // Negated inside the sum: rows with jfs -100 and -50 total 150.
    return grouped(Exchanges, QStringLiteral("ygxm"), {sum(QStringLiteral("-jfs"))},
                   condition(db, filter, Staff::StartsWith));
}

bool MemberQueries::readTotals(QSqlDatabase db, const TListStatement &totals, QList<double> *values, DbError *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ok = DbStatement::read(db, q, totals.sql, totals.values, error);
    // Cleared before the result is checked, so a failed read leaves an empty list and no old
    // figures.
    values->clear();
    if (!ok)
        return false;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            values->append(q.value(i).toDouble());
    return true;
}
