#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the lists and the schema share about a record filed in a category tree: its filing
// columns and the path over them that the list indexes hold.

// "jiid", "fid", "fid2" … "fid8": the category and its ancestors, nearest first.
QStringList CategoryFilingColumns();

// A record's filing columns as one text, top-down: "/1/3/7/" for a record filed under 7
// below 3 below the top-level 1, "/" for one filed nowhere. The schema indexes this very
// expression, so the records under a category are one index range whatever the statistics.
QString CategoryPathExpr(const QSqlDatabase &db, const QString &alias = QString());
