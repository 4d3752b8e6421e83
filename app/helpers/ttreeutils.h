#pragma once
#include "core/dberror.h"
#include <QMetaType>
#include <QObject>
#include "core/categoryfiling.h"
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

class QSqlQuery;
class QTreeWidget;
class QTreeWidgetItem;

// The record every category-tree node carries (stored in the item's data, owned by the tree).
struct TNodeData {
    int ID = 0;
    QString Caption;
};
Q_DECLARE_METATYPE(TNodeData)

// The tree utility of one category tree view: fills it from its category table in one
// select, adds, deletes and renames categories. Table and column names come from code.
class TTreeUtils : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxLevel = 8;

    TTreeUtils(QTreeWidget *tree, const QSqlDatabase &db, const QString &table,
               const QString &idColumn = QStringLiteral("ID"),
               const QString &parentColumn = QStringLiteral("PID"),
               const QString &captionColumn = QStringLiteral("Caption2"),
               const QString &rootCaption = QStringLiteral("所有"), QObject *parent = nullptr);

    // Reads the table and rebuilds the tree: the root, every category depth first, all
    // expanded but the root collapsed. Emits filled() at the end, also after an error.
    void FillTree();
    // A new category beside / under the node (none: the selected node, else the root);
    // returns its tree node, or nullptr when nothing was added.
    QTreeWidgetItem *AddSiblingNode(const QString &caption, QTreeWidgetItem *node = nullptr);
    QTreeWidgetItem *AddChildNode(const QString &caption, QTreeWidgetItem *node = nullptr);
    // Deletes the category and its sub-categories (deepest first, one transaction).
    bool DeleteTreeNode(QTreeWidgetItem *node);
    bool RenameTreeNode(const QString &caption, QTreeWidgetItem *node);
    TNodeData GetNodeData(QTreeWidgetItem *node = nullptr) const;
    int SelectedNodeId() const;
    QString SelectedNodeCaption() const;
    TCategoryFiling FilingOf(QTreeWidgetItem *node) const;
    TCategoryFiling FilingOf(int nodeId) const;

    QTreeWidget *tree() const { return m_tree; }
    QTreeWidgetItem *root() const;
    QTreeWidgetItem *findNode(int id) const;
    static int levelOf(const QTreeWidgetItem *node);   // root = 0
    int MaxNodeId() const;                             // largest ID shown; 0 with only the root
    // "执行成功！" or why the last statement failed, in our words (a failed write has
    // already been shown to the operator); lastDbError() has the driver's text too.
    QString lastMessage() const { return m_lastMessage; }
    DbError lastDbError() const { return m_lastError; }
    QString lastSql() const { return m_lastSql; }

    // Texts shown.
    static inline const QString TooDeep = QStringLiteral("最多只能创建8级目录");
    static inline const QString NoRootDelete = QStringLiteral("禁止删除根节点！");

signals:
    void filled();

private:
    QTreeWidgetItem *addNode(const QString &caption, QTreeWidgetItem *node, bool child);
    QTreeWidgetItem *makeItem(int id, const QString &caption, bool isRoot) const;
    bool exec(QSqlQuery &q);
    void fail(const DbError &error);   // keeps it and tells the operator
    bool collectSubtree(int id, QVector<int> &out);

    QTreeWidget *m_tree;
    QSqlDatabase m_db;
    QString m_table, m_id, m_pid, m_caption, m_rootCaption;
    QString m_lastSql, m_lastMessage;
    DbError m_lastError;
};
