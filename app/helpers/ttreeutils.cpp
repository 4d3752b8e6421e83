/*
 * Keeps a category table and the tree widget that shows it in step. FillTree rebuilds the widget
 * from the table; the methods that add, delete and rename change the table first, in a
 * transaction, and touch the tree item only after the commit, so a failed write leaves the tree as
 * it was. Each item carries its ID and caption under kNodeRole, and the lookups read them back
 * through GetNodeData. The database steps leave their error in m_error, which failed() then shows
 * to the operator.
 */
#include "app/helpers/ttreeutils.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "core/lists/categorytreequery.h"
#include "core/data/dbaccess.h"
#include "core/data/sqldialect.h"
#include "core/data/schema.h"
#include <QApplication>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTreeWidget>

namespace {
// The record sits beside the item's text, in column 0; whatever writes a node's record and
// GetNodeData must agree on this role.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kInsertAttempts = 10;
}

// Without a parent given, the object belongs to the tree widget and is destroyed with it. The
// table and column names are pasted into the SQL text, since only values can be bound, so they
// must never come from operator input.
TTreeUtils::TTreeUtils(QTreeWidget *tree, const QSqlDatabase &db, const QString &table, const QString &idColumn,
                       const QString &parentColumn, const QString &captionColumn, const QString &rootCaption,
                       QObject *parent)
    : QObject(parent ? parent : tree), m_tree(tree), m_db(db), m_table(table), m_id(idColumn), m_pid(parentColumn),
      m_caption(captionColumn), m_rootCaption(rootCaption)
{
}

QTreeWidgetItem *TTreeUtils::makeItem(int id, const QString &caption, bool isRoot) const
{
    auto *item = new QTreeWidgetItem(QStringList{caption});
    item->setData(0, kNodeRole, QVariant::fromValue(TNodeData{id, caption}));
    QStyle *st = m_tree->style();
    if (isRoot) {
        item->setIcon(0, st->standardIcon(QStyle::SP_DirHomeIcon));
    } else {
        QIcon icon = st->standardIcon(QStyle::SP_DirClosedIcon);
        icon.addPixmap(st->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
        item->setIcon(0, icon);
    }
    return item;
}

void TTreeUtils::FillTree()
{
    m_tree->setUpdatesEnabled(false);
    // Deletes every item, so item pointers taken before this call must not be used after it.
    m_tree->clear();
    QTreeWidgetItem *rootItem = makeItem(0, m_rootCaption, true);

    TCategoryTreeQuery query(m_db, m_table, m_id, m_pid, m_caption);
    QVector<TCategoryNode> nodes;
    const bool read = query.read(&nodes);
    m_lastSql = query.lastSql();
    Q_UNUSED(read);   // a tree that cannot be read is shown empty, as before

    // parents come before their children
    QIcon icon = m_tree->style()->standardIcon(QStyle::SP_DirClosedIcon);
    icon.addPixmap(m_tree->style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    // ID 0 maps to the root, so a category with parent 0 lands at the first level. Each item is
    // entered under its own ID for its children to find: with rows (3, parent 0) and (7, parent
    // 3), item 3 goes under the root and item 7 under item 3.
    QHash<int, QTreeWidgetItem *> items{{0, rootItem}};
    for (const TCategoryNode &n : std::as_const(nodes)) {
        auto *item = new QTreeWidgetItem(QStringList{n.caption});
        item->setData(0, kNodeRole, QVariant::fromValue(TNodeData{n.id, n.caption}));
        item->setIcon(0, icon);
        items.value(n.parentId)->addChild(item);
        items.insert(n.id, item);
    }
    // The finished branch joins the widget in one step. Expansion can be set only from here on,
    // because the view keeps that state, not the item.
    m_tree->addTopLevelItem(rootItem);
    m_tree->expandAll();
    // The branches below keep their expanded state, so opening the root shows them unfolded.
    if (rootItem->childCount() > 0)
        rootItem->setExpanded(false);
    m_tree->setUpdatesEnabled(true);
    emit filled();
}

QTreeWidgetItem *TTreeUtils::root() const { return m_tree->topLevelItemCount() ? m_tree->topLevelItem(0) : nullptr; }

// Counts the steps up to the top: a category directly under the root gives 1. A null node gives 0,
// the same as the root.
int TTreeUtils::levelOf(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// A null node stands for the root, and an empty tree still answers with ID 0 and the root's
// caption.
TNodeData TTreeUtils::GetNodeData(QTreeWidgetItem *node) const
{
    if (!node)
        node = root();
    if (!node)
        return TNodeData{0, m_rootCaption};
    return node->data(0, kNodeRole).value<TNodeData>();
}

int TTreeUtils::SelectedNodeId() const
{
    // The current item can be unselected, so both are checked; -1 tells "nothing selected" from
    // the root, whose ID is 0.
    QTreeWidgetItem *cur = m_tree->currentItem();
    return cur && cur->isSelected() ? GetNodeData(cur).ID : -1;
}

QString TTreeUtils::SelectedNodeCaption() const
{
    QTreeWidgetItem *cur = m_tree->currentItem();
    return cur && cur->isSelected() ? GetNodeData(cur).Caption : QString();
}

QTreeWidgetItem *TTreeUtils::findNode(int id) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (GetNodeData(*it).ID == id)
            return *it;
    return nullptr;
}

// Sees only the items shown, which may lag behind the table, so addNode asks the database for its
// new ID instead.
int TTreeUtils::MaxNodeId() const
{
    int m = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        m = qMax(m, GetNodeData(*it).ID);
    return m;
}

// Binds by position, so the values must stand in the order of the question marks. The previous
// error is cleared first; a caller that still needs it has to save it before the call.
bool TTreeUtils::run(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    // a prepare can fail too (PostgreSQL plans it under the table's lock)
    m_lastSql = sql;
    m_error = DbError();
    if (!q.prepare(sql))
        return fail(m_db, q.lastError());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    return runPrepared(m_db, q);
}

bool TTreeUtils::begin()
{
    // an immediate start on SQLite, so a desk waits for another instead of failing midway
    DbError error;
    if (SqlDialect::beginWrite(m_db, &error))
        return true;
    m_error = error;
    return false;
}

// A failed commit is rolled back here, so callers only report it; after a failed statement the
// caller does the rollback itself.
bool TTreeUtils::commit()
{
    if (m_db.commit())
        return true;
    // Taken before the rollback, which may replace the connection's last error.
    m_error = DbAccess::writeFailed(m_db, m_db.lastError());
    m_db.rollback();
    return false;
}

void TTreeUtils::failed(const QString &what) { DbFailure::show(what, m_error, m_tree); }

QString TTreeUtils::captionProblem(const QString &caption) const
{
    const QString name = caption.trimmed();
    if (name.isEmpty())
        return EmptyCaption;
    if (name == m_rootCaption)
        return RootCaption.arg(m_rootCaption);   // a node of that name could never be chosen
    // Counts code points rather than QString's UTF-16 units, so a rare character stored as a
    // surrogate pair counts as one, not two.
    const int length = int(caption.toUcs4().size());
    if (length > Schema::CategoryCaptionLength)
        return DbError::tooLong(QStringLiteral("类别名称"), Schema::CategoryCaptionLength).message();
    return {};
}

QTreeWidgetItem *TTreeUtils::AddSiblingNode(const QString &caption, QTreeWidgetItem *node)
{
    return addNode(caption, node, false);
}

QTreeWidgetItem *TTreeUtils::AddChildNode(const QString &caption, QTreeWidgetItem *node)
{
    return addNode(caption, node, true);
}

QTreeWidgetItem *TTreeUtils::addNode(const QString &caption, QTreeWidgetItem *node, bool child)
{
    if (!node)
        node = m_tree->currentItem();
    if (!node)
        node = root();
    if (!node)
        return nullptr;
    if (const QString problem = captionProblem(caption); !problem.isEmpty()) {
        Services::info(problem, m_tree);
        return nullptr;
    }
    if (levelOf(node) >= MaxLevel) {
        Services::info(TooDeep, m_tree);
        return nullptr;
    }
    // The root has no parent, so a sibling of the root becomes its child, with parent ID 0. A
    // sibling of a first-level category also gets 0, read from the root's record.
    QTreeWidgetItem *parentNode = child ? node : (node->parent() ? node->parent() : node);
    const int parentId = child ? GetNodeData(node).ID : (node->parent() ? GetNodeData(node->parent()).ID : 0);
    const QString what = QStringLiteral("新增类别“%1”").arg(caption);

    // The new ID is the table's largest + 1, read in the insert's transaction under the
    // table's numbering lock; should a desk without the lock still race, the unique ID makes
    // its insert fail and it tries again with a fresh max.
    int newId = 0;
    for (int attempt = 0;; ++attempt) {
        // On the last pass begin() is not reached, so no transaction is left open, and the error
        // shown is that of the last failed insert.
        if (attempt == kInsertAttempts || !begin()) {
            failed(what);
            return nullptr;
        }
        if (DbError lockError; !SqlDialect::lockNumbering(m_db, m_table, &lockError)) {
            m_error = lockError;
            m_db.rollback();
            failed(what);
            return nullptr;
        }
        QSqlQuery q(m_db);
        // An empty table gives 0 and so the first ID 1, which keeps 0 free for the root; a largest
        // ID of 41 gives 42.
        if (!run(q, QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(m_id, m_table)) || !q.next()) {
            m_db.rollback();
            failed(what);
            return nullptr;
        }
        newId = q.value(0).toInt() + 1;
        // Ends the select before the insert runs on the same connection.
        q.finish();
        QSqlQuery ins(m_db);
        if (run(ins,
                QStringLiteral("INSERT INTO %1 (%2, %3, %4, kmh, kmm) VALUES (?, ?, ?, ?, ?)").arg(m_table, m_id, m_pid, m_caption),
                {newId, parentId, caption, QString::number(newId), caption})) {
            if (!commit()) {
                failed(what);
                return nullptr;
            }
            break;
        }
        // Saved because the probe below goes through run(), which clears m_error. The rollback has
        // to come before the probe: PostgreSQL refuses further statements in a transaction where
        // one has failed.
        const DbError insertError = m_error;
        m_db.rollback();
        QSqlQuery taken(m_db);
        // If the ID now exists, another desk took it and the loop tries again; if not, or if the
        // probe itself fails, the insert's own error is reported.
        const bool raced =
            run(taken, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(m_table, m_id), {newId}) && taken.next();
        m_error = insertError;
        if (!raced) {   // failed for another reason than an ID another desk took
            failed(what);
            return nullptr;
        }
    }
    QTreeWidgetItem *item = makeItem(newId, caption, false);
    parentNode->addChild(item);
    return item;
}

// Appends to `out`, so the caller passes an empty list. With 7 and 8 under 5, and 9 under 7,
// asking for 5 gives 9, 7, 8, 5. False means a select failed and the list is incomplete.
bool TTreeUtils::collectSubtree(int id, QVector<int> &out)
{
    // post-order: every category's sub-categories before the category itself
    QSqlQuery q(m_db);
    if (!run(q, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1").arg(m_id, m_table, m_pid), {id}))
        return false;
    // The IDs are read out first, so the recursion does not run in the middle of this result.
    QVector<int> kids;
    while (q.next())
        kids << q.value(0).toInt();
    for (int k : std::as_const(kids)) {
        if (k == id || out.contains(k))
            continue;
        if (!collectSubtree(k, out))
            return false;
    }
    out << id;
    return true;
}

bool TTreeUtils::DeleteTreeNode(QTreeWidgetItem *node)
{
    if (!node)
        return false;
    if (node == root() || !node->parent()) {
        Services::error(NoRootDelete, m_tree);
        return false;
    }
    const TNodeData data = GetNodeData(node);
    const QString what = QStringLiteral("删除类别“%1”").arg(data.Caption);
    if (!begin()) {
        failed(what);
        return false;
    }
    QVector<int> ids;
    // The IDs come from the table, not from the tree items, so sub-categories added by another
    // desk since the last fill are deleted too.
    bool ok = collectSubtree(data.ID, ids);
    if (ok) {
        QSqlQuery del(m_db);
        for (int d : std::as_const(ids)) {
            if (!run(del, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table, m_id), {d})) {
                ok = false;
                break;
            }
        }
    }
    if (!ok)
        m_db.rollback();
    if (!ok || !commit()) {
        failed(what);
        return false;
    }
    // Destroys the item together with its child items and takes it out of the widget; the caller's
    // pointer is invalid afterwards.
    delete node;
    return true;
}

bool TTreeUtils::RenameTreeNode(const QString &caption, QTreeWidgetItem *node, const TCaptionCopy &copy)
{
    if (!node)
        return false;
    if (node == root() || !node->parent()) {
        Services::info(NoRootRename, m_tree);
        return false;
    }
    if (const QString problem = captionProblem(caption); !problem.isEmpty()) {
        Services::info(problem, m_tree);
        return false;
    }
    const int id = GetNodeData(node).ID;
    const QString what = QStringLiteral("修改类别“%1”").arg(GetNodeData(node).Caption);
    if (!begin()) {
        failed(what);
        return false;
    }
    QSqlQuery q(m_db);
    bool ok = run(q, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(m_table, m_caption, m_id), {caption, id});
    // The update succeeded but matched no row, so there is no database error to show, and the
    // operator gets the Gone text instead.
    if (ok && q.numRowsAffected() == 0) {
        m_db.rollback();
        Services::info(Gone, m_tree);
        return false;
    }
    // Runs in the same transaction, so the category and the copies in its records change together
    // or not at all.
    if (ok && !copy.isEmpty()) {
        QSqlQuery records(m_db);
        ok = run(records, QStringLiteral("UPDATE %1 SET %2 = ? WHERE jiid = ?").arg(copy.table, copy.column), {caption, id});
    }
    if (!ok)
        m_db.rollback();
    if (!ok || !commit()) {
        failed(what);
        return false;
    }
    // Text and record are separate copies of the caption; GetNodeData reads the record, so both
    // must be set.
    node->setText(0, caption);
    node->setData(0, kNodeRole, QVariant::fromValue(TNodeData{id, caption}));
    return true;
}

TCategoryFiling TTreeUtils::FilingOf(int nodeId) const { return CategoryFilingOf(m_db, m_table, nodeId, m_id, m_pid); }

TCategoryFiling TTreeUtils::FilingOf(QTreeWidgetItem *node) const { return FilingOf(GetNodeData(node).ID); }
