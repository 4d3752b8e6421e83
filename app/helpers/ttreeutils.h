#pragma once
#include <QMetaType>
#include <QObject>
#include "core/lists/categoryfiling.h"
#include <QSqlDatabase>
#include "core/data/dbstore.h"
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

// A column of the records filed in a tree that keeps the caption of the category a record
// is filed directly under (cllb of the materials); it is renamed with the category.
struct TCaptionCopy {
    QString table, column;
    bool isEmpty() const { return table.isEmpty() || column.isEmpty(); }
};

// The tree utility of one category tree view: fills it from its category table in one
// select, adds, deletes and renames categories. Table and column names come from code.
// A refused caption or a failed write is shown to the operator here, with its cause.
class TTreeUtils : public QObject, public DbStore
{
    Q_OBJECT
public:
    static constexpr int MaxLevel = 8;

    TTreeUtils(QTreeWidget *tree, const QSqlDatabase &db, const QString &table,
               const QString &idColumn = QStringLiteral("ID"), const QString &parentColumn = QStringLiteral("PID"),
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
    // Renames the category, and its caption in the records filed directly under it, in one
    // transaction.
    bool RenameTreeNode(const QString &caption, QTreeWidgetItem *node, const TCaptionCopy &copy = {});
    // Why a caption cannot name a category (empty, the root's caption, too long); empty
    // when it can.
    QString captionProblem(const QString &caption) const;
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
    QString lastSql() const { return m_lastSql; }

    // Texts shown.
    static inline const QString TooDeep = QStringLiteral("最多只能创建8级目录");
    static inline const QString NoRootDelete = QStringLiteral("禁止删除根节点！");
    static inline const QString NoRootRename = QStringLiteral("禁止修改根节点！");
    static inline const QString EmptyCaption = QStringLiteral("类别名称不能为空！");
    static inline const QString RootCaption = QStringLiteral("类别名称不能是“%1”，请换一个名称！");
    static inline const QString Gone = QStringLiteral("这个类别已不存在（可能已被其他用户删除），请重新打开窗口");

signals:
    void filled();

private:
    QTreeWidgetItem *addNode(const QString &caption, QTreeWidgetItem *node, bool child);
    QTreeWidgetItem *makeItem(int id, const QString &caption, bool isRoot) const;
    bool run(QSqlQuery &q, const QString &sql, const QVariantList &values = {});
    bool begin();
    bool commit();
    void failed(const QString &what);
    bool collectSubtree(int id, QVector<int> &out);

    QTreeWidget *m_tree;
    QSqlDatabase m_db;
    QString m_table, m_id, m_pid, m_caption, m_rootCaption;
    QString m_lastSql;
};
