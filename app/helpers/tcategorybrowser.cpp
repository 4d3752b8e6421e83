/*
 * Drives a window made of a category tree, a record grid and optional buttons, search field,
 * labels and status bar, all handed over in Options. The owner's first Show event fills the tree
 * and loads the starting list; after that, searches and clicks on nodes build a ListQuery and pass
 * it through load, which reports failures. Two pieces of state follow the tree: m_selection, set
 * by select and used for labels, dialogs and new records, and CurrentCategoryCaption, set when a
 * category is opened or deleted. Record commands find their row by the grid's iid value.
 */
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "app/helpers/tformxgt.h"
#include "app/helpers/tformxzqy.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "core/data/tdbhouse.h"
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

// The tree and the grid are required, and a search field, if given, must be a QLineEdit or a
// QComboBox; otherwise the program stops here rather than at the first click. Nothing is loaded
// yet: that waits for the owner's first show.
TCategoryBrowser::TCategoryBrowser(QWidget *owner, const Options &options)
    : QObject(owner), m_owner(owner), m_options(options)
{
    setObjectName(QStringLiteral("categoryBrowser"));
    m_tree = options.tree;
    m_grid = options.grid;
    if (!m_tree || !m_grid)
        qFatal("%s: a category browser without its tree or grid", qPrintable(owner->objectName()));
    if (options.searchField && !qobject_cast<QLineEdit *>(options.searchField)
        && !qobject_cast<QComboBox *>(options.searchField))
        qFatal("%s: the search field %s is neither a line edit nor a combo box", qPrintable(owner->objectName()),
               qPrintable(options.searchField->objectName()));
    // Builds the column list when the window gave none. iid comes first because editing, deleting
    // and locating a row read it from the grid. The comparison ignores case, so grid columns IID
    // and name give "iid, name" without a second iid. When nothing joins iid, the list becomes
    // "*".
    if (m_options.list.columns.isEmpty()) {
        // what the grid shows, and the row identity
        QStringList fields{QStringLiteral("iid")};
        for (const TGridColumn &c : m_grid->gridModel()->columns())
            if (!fields.contains(c.field, Qt::CaseInsensitive))
                fields << c.field;
        m_options.list.columns = fields.size() > 1 ? fields.join(QStringLiteral(", ")) : QStringLiteral("*");
    }

    // Without a status bar no count label is made, so code that writes m_count tests it first.
    if (QStatusBar *status = options.statusBar) {
        m_count = new QLabel(status);
        m_count->setObjectName(status->objectName() + QStringLiteral("Count"));
        status->addWidget(new QLabel(QStringLiteral("总记录数："), status));
        status->addWidget(m_count, 1);
    }

    // A delay of zero or less makes no timer. The timer is started in firstShow, so the delay runs
    // from the end of the first loading, not from construction.
    if (options.expandDelayMs > 0) {
        m_timer = new QTimer(this);
        m_timer->setObjectName(QStringLiteral("Timer1"));
        m_timer->setInterval(options.expandDelayMs);
        connect(m_timer, &QTimer::timeout, this, &TCategoryBrowser::expandTimerTick);
    }
    if (options.categoryCommands)
        buildPopup();

    connect(m_tree, &TCategoryTree::categorySelected, this, &TCategoryBrowser::select);
    connect(m_tree, &TCategoryTree::nodeChosen, this, &TCategoryBrowser::categoryClick);
    wireButtons();
    // a search's count, after its first screen
    connect(m_grid, &TListGrid::rowsCounted, this, [this](bool ok) {
        // A failed count is reported and leaves the label as it is.
        if (!ok)
            DbFailure::show(QStringLiteral("查询"), m_grid->lastDbError(), m_owner);
        else if (m_count)
            m_count->setText(QString::number(m_grid->rowCount()));
    });
    // The filter is how this object learns of the owner's first Show event, with no call needed
    // from the window.
    owner->installEventFilter(this);
}

// Each entry is tied to a member function that works on the node selected when the entry is
// triggered.
void TCategoryBrowser::buildPopup()
{
    m_popup = new QMenu(m_owner);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const char *name, const QString &text, void (TCategoryBrowser::*slot)()) {
        QAction *a = m_popup->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    item("N4", QStringLiteral("新增同级类别"), &TCategoryBrowser::addSiblingCategory);
    item("N5", QStringLiteral("新增下一级类别"), &TCategoryBrowser::addChildCategory);
    m_popup->addSeparator();
    item("N2", QStringLiteral("删除类别"), &TCategoryBrowser::deleteCategory);
    m_popup->addSeparator();
    item("N7", QStringLiteral("编辑类别"), &TCategoryBrowser::renameCategory);
    // With this policy the tree emits customContextMenuRequested instead of handling the menu
    // itself. The position is in viewport coordinates, so the viewport maps it to the screen.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_tree->viewport()->mapToGlobal(pos)); });
    m_tree->setToolTip(QStringLiteral("鼠标右键有新增修改功能"));
}

// A window may leave out buttons it does not have: a null one is skipped. Close goes straight to
// the owner's close, so the owner's close handling still applies.
void TCategoryBrowser::wireButtons()
{
    const Buttons &b = m_options.buttons;
    const auto wire = [this](QAbstractButton *button, auto slot) {
        if (button)
            connect(button, &QAbstractButton::clicked, this, slot);
    };
    wire(b.search, &TCategoryBrowser::search);
    wire(b.newRecord, &TCategoryBrowser::newRecord);
    wire(b.edit, &TCategoryBrowser::editRecord);
    wire(b.deleteRow, &TCategoryBrowser::deleteCurrentRow);
    wire(b.exportList, &TCategoryBrowser::exportList);
    wire(b.expand, &TCategoryBrowser::expandAll);
    wire(b.collapse, &TCategoryBrowser::collapseAll);
    if (b.close)
        connect(b.close, &QAbstractButton::clicked, m_owner, &QWidget::close);
}

// Only watches: the event is passed on in each case, and m_shown keeps later shows from loading
// again.
bool TCategoryBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // the list stays as it is at a close: a picker's caller reads it afterwards
    if (watched == m_owner && event->type() == QEvent::Show && !m_shown)
        firstShow();
    return QObject::eventFilter(watched, event);
}

// m_shown is set first, so a Show event that arrives while this runs, for example during a message
// box, cannot start it again. A line edit is cleared but a combo box keeps its text, so an initial
// search uses the combo's preset entry.
void TCategoryBrowser::firstShow()
{
    m_shown = true;
    if (auto *edit = qobject_cast<QLineEdit *>(m_options.searchField))
        edit->clear();
    // Empties the labels and m_selection before the tree is filled.
    select({});
    m_tree->attach(dbhouse->adoacccon(), m_options.categoryTable);   // a failed fill leaves the tree empty
    switch (m_options.initialList) {
    case InitialList::Search:
        search();
        break;
    case InitialList::All:
        showAll();
        break;
    case InitialList::Nothing:
        break;
    }
    // Started after attach, so the tree has been filled when the tick expands it.
    if (m_timer)
        m_timer->start();
}

// A QTimer repeats until stopped, so stopping it here makes the expansion happen once and leaves
// nodes the operator collapses later alone.
void TCategoryBrowser::expandTimerTick()
{
    if (m_timer)
        m_timer->stop();
    expandAll();
}

void TCategoryBrowser::expandAll() { m_tree->setAllExpanded(true); }

void TCategoryBrowser::collapseAll() { m_tree->setAllExpanded(false); }

// Keeps a copy for newRecord and the add dialog, and shows it in the labels the window supplied.
// An empty selection blanks them.
void TCategoryBrowser::select(const TCategorySelection &s)
{
    m_selection = s;
    const NodeLabels &l = m_options.nodeLabels;
    const std::pair<QLabel *, QString> shown[] = {{l.nodeCaption, s.nodeCaption},
                                                  {l.nodeIndex, s.nodeIndex},
                                                  {l.parentCaption, s.parentCaption},
                                                  {l.parentIndex, s.parentIndex}};
    for (const auto &[label, text] : shown)
        if (label)
            label->setText(text);
}

// Returns false after showing the failure, so callers need no message of their own. With count
// false the label is not touched here. With count true it shows the number if the rows are already
// counted; otherwise it is blanked until rowsCounted brings the number.
bool TCategoryBrowser::load(const TGridQuery &query, bool count, TListPager::Count when)
{
    if (!m_grid->setQuery(dbhouse->adoacccon(), query, when)) {
        DbFailure::show(QStringLiteral("查询"), m_grid->lastDbError(), m_owner);
        return false;
    }
    if (count && m_count)
        m_count->setText(m_grid->gridModel()->counted() ? QString::number(m_grid->rowCount()) : QString());
    return true;
}

void TCategoryBrowser::search()
{
    QWidget *field = m_options.searchField;
    QString text;
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        text = edit->text();
    else if (auto *combo = qobject_cast<QComboBox *>(field))
        text = combo->currentText();
    // The entry that stands for everything is turned into an empty search: with searchAll set to
    // "X", choosing "X" searches for "" and not for the letter. Without a search field the text is
    // empty too.
    searchFor(!m_options.searchAll.isEmpty() && text == m_options.searchAll ? QString() : text);
}

void TCategoryBrowser::searchFor(const QString &text)
{
    // the first screen at once; a count that tests every row after it
    load(ListQuery::search(dbhouse->adoacccon(), m_options.list, text), true, TListPager::Count::Later);
}

void TCategoryBrowser::showAll() { load(ListQuery::all(m_options.list), true); }

void TCategoryBrowser::refresh()
{
    // Before a first successful query there is nothing to repeat.
    if (m_grid->isOpen())
        m_grid->refresh();
}

// The selected node's caption into CurrentCategoryCaption; false (and the message when a
// node should have been chosen) when there is nothing to work on.
bool TCategoryBrowser::takeSelectedCaption()
{
    if (!m_tree->hasNodes() || !m_tree->utils())
        return false;
    CurrentCategoryCaption = m_tree->utils()->SelectedNodeCaption();
    if (CurrentCategoryCaption.isEmpty()) {
        Services::info(NoRegion, m_owner);
        return false;
    }
    return true;
}

void TCategoryBrowser::categoryClick()
{
    if (!takeSelectedCaption())
        return;
    // The window's hook can refuse the click by returning false; without a hook the click goes on.
    if (m_options.beforeCategoryClick && !m_options.beforeCategoryClick())
        return;
    // the root lists everything (and so does a category named like it from older data)
    const int id = CurrentCategoryCaption == QStringLiteral("所有") ? 0 : m_tree->utils()->SelectedNodeId();
    load(ListQuery::category(dbhouse->adoacccon(), m_options.list, m_options.categoryTable, id), false);
}

// Unlike takeSelectedCaption, this leaves CurrentCategoryCaption alone and shows the message even
// when the tree has no utils.
bool TCategoryBrowser::checkSelected()
{
    if (!m_tree->utils() || m_tree->utils()->SelectedNodeCaption().isEmpty()) {
        Services::info(NoRegion, m_owner);
        return false;
    }
    return true;
}

// Both add commands end here. The dialog shows the captions from m_selection, while the new node
// is placed relative to the tree's selected node, read after the dialog is accepted. A cancel
// leaves the tree unchanged.
void TCategoryBrowser::addCategory(bool child)
{
    if (!checkSelected())
        return;
    TFormxzqy dialog(m_owner);
    dialog.lblNodeCaption->setText(m_selection.nodeCaption);
    dialog.lblParentCaption->setText(m_selection.parentCaption);
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return;
    const QString caption = dialog.Edit1->text().trimmed();
    QTreeWidgetItem *node = m_tree->selectedNode();
    if (child)
        m_tree->utils()->AddChildNode(caption, node);
    else
        m_tree->utils()->AddSiblingNode(caption, node);
}

void TCategoryBrowser::addSiblingCategory() { addCategory(false); }

void TCategoryBrowser::addChildCategory() { addCategory(true); }

// Loads the category's records into the grid first, which serves as the test for emptiness and
// also shows the operator what still stands in the way. Only with no rows does the question
// follow, and only a yes deletes the node.
void TCategoryBrowser::deleteCategory()
{
    // Cleared first because takeSelectedCaption can return before it sets the caption, which would
    // leave the previous one standing.
    CurrentCategoryCaption.clear();
    if (!takeSelectedCaption())
        return;
    const int id = CurrentCategoryCaption == QStringLiteral("所有") ? 0 : m_tree->utils()->SelectedNodeId();
    // A failed query must end the command, or a grid without rows could pass for an empty
    // category.
    if (!load(ListQuery::category(dbhouse->adoacccon(), m_options.list, m_options.categoryTable, id), false))
        return;
    if (m_grid->rowCount() > 0) {
        Services::info(StillRecords, m_owner);
        return;
    }
    if (!Services::ask(QStringLiteral("你确认要删除\"%1\"吗?").arg(CurrentCategoryCaption), QStringLiteral("提示"), m_owner))
        return;
    m_tree->utils()->DeleteTreeNode(m_tree->selectedNode());
}

// The rename also receives the list's table and captionCopy. If it fails, the labels and the grid
// stay as they are.
void TCategoryBrowser::renameCategory()
{
    if (!checkSelected())
        return;
    QTreeWidgetItem *node = m_tree->selectedNode();
    TFormxgt dialog(m_owner);
    dialog.Edit1->setText(m_tree->utils()->GetNodeData(node).Caption);
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return;
    if (!m_tree->utils()->RenameTreeNode(dialog.Edit1->text().trimmed(), node,
                                         {m_options.list.table, m_options.list.captionCopy}))
        return;
    // Renews m_selection and the labels by hand so they carry the new caption, then reloads the
    // grid, whose rows may show it as well.
    select(m_tree->selection());
    refresh();
}

void TCategoryBrowser::newRecord()
{
    // Done before the category check, so it can run even when no form opens afterwards. It needs
    // both the option and a lost connection.
    if (m_options.reconnectBeforeNew && !dbhouse->serverConnected())
        dbhouse->Reconnect();
    if (m_selection.isEmpty()) {
        Services::info(NoCategory, m_owner);
        return;
    }
    if (m_options.openNew)
        m_options.openNew(selection());
}

// Needs an open grid with a current row. The record is read anew from the database instead of from
// the grid, so the form gets its present values; if that read yields nothing, currentRecord has
// already told the operator.
void TCategoryBrowser::editRecord()
{
    if (!m_grid->isOpen() || m_grid->rowCount() == 0 || m_grid->currentRowIndex() < 0)
        return;
    // back to the row that was edited, whatever was clicked before
    const QVariant iid = m_grid->currentValue(QStringLiteral("iid"));
    const QSqlRecord row = currentRecord();
    if (row.isEmpty())
        return;
    if (m_options.openEdit)
        m_options.openEdit(selection(), row);
    m_grid->locate(QStringLiteral("iid"), iid);
}

QSqlRecord TCategoryBrowser::currentRecord()
{
    DbError error;
    const QSqlRecord row =
        ListQuery::row(dbhouse->adoacccon(), m_options.list, m_grid->currentValue(QStringLiteral("iid")), &error);
    // An empty record has two causes, a failed read or a row that no longer exists, and each gets
    // its own message. The caller need only test for empty.
    if (row.isEmpty()) {
        if (error.isError())
            DbFailure::show(QStringLiteral("读取记录"), error, m_owner);
        else
            Services::info(RowGone, m_owner);
    }
    return row;
}

// Asks before deleting, and a failed delete leaves the list untouched.
void TCategoryBrowser::deleteCurrentRow()
{
    if (!m_grid->isOpen() || m_grid->rowCount() == 0 || m_grid->currentRowIndex() < 0)
        return;
    if (!Services::ask(m_options.deleteQuestion, m_options.deleteQuestionTitle, m_owner))
        return;
    const DbError error =
        ListQuery::deleteRow(dbhouse->adoacccon(), m_options.list, m_grid->currentValue(QStringLiteral("iid")));
    if (error.isError()) {
        DbFailure::show(QStringLiteral("删除记录"), error, m_owner);
        return;
    }
    // Search runs the search field's text again and so replaces a category's list; the other
    // choice repeats the query now in the grid.
    if (m_options.afterDelete == AfterDelete::Search)
        search();
    else
        refresh();
}

void TCategoryBrowser::exportList()
{
    // An unopened or empty grid exports nothing and gives no message.
    if (m_grid->isOpen() && m_grid->rowCount() > 0)
        ExportGridToXls(m_grid);
}
