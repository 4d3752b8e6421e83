/*
 * Builds the SELECT statements over g_cpxxb together with their bound values, and runs one UPDATE
 * that resets sfxz. The caller runs the SELECTs; where() and values() supply the condition and its
 * values for the filtered ones and have to agree on the placeholders.
 */
#include "costing/costproducts.h"
#include "core/data/dbstore.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>

namespace {
// TFormgygl2::currentProduct reads these columns by name, including iid and djh, which the grid
// does not show; a column dropped here is missing there.
const QString Columns = QStringLiteral("iid, djh, cpbh, cpmc, cplb, ddbh, khmc, bjrq, jhrq, zt, ywy");

QString where(const CostProducts::Filter &f)
{
    // Both bounds are inclusive and bound as midnight: with 1 to 31 March, a jhrq stored as 31
    // March 00:00 is still found.
    QString w = QStringLiteral(" WHERE jhrq >= :from AND jhrq <= :to");
    if (f.status != CostProducts::AllStatuses)
        w += QStringLiteral(" AND zt = :zt");
    return w;
}

QVariantMap values(const QSqlDatabase &db, const CostProducts::Filter &f)
{
    QVariantMap v{{QStringLiteral(":from"), SqlDialect::toDb(db, QDateTime(f.from, QTime(0, 0)))},
                  {QStringLiteral(":to"), SqlDialect::toDb(db, QDateTime(f.to, QTime(0, 0)))}};
    // Same test as in where(): :zt is bound exactly when the SQL names it.
    if (f.status != CostProducts::AllStatuses)
        v.insert(QStringLiteral(":zt"), f.status);
    return v;
}
}

CostProducts::Statement CostProducts::customers(const QSqlDatabase &db, const Filter &filter)
{
    return {QStringLiteral("SELECT DISTINCT khmc FROM g_cpxxb") + where(filter) + QStringLiteral(" ORDER BY khmc"),
            values(db, filter)};
}

CostProducts::Statement CostProducts::products(const QSqlDatabase &db, const Filter &filter, Order order)
{
    // iid comes last in both orders so that rows with equal date and code keep a fixed order.
    const QString by = order == Order::DeliveryThenCode ? QStringLiteral(" ORDER BY jhrq, cpbh, iid")
                                                        : QStringLiteral(" ORDER BY cpbh, jhrq, iid");
    return {QStringLiteral("SELECT %1 FROM g_cpxxb").arg(Columns) + where(filter) + by, values(db, filter)};
}

CostProducts::Statement CostProducts::customerProducts(const QString &khmc)
{
    // Takes no date or status, so it can list products that the current filter leaves out.
    return {QStringLiteral("SELECT %1 FROM g_cpxxb WHERE khmc = :khmc ORDER BY jhrq, cpbh, iid").arg(Columns),
            {{QStringLiteral(":khmc"), khmc}}};
}

DbError CostProducts::clearSelection(const QSqlDatabase &db, const QDate &from, const QDate &to)
{
    QSqlQuery q(db);
    DbError error;
    // only flags still set: opening the window writes nothing when none is
    DbStatement::run(
        db, q, QStringLiteral("UPDATE g_cpxxb SET sfxz = :off WHERE jhrq >= :from AND jhrq <= :to AND sfxz = :on"),
        {{QStringLiteral(":off"), false},
         {QStringLiteral(":on"), true},
         {QStringLiteral(":from"), SqlDialect::toDb(db, QDateTime(from, QTime(0, 0)))},
         {QStringLiteral(":to"), SqlDialect::toDb(db, QDateTime(to, QTime(0, 0)))}},
        &error);
    return error;
}
