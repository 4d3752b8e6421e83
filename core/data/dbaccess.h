#pragma once
#include "core/data/dberror.h"
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

// Reads that survive a dropped server connection, writes that report one, and the checks
// typed text passes before it is written.
namespace DbAccess {

// Prepares and binds through `prepare`, then runs the read. When the server has dropped
// the connection, reopens it once with the same settings and runs the read again on a
// fresh query. `error`, when given, says why it failed. Not for reads inside a
// transaction: a reopened connection has lost it.
bool read(QSqlDatabase db, QSqlQuery &q, const std::function<void(QSqlQuery &)> &prepare, DbError *error = nullptr);

// The error of a failed write or transaction. A dropped connection is reopened for the
// statements that follow; the failed write itself is never repeated.
DbError writeFailed(QSqlDatabase db, const QSqlError &error);

// Whether a failed statement found the connection dropped by the server.
bool connectionLost(const QSqlDatabase &db, const QSqlError &error);
// Reopens a server connection with the settings it was opened with; false when it stays
// closed. An embedded file is never "reopened" this way.
bool reopen(QSqlDatabase db);

// Text typed by the operator on its way to the database: NUL characters dropped (one
// engine cuts the text there, the other refuses the statement).
QString clean(const QString &typed);

// A typed text and the column it goes to.
struct TextField {
    QString column;
    QString caption;   // what the window calls the field
    QString *value;    // cleaned in place
};
// Cleans every value and refuses the first one longer than its column, naming the field.
DbError fitTexts(const QSqlDatabase &db, const QString &table, const QList<TextField> &fields);

// Declared widths of the text columns of a table (lower-case column names); a column
// without a width is missing.
QHash<QString, int> textWidths(const QSqlDatabase &db, const QString &table);
}
