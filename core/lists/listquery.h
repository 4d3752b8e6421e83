#pragma once
#include "core/data/dberror.h"
#include "core/lists/gridquery.h"
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// How a search matches a column: the typed text anywhere in it, or at its start.
enum class TMatch { Contains, StartsWith };

struct TSearchColumn {
    QString column;
    TMatch match = TMatch::Contains;
};

// What a list beside a category tree reads: one table whose records are filed by the
// category rule, the columns its grid shows (iid among them), where a search looks and how
// the lists sort. Names come from code constants only; every value is bound.
struct TListSource {
    QString table;
    QString columns;                                 // "iid, clbh, clmcgg …"
    QList<TSearchColumn> search;                     // any of them matching
    QString searchOrder;                             // ORDER BY of a search
    QString categoryOrder = QStringLiteral("iid");   // of a category and of the whole list
    // The column that keeps the caption of the category a record is filed directly under;
    // it follows a rename of that category. Empty: none.
    QString captionCopy;
};

// One select with its bound values.
struct TListStatement {
    QString sql;
    QVariantMap values;
};

// Every statement a category browser runs on its list, built here and nowhere else. The
// lists are read by the list grid, which counts, sorts and fetches them in SQL.
namespace ListQuery {
TGridQuery all(const TListSource &source);
// The records of the category and of every category below it (its ancestors read from the
// category table); all of them for the root.
TGridQuery category(const QSqlDatabase &db, const TListSource &source, const QString &categoryTable, int nodeId);
// Contains-columns through the table's text index, exactly the rows of LIKE '%text%' ("%"
// and "_" typed are wildcards); starts-with columns by the text as typed, then anything.
TGridQuery search(const QSqlDatabase &db, const TListSource &source, const QString &text);
// The whole row with this iid, for an editor. Empty when it cannot be read (`error` holds
// why) or is gone, deleted meanwhile (`error` no error).
QSqlRecord row(const QSqlDatabase &db, const TListSource &source, const QVariant &iid, DbError *error);
// Deletes the row with this iid; the error, no error on success.
DbError deleteRow(const QSqlDatabase &db, const TListSource &source, const QVariant &iid);
}
