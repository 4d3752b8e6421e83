#pragma once
#include "core/data/dberror.h"
#include "core/lists/listquery.h"
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The read-only queries over members' consumption (jf_xhgmb) and points exchanges
// (jf_dhmxb): the lists the statistics windows show and the totals under them.
namespace MemberQueries {

// What a window asks for. Empty texts and invalid dates leave their condition out; a date
// range takes whole days, the last one included.
struct Filter {
    QString nameOrCard;   // name or card number beginning with it
    QDate from;
    QDate to;
    QString staff;   // serving staff member: exactly, or beginning with it (staff totals)
};

// A list with the totals over the same rows; `totals` has no SQL when the window shows none.
struct Query {
    TListStatement list;
    TListStatement totals;
};

// Consumption per member name and card number: cost, consumption and profit.
Query consumptionTotals(const QSqlDatabase &db, const Filter &filter);
// Every consumption row of the member's own or introduced purchases, by name.
Query consumptionDetail(const QSqlDatabase &db, const Filter &filter);
// Every points exchange, in the order recorded; no totals.
Query pointsExchanges(const QSqlDatabase &db, const Filter &filter);
// Consumption, cost and profit of the members each staff member serves.
Query staffPerformance(const QSqlDatabase &db, const Filter &filter);
// Points the members of each staff member exchanged (as a positive number).
Query staffPoints(const QSqlDatabase &db, const Filter &filter);

// Runs a totals statement: one value per column, 0 over no rows. False with `error` set.
bool readTotals(QSqlDatabase db, const TListStatement &totals, QList<double> *values, DbError *error);

// The purchase kinds the detail lists.
inline const QString OwnPurchase = QStringLiteral("自已购买");
inline const QString IntroducedPurchase = QStringLiteral("被介绍购买");
}
