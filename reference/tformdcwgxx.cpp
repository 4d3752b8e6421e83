/*
 * Lets an operator find one purchased part and hand it back to the opener. The constructor gives a
 * TCategoryBrowser the tree, the grid, the search field and two callbacks that open the part
 * editor; the dialog itself handles only the choice. Button, double-click and Enter on a row lead
 * to choose(), which stores the current row in m_chosen and accepts the dialog.
 */
#include "reference/tformdcwgxx.h"
#include "ui_tformdcwgxx.h"
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/tlistgrid.h"
#include "app/helpers/services.h"
#include "core/reference/purchasedpartstore.h"
#include "reference/tformxzwgj.h"
#include <QKeyEvent>

TFormdcwgxx::TFormdcwgxx(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdcwgxx)
{
    ui->setupUi(this);
    ui->Panel2->hide();
    ui->splitter->setStretchFactor(1, 1);
    ui->dbgrid1->setColumns({
        {.field = QStringLiteral("wlbh"), .caption = QStringLiteral("物料编号")},
        {.field = QStringLiteral("wlmc"), .caption = QStringLiteral("物料名称"), .width = 200},
        {.field = QStringLiteral("gg"), .caption = QStringLiteral("规格规格"), .width = 120},
        {.field = QStringLiteral("dw"), .caption = QStringLiteral("单位")},
        {.field = QStringLiteral("dj"), .caption = QStringLiteral("单价")},
        {.field = QStringLiteral("pyzjh"), .caption = QStringLiteral("助记符")},
    });
    setEditButtonsVisible(false);

    TCategoryBrowser::Options o;
    o.categoryTable = PurchasedPartStore::CategoryTable;
    // The store's own list source is kept except for its columns, which are replaced next: iid, xh
    // and gysmc have no grid column but are fields of TPurchasedPartChoice.
    o.list = PurchasedPartStore::source();
    // what the grid shows, and what the opener takes from the chosen row
    o.list.columns = QStringLiteral("iid, wlbh, wlmc, gg, dw, dj, pyzjh, xh, gysmc");
    o.tree = ui->tree1;
    o.grid = ui->dbgrid1;
    o.nodeLabels = {ui->lblNodeCaption, ui->lblNodeIndex, ui->lblParentCaption, ui->lblParentIndex};
    o.searchField = ui->Edit1;
    o.buttons.search = ui->BitBtn3;
    o.buttons.newRecord = ui->BitBtn4;
    o.buttons.edit = ui->BitBtn5;
    o.buttons.expand = ui->BitBtn7;
    o.buttons.collapse = ui->BitBtn8;
    o.buttons.close = ui->BitBtn6;
    o.initialList = TCategoryBrowser::InitialList::Search;
    o.expandDelayMs = 300;
    // A null row tells openEditor() to enter a new part; the edit callback lends it the address of
    // the row for the length of the call.
    o.openNew = [this](const TCategorySelection &s) { openEditor(s, nullptr); };
    o.openEdit = [this](const TCategorySelection &s, const QSqlRecord &row) { openEditor(s, &row); };
    m_browser = new TCategoryBrowser(this, o);

    // Enter runs what the operator is on: the search in the text, the choice in the list;
    // no button takes it by default
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(ui->Edit1, &QLineEdit::returnPressed, m_browser, &TCategoryBrowser::search);
    // Key presses of the grid pass through eventFilter() first, so Enter can choose the row before
    // the grid handles the key.
    ui->dbgrid1->installEventFilter(this);
    connect(ui->dbgrid1, &QAbstractItemView::doubleClicked, this, &TFormdcwgxx::choose);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormdcwgxx::choose);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormdcwgxx::~TFormdcwgxx() { delete ui; }

void TFormdcwgxx::setEditButtonsVisible(bool visible)
{
    // BitBtn6 goes with the two editing buttons; BitBtn2 stays as the way to leave without a
    // choice.
    for (QPushButton *b : {ui->BitBtn4, ui->BitBtn5, ui->BitBtn6})
        b->setVisible(visible);
}

void TFormdcwgxx::choose()
{
    // no current row: nothing is chosen, and the lookup stays
    if (!ui->dbgrid1->isOpen() || ui->dbgrid1->currentRowIndex() < 0)
        return;
    // Copied before accept(), so the opener reads m_chosen and does not depend on the grid's state
    // after closing.
    m_chosen = TPurchasedPartChoice::fromGrid(ui->dbgrid1);
    accept();
}

void TFormdcwgxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set after the base handler on each show, so the arrow keys and Enter work on the list at
    // once.
    ui->dbgrid1->setFocus();
}

bool TFormdcwgxx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key, Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Enter is consumed even when choose() found no current row, so it goes no further
            // than this filter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormdcwgxx::openEditor(const TCategorySelection &s, const QSqlRecord *row)
{
    TFormxzwgj editor(this);
    editor.setCategory(s);
    if (row)
        editor.prepareEdit(*row);
    else
        editor.prepareNew();
    // Connected before the dialog runs, so a save refreshes the list; the connection ends with the
    // editor, a local of this method.
    connect(&editor, &TRecordEditor::saved, m_browser, &TCategoryBrowser::refresh);
    Services::execDialog(&editor);
}
