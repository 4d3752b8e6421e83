#pragma once
#include "core/data/categorypath.h"
#include "core/data/tabledesc.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QSqlQuery;

// The category columns of a record filed in a tree: the category and its ancestors.
struct TCategoryFiling {
    int jiid = 0;
    int fid[8] = {};   // fid, fid2 … fid8: parent, grandparent …; 0 past the root

    static QStringList columns();   // "jiid", "fid", "fid2" … "fid8"
    // A filed table's columns: `before`, the filing columns (integers), `after`.
    static QList<TableDesc::Column> tableColumns(const QList<TableDesc::Column> &before,
                                                 const QList<TableDesc::Column> &after = {});
    // The filing columns in a CREATE TABLE: "jiid INTEGER, fid INTEGER, … fid8 INTEGER".
    static QString columnsDdl();
    QVariantList values() const;    // in the order of columns()
    // Binds ":jiid", ":fid", ":fid2" … ":fid8" (prefixed with the given text, e.g. ":c_").
    void bindTo(QSqlQuery &q, const QString &prefix = QStringLiteral(":")) const;
};

// The records of a category and of all its sub-categories: ranges of the filing path below,
// the same records as the filing columns name; for the root (ID 0 or less) no condition.
struct TCategoryCondition {
    QString sql;          // empty for the root; otherwise the parenthesised condition on iid
    QVariantMap values;   // parameter name -> bound value
    QStringList counts;   // one count a range; no record is in two
    bool isAll() const { return sql.isEmpty(); }
    void bindTo(QSqlQuery &q) const;
    QString countSql() const;   // their number, from the index alone
};
// The category's ancestors come from its category table; the records are those of
// `recordTable`. `alias` qualifies the records' iid ("g." gives g.iid); `param` names the
// parameters.
TCategoryCondition CategoryCondition(const QSqlDatabase &db, const QString &categoryTable, const QString &recordTable,
                                     int nodeId, const QString &alias = QString(),
                                     const QString &param = QStringLiteral("cat"));

// CategoryPathExpr (core/data/categorypath.h): the filing path the list indexes hold.

// The filing columns of a record put under category `nodeId`, its ancestors read from the
// category table (an ID without a row gives 0 from there on).
TCategoryFiling CategoryFilingOf(const QSqlDatabase &db, const QString &table, int nodeId,
                                 const QString &idColumn = QStringLiteral("ID"),
                                 const QString &parentColumn = QStringLiteral("PID"));
