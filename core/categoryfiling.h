#pragma once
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

    static QStringList columns();    // "jiid", "fid", "fid2" … "fid8"
    QVariantList values() const;     // in the order of columns()
    // Binds ":jiid", ":fid", ":fid2" … ":fid8" (prefixed with the given text, e.g. ":c_").
    void bindTo(QSqlQuery &q, const QString &prefix = QStringLiteral(":")) const;
};

// The records of a category and of all its sub-categories: "(jiid = :n0 OR fid = :n1 OR …
// OR fid8 = :n8)" with nine bound values; for the root (ID 0 or less) no condition at all.
struct TCategoryCondition {
    QString sql;          // empty for the root; otherwise the parenthesised condition
    QVariantMap values;   // parameter name -> node ID
    bool isAll() const { return sql.isEmpty(); }
    void bindTo(QSqlQuery &q) const;
};
// `alias` qualifies the columns ("g." gives g.jiid …); `param` names the parameters.
TCategoryCondition CategoryCondition(int nodeId, const QString &alias = QString(),
                                     const QString &param = QStringLiteral("cat"));

// The filing columns of a record put under category `nodeId`, its ancestors read from the
// category table (an ID without a row gives 0 from there on).
TCategoryFiling CategoryFilingOf(const QSqlDatabase &db, const QString &table, int nodeId,
                                 const QString &idColumn = QStringLiteral("ID"),
                                 const QString &parentColumn = QStringLiteral("PID"));
