/*
 * Shows a category table as a sorted, read-only tree and reports the node picked in it. attach()
 * has to succeed before selection() or selectNode() can yield anything, since both read through
 * the utility it creates. A change of selection goes out as categorySelected with captions and
 * IDs, while a click or a plain Enter or Space goes out as nodeChosen, so merely moving the
 * highlight with the arrow keys does not choose a node.
 */
#include "app/helpers/tcategorytree.h"
#include <QKeyEvent>
#include <QTreeWidgetItemIterator>

TCategoryTree::TCategoryTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    // a selected node stays highlighted when the focus goes to the list
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { emit categorySelected(selection()); });
    connect(this, &QTreeWidget::itemClicked, this, &TCategoryTree::nodeChosen);
    connect(this, &QTreeWidget::itemExpanded, this, [this] { viewport()->update(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this] { viewport()->update(); });
}

bool TCategoryTree::attach(const QSqlDatabase &db, const QString &table)
{
    // The old utility goes before the connection is checked, so after a false return m_utils is
    // null and selection() is empty even if nodes are still displayed.
    delete m_utils;
    m_utils = nullptr;
    if (!db.isOpen())
        return false;
    m_utils = new TTreeUtils(this, db, table, QStringLiteral("ID"), QStringLiteral("PID"), QStringLiteral("Caption2"),
                             QStringLiteral("所有"), this);
    m_utils->FillTree();
    return true;
}

QTreeWidgetItem *TCategoryTree::selectedNode() const
{
    QTreeWidgetItem *cur = currentItem();
    // Qt keeps the current item and the selected item apart: a node can have the cursor without
    // being selected, and then it does not count.
    return cur && cur->isSelected() ? cur : nullptr;
}

TCategorySelection TCategoryTree::selection() const
{
    QTreeWidgetItem *node = selectedNode();
    if (!m_utils || !node)
        return {};
    const TNodeData self = m_utils->GetNodeData(node);
    const TNodeData parent = m_utils->GetNodeData(node->parent());   // none: the root's record
    return {self.Caption, QString::number(self.ID), parent.Caption, QString::number(parent.ID)};
}

void TCategoryTree::setAllExpanded(bool expanded)
{
    setUpdatesEnabled(false);
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->childCount() > 0)
            (*it)->setExpanded(expanded);
    setUpdatesEnabled(true);
}

bool TCategoryTree::selectNode(int id)
{
    QTreeWidgetItem *node = m_utils ? m_utils->findNode(id) : nullptr;
    if (!node)
        return false;
    setCurrentItem(node);
    node->setSelected(true);
    return true;
}

void TCategoryTree::keyPressEvent(QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, so that bit is masked out; with Ctrl, Shift
    // or Alt held the key goes to QTreeWidget.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && currentItem() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // Selected before the signal, so that a slot asking for selection() gets this node and not
        // an empty result.
        currentItem()->setSelected(true);
        emit nodeChosen();
        event->accept();   // nor does it reach a dialog's default button
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
