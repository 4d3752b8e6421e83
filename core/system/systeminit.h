#pragma once
#include "core/data/dberror.h"
#include <QSqlDatabase>
#include <QStringList>

// Emptying the business tables so a workshop can start again from blank price lists,
// products, costs and quotations. Operators, rights, customers, staff, categories and the
// member module keep their rows.
namespace SystemInit {
// The tables emptied, in order (the list lives in systeminit.cpp; a subsystem adding one of
// them to the schema needs no change here).
QStringList tables();
// The listed tables the database has; the others do not exist yet and are skipped.
QStringList presentTables(const QSqlDatabase &db);
// Empties every present table in one transaction: all or nothing.
DbError run(QSqlDatabase db);
}
