/*
 * Loads a category table with one select, groups its rows by parent ID in a hash and flattens them
 * by walking that hash from ID 0 with an explicit stack, so deep trees need no recursion.
 */
#include "core/lists/categorytreequery.h"
#include <QHash>
#include <QPair>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

TCategoryTreeQuery::TCategoryTreeQuery(const QSqlDatabase &db, const QString &table, const QString &idColumn,
                                       const QString &parentColumn, const QString &captionColumn)
    : m_db(db), m_table(table), m_id(idColumn), m_pid(parentColumn), m_caption(captionColumn)
{
}

bool TCategoryTreeQuery::read(QVector<TCategoryNode> *nodes)
{
    nodes->clear();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    m_lastSql = QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %1").arg(m_id, m_pid, m_caption, m_table);
    QHash<int, QVector<QPair<int, QString>>> children;
    if (!run(m_db, q, m_lastSql))
        return false;
    m_error = DbError();
    // A NULL parent converts to 0, which puts the row directly under the root.
    while (q.next())
        children[q.value(1).toInt()].append({q.value(0).toInt(), q.value(2).toString()});

    // depth first from the root; a parent's children go on the stack in reverse so that
    // they come off it in ID order
    QSet<int> seen{0};
    QVector<TCategoryNode> stack{TCategoryNode{0, 0, QString()}};
    while (!stack.isEmpty()) {
        // Rows 1 (parent 0), 2 (parent 1) and 3 (parent 0): 3 and 1 are pushed, 1 comes off and
        // pushes 2, giving 1, 2, 3.
        const TCategoryNode node = stack.takeLast();
        if (node.id != 0)
            nodes->append(node);
        const auto kids = children.value(node.id);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (!seen.contains(it->first)) {
                seen.insert(it->first);
                stack << TCategoryNode{it->first, node.id, it->second};
            }
    }
    return true;
}
