#pragma once
#include "core/data/dbstore.h"
#include <QSqlDatabase>
#include <QString>
#include <QVector>

// One category of a tree as the tree shows it: its ID, its parent's (0: the root) and caption.
struct TCategoryNode {
    int id = 0;
    int parentId = 0;
    QString caption;
};

// The statements that fill a category tree, without the tree: every category of the table
// in one select, handed back depth first from the root. Table and column names come from code.
class TCategoryTreeQuery : public DbStore
{
public:
    TCategoryTreeQuery(const QSqlDatabase &db, const QString &table, const QString &idColumn = QStringLiteral("ID"),
                       const QString &parentColumn = QStringLiteral("PID"),
                       const QString &captionColumn = QStringLiteral("Caption2"));

    // The categories below the root, depth first, each parent before its children and
    // siblings in ID order; a row whose parent is missing (or a cycle) is left out. False
    // with lastError() when the select fails (*nodes is then empty).
    bool read(QVector<TCategoryNode> *nodes);
    QString lastSql() const { return m_lastSql; }

private:
    QSqlDatabase m_db;
    QString m_table, m_id, m_pid, m_caption;
    QString m_lastSql;
};
