/*
 * Manages customers beside their category tree. The constructor hands the widgets to a
 * TCategoryBrowser, which runs the list, the deletion and the export, and calls back to open the
 * customer editor. The window adds a pop-up menu, a search prompt and the workbook import, and
 * these act through the same browser, so it must exist before they are connected.
 */
#include "reference/tformkhgl.h"
#include "ui_tformkhgl.h"
#include "app/helpers/services.h"
#include "app/helpers/tcategorybrowser.h"
#include "core/reference/customerstore.h"
#include "reference/customergrid.h"
#include "reference/tformdrkh2.h"
#include "reference/tformspcxts.h"
#include "reference/tformxzddkh.h"
#include <QAction>
#include <QMenu>

namespace {
const QString NoImportCategory = QStringLiteral("请先点击窗体左边类别树型表，选择好类别");
}

TFormkhgl::TFormkhgl(QWidget *parent) : QWidget(parent), ui(new Ui::TFormkhgl)
{
    ui->setupUi(this);
    ui->Panel2->hide();
    ui->splitter->setStretchFactor(1, 1);
    ui->dbgrid3->setWheelMovesRow(true);
    setCustomerGridColumns(ui->dbgrid3, CustomerGrid::Window);

    TCategoryBrowser::Options o;
    o.categoryTable = CustomerStore::CategoryTable;
    o.list = CustomerStore::listSource();
    o.tree = ui->tree1;
    o.grid = ui->dbgrid3;
    o.nodeLabels = {ui->lblNodeCaption, ui->lblNodeIndex, ui->lblParentCaption, ui->lblParentIndex};
    o.buttons.newRecord = ui->BitBtn9;
    o.buttons.edit = ui->BitBtn1;
    o.buttons.deleteRow = ui->BitBtn2;
    o.buttons.exportList = ui->BitBtn3;
    o.buttons.expand = ui->BitBtn8;
    o.buttons.collapse = ui->BitBtn7;
    o.buttons.close = ui->BitBtn4;
    o.categoryCommands = true;
    o.initialList = TCategoryBrowser::InitialList::All;
    o.expandDelayMs = 300;
    // run() gets the browser along with the category; the null row stands for a new customer,
    // while the edit callback passes the address of the current one.
    o.openNew = [this](const TCategorySelection &s) { TFormxzddkh::run(this, m_browser, s, nullptr, false); };
    o.openEdit = [this](const TCategorySelection &s, const QSqlRecord &row) {
        TFormxzddkh::run(this, m_browser, s, &row, false);
    };
    o.deleteQuestion = QStringLiteral("您确定要删除你选择的这条记录吗？");
    o.afterDelete = TCategoryBrowser::AfterDelete::Requery;
    m_browser = new TCategoryBrowser(this, o);

    // the grid's pop-up: delete; the opening points item has no action yet, so it is hidden
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu2"));
    QAction *del = popup->addAction(QStringLiteral("删除一条客户"));
    del->setObjectName(QStringLiteral("N3"));
    connect(del, &QAction::triggered, m_browser, &TCategoryBrowser::deleteCurrentRow);
    QAction *points = popup->addAction(QStringLiteral("修改期初积分"));
    points->setObjectName(QStringLiteral("N9"));
    points->setVisible(false);
    ui->dbgrid3->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt reports this position in viewport coordinates for scroll areas; mapping it through the
    // grid itself would shift the menu by the header's size.
    connect(ui->dbgrid3, &QWidget::customContextMenuRequested, popup,
            [this, popup](const QPoint &pos) { popup->popup(ui->dbgrid3->viewport()->mapToGlobal(pos)); });

    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFormkhgl::searchPrompt);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormkhgl::importCustomers);
}

TFormkhgl::~TFormkhgl() { delete ui; }

void TFormkhgl::searchPrompt()
{
    TFormspcxts prompt(this);
    prompt.setPrompt(QStringLiteral("输入客户编号或名称或助记符"));
    // Cancelling leaves the list as it is, but accepting an empty text still runs a search. Outer
    // blanks are dropped: " 001 " searches for "001".
    if (Services::execDialog(&prompt) == QDialog::Accepted)
        m_browser->searchFor(prompt.text().trimmed());
}

void TFormkhgl::importCustomers()
{
    const TCategorySelection s = m_browser->selection();
    // An empty caption means no node is selected. The import dialog makes its own check that the
    // node index is a number.
    if (s.nodeCaption.isEmpty()) {
        Services::info(NoImportCategory, this);
        return;
    }
    TFormdrkh2 dialog(this);
    dialog.setCategory(s);
    Services::execDialog(&dialog);
    // Runs however the dialog ended, because TFormdrkh2 has no signal that tells whether rows were
    // written.
    m_browser->refresh();
}
