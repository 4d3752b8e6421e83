#include "app/helpers/ttreeutils.h"
#include "app/helpers/services.h"
#include "core/dbaccess.h"
#include "core/sqldialect.h"
#include <QApplication>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTreeWidget>

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kInsertAttempts = 10;
}

TTreeUtils::TTreeUtils(QTreeWidget *tree, const QSqlDatabase &db, const QString &table,
                       const QString &idColumn, const QString &parentColumn,
                       const QString &captionColumn, const QString &rootCaption, QObject *parent)
    : QObject(parent ? parent : tree), m_tree(tree), m_db(db), m_table(table), m_id(idColumn),
      m_pid(parentColumn), m_caption(captionColumn), m_rootCaption(rootCaption)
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
    m_tree->clear();
    QTreeWidgetItem *rootItem = makeItem(0, m_rootCaption, true);

    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    m_lastSql = QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %1").arg(m_id, m_pid, m_caption, m_table);
    QHash<int, QVector<QPair<int, QString>>> children;
    DbError error;
    if (DbAccess::read(m_db, q, [this](QSqlQuery &r) { r.prepare(m_lastSql); }, &error)) {
        while (q.next())
            children[q.value(1).toInt()].append({q.value(0).toInt(), q.value(2).toString()});
        m_lastMessage = QStringLiteral("执行成功！");
        m_lastError = DbError();
    } else {
        m_lastError = error;
        m_lastMessage = error.message();
    }

    // depth first from the root; a row whose parent is missing (or a cycle) is not shown
    QIcon icon = m_tree->style()->standardIcon(QStyle::SP_DirClosedIcon);
    icon.addPixmap(m_tree->style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    QSet<int> seen{0};
    QVector<QPair<QTreeWidgetItem *, int>> stack{{rootItem, 0}};
    while (!stack.isEmpty()) {
        const auto [parentItem, parentId] = stack.takeLast();
        const auto kids = children.value(parentId);
        QList<QTreeWidgetItem *> items;
        for (const auto &[id, caption] : kids) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            auto *item = new QTreeWidgetItem(QStringList{caption});
            item->setData(0, kNodeRole, QVariant::fromValue(TNodeData{id, caption}));
            item->setIcon(0, icon);
            items << item;
            stack.append({item, id});
        }
        parentItem->addChildren(items);
    }
    m_tree->addTopLevelItem(rootItem);
    m_tree->expandAll();
    if (rootItem->childCount() > 0)
        rootItem->setExpanded(false);
    m_tree->setUpdatesEnabled(true);
    emit filled();
}

QTreeWidgetItem *TTreeUtils::root() const { return m_tree->topLevelItemCount() ? m_tree->topLevelItem(0) : nullptr; }

int TTreeUtils::levelOf(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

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

int TTreeUtils::MaxNodeId() const
{
    int m = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        m = qMax(m, GetNodeData(*it).ID);
    return m;
}

bool TTreeUtils::exec(QSqlQuery &q)
{
    m_lastSql = q.lastQuery();
    const bool ok = q.exec();
    m_lastError = ok ? DbError() : DbAccess::writeFailed(m_db, q.lastError());
    m_lastMessage = ok ? QStringLiteral("执行成功！") : m_lastError.message();
    return ok;
}

void TTreeUtils::fail(const DbError &error)
{
    m_lastError = error;
    m_lastMessage = error.message();
    Services::dbError(error, m_tree);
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
    if (levelOf(node) >= MaxLevel) {
        Services::info(TooDeep, m_tree);
        return nullptr;
    }
    QTreeWidgetItem *parentNode = child ? node : (node->parent() ? node->parent() : node);
    const int parentId = child ? GetNodeData(node).ID : (node->parent() ? GetNodeData(node->parent()).ID : 0);

    QString text = caption;
    const DbError fit = DbAccess::fitTexts(m_db, m_table, {{m_caption, QStringLiteral("类别名称"), &text}});
    if (fit.isError()) {
        fail(fit);
        return nullptr;
    }

    // The new ID is the table's largest + 1, read in the insert's transaction; the unique ID
    // makes a desk that raced another fail its insert, and it tries again with a fresh max.
    int newId = 0;
    bool inserted = false;
    for (int attempt = 0; attempt < kInsertAttempts && !inserted; ++attempt) {
        if (!SqlDialect::beginWrite(m_db)) {
            fail(DbAccess::writeFailed(m_db, m_db.lastError()));
            return nullptr;
        }
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(m_id, m_table)) || !q.next()) {
            const DbError e = DbAccess::writeFailed(m_db, q.lastError());
            m_db.rollback();
            fail(e);
            return nullptr;
        }
        newId = q.value(0).toInt() + 1;
        q.finish();
        QSqlQuery ins(m_db);
        ins.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, kmh, kmm) VALUES (?, ?, ?, ?, ?)")
                        .arg(m_table, m_id, m_pid, m_caption));
        ins.addBindValue(newId);
        ins.addBindValue(parentId);
        ins.addBindValue(text);
        ins.addBindValue(QString::number(newId));
        ins.addBindValue(text);
        if (exec(ins)) {
            if (m_db.commit()) {
                inserted = true;
                break;
            }
            m_lastError = DbAccess::writeFailed(m_db, m_db.lastError());
        }
        const DbError failed = m_lastError;
        m_db.rollback();
        QSqlQuery taken(m_db);
        taken.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(m_table, m_id));
        taken.addBindValue(newId);
        if (!taken.exec() || !taken.next()) {
            fail(failed);   // failed for another reason than a raced ID
            return nullptr;
        }
    }
    if (!inserted) {
        fail(m_lastError);
        return nullptr;
    }
    QTreeWidgetItem *item = makeItem(newId, text, false);
    parentNode->addChild(item);
    return item;
}

bool TTreeUtils::collectSubtree(int id, QVector<int> &out)
{
    // post-order: every category's sub-categories before the category itself
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1").arg(m_id, m_table, m_pid));
    q.addBindValue(id);
    if (!exec(q))
        return false;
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
    const int id = GetNodeData(node).ID;
    if (!SqlDialect::beginWrite(m_db)) {
        fail(DbAccess::writeFailed(m_db, m_db.lastError()));
        return false;
    }
    QVector<int> ids;
    bool ok = collectSubtree(id, ids);
    if (ok) {
        QSqlQuery del(m_db);
        del.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table, m_id));
        for (int d : std::as_const(ids)) {
            del.bindValue(0, d);
            if (!exec(del)) {
                ok = false;
                break;
            }
        }
    }
    if (ok && !m_db.commit()) {
        ok = false;
        m_lastError = DbAccess::writeFailed(m_db, m_db.lastError());
    }
    if (!ok) {
        m_db.rollback();
        fail(m_lastError);
        return false;
    }
    delete node;
    return true;
}

bool TTreeUtils::RenameTreeNode(const QString &typed, QTreeWidgetItem *node)
{
    if (!node)
        return false;
    QString caption = typed;
    const DbError fit = DbAccess::fitTexts(m_db, m_table, {{m_caption, QStringLiteral("类别名称"), &caption}});
    if (fit.isError()) {
        fail(fit);
        return false;
    }
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(m_table, m_caption, m_id));
    q.addBindValue(caption);
    q.addBindValue(GetNodeData(node).ID);
    if (!exec(q)) {
        fail(m_lastError);
        return false;
    }
    node->setText(0, caption);
    node->setData(0, kNodeRole, QVariant::fromValue(TNodeData{GetNodeData(node).ID, caption}));
    return true;
}

TCategoryFiling TTreeUtils::FilingOf(int nodeId) const
{
    return CategoryFilingOf(m_db, m_table, nodeId, m_id, m_pid);
}

TCategoryFiling TTreeUtils::FilingOf(QTreeWidgetItem *node) const
{
    return FilingOf(GetNodeData(node).ID);
}
