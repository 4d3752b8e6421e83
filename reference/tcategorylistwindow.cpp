/*
 * Runs a window that pairs a category tree with a record grid. A subclass calls bindControls after
 * setupUi, since the other methods work on the pointers found there; the first show then fills the
 * tree, runs initialLoad and starts the timer that expands the nodes. The tree's selection is
 * copied into four labels, and those labels are what the editors receive. A tree click
 * (loadCategory) and the search button (the subclass's searchQuery) both fill the same grid, so
 * the later one replaces the other's rows.
 */
#include "reference/tcategorylistwindow.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "core/session.h"
#include "core/tdbhouse.h"
#include "reference/tformxgt.h"
#include "reference/tformxzqy.h"
#include "app/helpers/tlistgrid.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>

namespace {
const QString NoRegion = QStringLiteral("请先选择一个区域!");
const QString NoCategory = QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )");
const QString StillRecords = QStringLiteral("此类别下面还有记录，不能删除！");
}

TCategoryListWindow::TCategoryListWindow(QWidget *parent) : QWidget(parent) {}

void TCategoryListWindow::bindControls(const Config &config)
{
    m_config = config;
    m_tree = findChild<TCategoryTree *>(QStringLiteral("tree1"));
    m_grid = findChild<TListGrid *>(config.grid);
    m_status = findChild<QStatusBar *>(QStringLiteral("sb1"));
    m_nodeCaption = findChild<QLabel *>(QStringLiteral("lblNodeCaption"));
    m_nodeIndex = findChild<QLabel *>(QStringLiteral("lblNodeIndex"));
    m_parentCaption = findChild<QLabel *>(QStringLiteral("lblParentCaption"));
    m_parentIndex = findChild<QLabel *>(QStringLiteral("lblParentIndex"));
    // The status bar is not asserted: a window without sb1 works too, and m_count then stays null,
    // which search() checks before writing the count.
    Q_ASSERT(m_tree && m_grid && m_nodeCaption && m_nodeIndex && m_parentCaption && m_parentIndex);

    if (m_status) {
        auto *fixed = new QLabel(QStringLiteral("总记录数："), m_status);
        m_count = new QLabel(m_status);
        m_count->setObjectName(QStringLiteral("sb1Count"));
        m_status->addWidget(fixed);
        m_status->addWidget(m_count, 1);
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(config.expandDelayMs);
    connect(m_timer, &QTimer::timeout, this, &TCategoryListWindow::Timer1Timer);

    // the tree's pop-up: category commands
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    // The object name given here lets a command be found by name later; the slot is a member
    // pointer, so each entry runs on this window.
    const auto item = [this](const char *name, const QString &text, void (TCategoryListWindow::*slot)()) {
        QAction *a = m_popup->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    item("N4", QStringLiteral("新增同级类别"), &TCategoryListWindow::addSiblingCategory);
    item("N5", QStringLiteral("新增下一级类别"), &TCategoryListWindow::addChildCategory);
    m_popup->addSeparator();
    item("N2", QStringLiteral("删除类别"), &TCategoryListWindow::deleteCategory);
    m_popup->addSeparator();
    item("N7", QStringLiteral("编辑类别"), &TCategoryListWindow::renameCategory);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in the coordinates of its viewport, so the viewport does
    // the mapping; mapping from the tree itself would shift the menu by the header and frame.
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_tree->viewport()->mapToGlobal(pos)); });
    m_tree->setToolTip(QStringLiteral("鼠标右键有新增修改功能"));

    // The labels follow categorySelected, while the list is reloaded on itemClicked. A selection
    // that changes without a mouse click therefore does not refill the grid through these
    // connections.
    connect(m_tree, &TCategoryTree::categorySelected, this, &TCategoryListWindow::updateLabels);
    connect(m_tree, &QTreeWidget::itemClicked, this, &TCategoryListWindow::treeClick);
    // Remembers the clicked row's iid. editRecord sets the same variable from the current row, so
    // editing does not depend on a click having come first.
    connect(m_grid, &QAbstractItemView::clicked, this, [this] {
        if (m_grid->isOpen() && m_grid->rowCount() > 0)
            CurrentRecordIid = m_grid->currentValue(QStringLiteral("iid")).toInt();
    });

    // An empty name, or one that matches no QPushButton, leaves the command unconnected without an
    // error, so a window may lack some of these buttons. The slot is a template parameter because
    // close belongs to QWidget and the others to this class.
    const auto button = [this](const QString &name, auto slot) {
        if (auto *b = name.isEmpty() ? nullptr : findChild<QPushButton *>(name))
            connect(b, &QPushButton::clicked, this, slot);
    };
    button(config.searchButton, &TCategoryListWindow::search);
    button(config.newButton, &TCategoryListWindow::newRecord);
    button(config.editButton, &TCategoryListWindow::editRecord);
    button(config.exportButton, &TCategoryListWindow::exportList);
    button(config.expandButton, &TCategoryListWindow::expandAll);
    button(config.collapseButton, &TCategoryListWindow::collapseAll);
    button(config.closeButton, &QWidget::close);
}

void TCategoryListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again after a hide or a restore from minimised; only the first one gets
    // past this check, so later ones neither reload the tree nor clear the search text.
    if (m_shown)
        return;
    m_shown = true;
    if (auto *e = m_config.searchField.isEmpty() ? nullptr : findChild<QLineEdit *>(m_config.searchField))
        e->clear();
    // Removes whatever text the form gave the labels, because newRecord takes an empty node
    // caption to mean that no category is chosen.
    updateLabels({});
    m_tree->attach(dbhouse->adoacccon(), m_config.categoryTable);   // a failed fill leaves the tree empty
    initialLoad();
    m_timer->start();
}

void TCategoryListWindow::closeEvent(QCloseEvent *event)
{
    m_grid->clear();
    QWidget::closeEvent(event);
}

void TCategoryListWindow::Timer1Timer()
{
    // The timer repeats by default, so it has to be stopped here; otherwise the tree would be
    // expanded again every expandDelayMs (300 ms unless configured) and a collapsed branch would
    // spring open.
    m_timer->stop();
    expandAll();
}

void TCategoryListWindow::expandAll() { m_tree->setAllExpanded(true); }

void TCategoryListWindow::collapseAll() { m_tree->setAllExpanded(false); }

TCategorySelection TCategoryListWindow::selection() const
{
    return {m_nodeCaption->text(), m_nodeIndex->text(), m_parentCaption->text(), m_parentIndex->text()};
}

void TCategoryListWindow::updateLabels(const TCategorySelection &s)
{
    m_nodeCaption->setText(s.nodeCaption);
    m_nodeIndex->setText(s.nodeIndex);
    m_parentCaption->setText(s.parentCaption);
    m_parentIndex->setText(s.parentIndex);
}

void TCategoryListWindow::search()
{
    // On failure the method returns before the count is written, so the status bar keeps the
    // number of the last successful search.
    if (!m_grid->setQuery(dbhouse->adoacccon(), searchQuery())) {
        Services::error(m_grid->lastError(), this);
        return;
    }
    if (m_count)
        m_count->setText(QString::number(m_grid->rowCount()));
}

// The caption 所有, or a node id of 0 or less, leaves the condition empty and lists the whole table;
// another node gets the SQL and bound values of CategoryCondition. For example, id 5 with a normal
// caption is filtered, while id 5 with the caption 所有 is not. The result matters to
// deleteCategory, which must not mistake a failed query for an empty category.
bool TCategoryListWindow::loadCategory(int nodeId, const QString &caption)
{
    TGridQuery q;
    q.columns = m_config.listColumns;
    q.from = m_config.listTable;
    q.orderBy = QStringLiteral("iid");
    q.textTable = m_config.listTable;
    if (caption != QStringLiteral("所有") && nodeId > 0) {
        const TCategoryCondition c = CategoryCondition(dbhouse->adoacccon(), m_config.categoryTable, nodeId);
        q.where = c.sql;
        q.values = c.values;
    }
    const bool ok = m_grid->setQuery(dbhouse->adoacccon(), q);
    if (!ok)
        Services::error(m_grid->lastError(), this);
    return ok;
}

// The selected node's caption into CurrentCategoryCaption; false (and the message when a
// node should have been chosen) when there is nothing to work on.
bool TCategoryListWindow::takeSelectedCaption()
{
    if (!m_tree->hasNodes() || !m_tree->utils())
        return false;
    CurrentCategoryCaption = m_tree->utils()->SelectedNodeCaption();
    if (CurrentCategoryCaption.isEmpty()) {
        Services::info(NoRegion, this);
        return false;
    }
    return true;
}

void TCategoryListWindow::treeClick()
{
    if (!takeSelectedCaption())
        return;
    loadCategory(m_tree->utils()->SelectedNodeId(), CurrentCategoryCaption);
}

// Unlike takeSelectedCaption, this leaves CurrentCategoryCaption alone, and it also shows the
// message when the tree has no utils object yet.
bool TCategoryListWindow::checkSelected()
{
    if (!m_tree->utils() || m_tree->utils()->SelectedNodeCaption().isEmpty()) {
        Services::info(NoRegion, this);
        return false;
    }
    return true;
}

// Both add commands share this dialog; the flag decides only whether the new node goes under the
// selected one or beside it. Cancelling changes nothing.
void TCategoryListWindow::addCategory(bool child)
{
    if (!checkSelected())
        return;
    TFormxzqy dialog(this);
    dialog.lblNodeCaption->setText(m_nodeCaption->text());
    dialog.lblParentCaption->setText(m_parentCaption->text());
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return;
    QTreeWidgetItem *node = m_tree->selectedNode();
    if (child)
        m_tree->utils()->AddChildNode(dialog.Edit1->text(), node);
    else
        m_tree->utils()->AddSiblingNode(dialog.Edit1->text(), node);
}

void TCategoryListWindow::addSiblingCategory() { addCategory(false); }

void TCategoryListWindow::addChildCategory() { addCategory(true); }

void TCategoryListWindow::deleteCategory()
{
    CurrentCategoryCaption.clear();
    if (!takeSelectedCaption())
        return;
    // Loads the category's records into the visible grid, which serves as the check for remaining
    // records and shows the user what blocks the deletion. A failed load ends the command, since
    // the row count would then prove nothing.
    if (!loadCategory(m_tree->utils()->SelectedNodeId(), CurrentCategoryCaption))
        return;
    if (m_grid->rowCount() > 0) {
        Services::info(StillRecords, this);
        return;
    }
    if (!Services::ask(QStringLiteral("你确认要删除\"%1\"吗?").arg(CurrentCategoryCaption), QStringLiteral("提示"), this))
        return;
    m_tree->utils()->DeleteTreeNode(m_tree->selectedNode());
}

void TCategoryListWindow::renameCategory()
{
    if (!checkSelected())
        return;
    QTreeWidgetItem *node = m_tree->selectedNode();
    // Read before the rename: the caption prefills the dialog, and the ID later selects the
    // records to update.
    const TNodeData data = m_tree->utils()->GetNodeData(node);
    TFormxgt dialog(this);
    dialog.Edit1->setText(data.Caption);
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return;
    const QString caption = dialog.Edit1->text();
    // When the tree does not take the new name, the records are left alone, so their copy of the
    // caption still matches the node.
    if (!m_tree->utils()->RenameTreeNode(caption, node))
        return;
    // The labels hold copies of the captions and selection() reads them from there, so they are
    // taken afresh from the tree.
    updateLabels(m_tree->selection());
    if (m_config.renameColumn.isEmpty())
        return;
    // the records filed directly under the node carry its caption
    QSqlQuery q(dbhouse->adoacccon());
    // Table and column names cannot be bound, so they are put into the text from Config, while the
    // user's caption and the node id are bound. With node id 7, only rows whose jiid is 7 change;
    // rows under its child nodes keep their own captions.
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = :caption WHERE jiid = :id").arg(m_config.listTable, m_config.renameColumn));
    q.bindValue(QStringLiteral(":caption"), caption);
    q.bindValue(QStringLiteral(":id"), data.ID);
    if (!q.exec()) {
        Services::error(q.lastError().text(), this);
        return;
    }
    refreshList();
}

void TCategoryListWindow::refreshList()
{
    if (m_grid->isOpen())
        m_grid->refresh();
}

void TCategoryListWindow::newRecord()
{
    if (!dbhouse->serverConnected())
        dbhouse->Reconnect();
    // The test looks at the label, not the tree, because the label is what selection() passes to
    // the editor.
    if (m_nodeCaption->text().isEmpty()) {
        Services::info(NoCategory, this);
        return;
    }
    openNewEditor(selection());
}

void TCategoryListWindow::editRecord()
{
    if (!m_grid->isOpen() || m_grid->rowCount() == 0 || m_grid->currentRowIndex() < 0)
        return;
    // back to the row that was edited, whatever was clicked before
    const QVariant iid = m_grid->currentValue(QStringLiteral("iid"));
    // Set before the editor opens, so code that runs from openEditEditor finds the right id even
    // if the row was reached with the keyboard. The local iid is kept for the way back, as a
    // reload during the edit can move the current row.
    CurrentRecordIid = iid.toInt();
    openEditEditor(selection());
    returnAfterEdit(iid);
}

void TCategoryListWindow::returnAfterEdit(const QVariant &iid) { m_grid->locate(QStringLiteral("iid"), iid); }

void TCategoryListWindow::exportList()
{
    if (m_grid->isOpen() && m_grid->rowCount() > 0)
        ExportGridToXls(m_grid);
}
