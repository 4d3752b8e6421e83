#pragma once
#include "core/data/dberror.h"
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The statements of the cost window's product selection over g_cpxxb: the customers with
// products due in a delivery-date range (of one status, unless "所有"), those products, and
// all products of one customer.
namespace CostProducts {
inline const QString AllStatuses = QStringLiteral("所有");

struct Filter {
    QDate from, to;
    QString status;   // AllStatuses: any
};
enum class Order { DeliveryThenCode, CodeThenDelivery };

// Statements with their bound values.
struct Statement {
    QString sql;
    QVariantMap values;
};
Statement customers(const QSqlDatabase &db, const Filter &filter);
Statement products(const QSqlDatabase &db, const Filter &filter, Order order);
Statement customerProducts(const QString &khmc);

// Clears the selection flag of the products due in the range; the error, None on success.
DbError clearSelection(const QSqlDatabase &db, const QDate &from, const QDate &to);
}
