#pragma once
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The rows of a list as the list grid reads them: a select in its parts, so that the grid
// can count them, sort them and fetch only the rows it shows, all in SQL. Names come from
// code constants; every value is bound.
struct TGridQuery {
    QString columns = QStringLiteral("*");   // what the grid may show, the key among them
    QString from;                            // a table (with an alias), or "(select) alias"
    QString where;                           // the rows, as a condition a scan can test row by row; empty: all
    QString indexedWhere;                    // the same rows found through an index (best for few); empty: none
    QString countSql;                        // their number, when cheaper than counting the condition; empty: none
    double indexedShare = -1;                // about what share of the table indexedWhere names at most; -1: not known
    QVariantMap values;                      // ":name" -> value, bound wherever the name appears
    QString orderBy;                         // output columns in order, each with " DESC" when descending
    QString key = QStringLiteral("iid");     // unique column: breaks ties, finds a row again
    QString textTable;                       // the table whose text index serves the grid's find; empty: none

    // A whole select (its ORDER BY last, naming output columns) with named (":x") or
    // positional ("?") values.
    static TGridQuery fromSelect(const QString &sql, const QVariantMap &values);
    static TGridQuery fromSelect(const QString &sql, const QVariantList &values);
};
