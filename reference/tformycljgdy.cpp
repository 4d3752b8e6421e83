/*
 * Shows the material price list by handing its widgets, list source and category table to a
 * TCategoryBrowser, which calls back into openEditor for a new or an existing material. Each save
 * in that editor is wired to the browser's refresh. Two slots work outside the browser: pictures
 * opens the picture dialog for the current row's material code, and setWeightMode runs a
 * price-list update straight on the database connection.
 */
#include "reference/tformycljgdy.h"
#include "ui_tformycljgdy.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/tcategorybrowser.h"
#include "core/reference/materiallist.h"
#include "core/reference/materialstore.h"
#include "core/data/tdbhouse.h"
#include "reference/tformqttp.h"
#include "reference/tformxzclgg.h"

TFormycljgdy::TFormycljgdy(QWidget *parent) : QWidget(parent), ui(new Ui::TFormycljgdy)
{
    ui->setupUi(this);
    ui->Panel2->hide();
    ui->BitBtn10->hide();
    // captions and widths from the table's description, where the list says no other
    ui->dbgrid1->setColumns(MaterialStore::table(),
                            {
                                {.field = QStringLiteral("clbh")},
                                {.field = QStringLiteral("clmcgg")},
                                {.field = QStringLiteral("xhgg")},
                                {.field = QStringLiteral("dw")},
                                {.field = QStringLiteral("dj2"), .caption = QStringLiteral("单价")},
                                {.field = QStringLiteral("bzsm")},
                                {.field = QStringLiteral("pyzjh"), .caption = QStringLiteral("材料名称助记符")},
                            });

    TCategoryBrowser::Options o;
    o.categoryTable = MaterialList::CategoryTable;
    o.list = MaterialList::source();
    o.tree = ui->tree1;
    o.grid = ui->dbgrid1;
    o.nodeLabels = {ui->lblNodeCaption, ui->lblNodeIndex, ui->lblParentCaption, ui->lblParentIndex};
    o.statusBar = ui->sb1;
    o.searchField = ui->Edit1;
    o.buttons.search = ui->BitBtn1;
    o.buttons.newRecord = ui->BitBtn2;
    o.buttons.edit = ui->BitBtn3;
    o.buttons.exportList = ui->BitBtn5;
    o.buttons.expand = ui->BitBtn8;
    o.buttons.collapse = ui->BitBtn9;
    o.buttons.close = ui->BitBtn6;
    o.categoryCommands = true;
    o.initialList = TCategoryBrowser::InitialList::Search;
    o.expandDelayMs = 500;
    o.reconnectBeforeNew = true;
    // A null row is the mark for a new material. The edit callback passes the address of its own
    // argument, so openEditor may use the pointer only during the call.
    o.openNew = [this](const TCategorySelection &s) { openEditor(s, nullptr); };
    o.openEdit = [this](const TCategorySelection &s, const QSqlRecord &row) { openEditor(s, &row); };
    m_browser = new TCategoryBrowser(this, o);

    connect(ui->BitBtn11, &QPushButton::clicked, this, &TFormycljgdy::pictures);
    connect(ui->BitBtn10, &QPushButton::clicked, this, &TFormycljgdy::setWeightMode);
}

TFormycljgdy::~TFormycljgdy() { delete ui; }

void TFormycljgdy::openEditor(const TCategorySelection &s, const QSqlRecord *row)
{
    TFormxzclgg editor(this);
    if (row)
        editor.prepareEdit(*row);
    else
        editor.prepareNew();
    editor.setCategory(s);
    // Connected before the dialog runs, so a save made while it is still open already refreshes
    // the list. The editor lives on the stack, and the connection ends with it.
    connect(&editor, &TFormxzclgg::saved, m_browser, &TCategoryBrowser::refresh);
    Services::execDialog(&editor);
}

void TFormycljgdy::pictures()
{
    // Without an open list holding at least one row there is no material code to pass on, and the
    // click does nothing.
    if (!ui->dbgrid1->isOpen() || ui->dbgrid1->rowCount() == 0)
        return;
    TFormqttp form(this);
    form.setMaterialCode(ui->dbgrid1->currentValue(QStringLiteral("clbh")).toString());
    Services::execDialog(&form);
}

// Takes no row or category from the form: the connection is all that setAllByWeight gets. The
// constructor hides the button wired to this slot. A database error ends it before the success
// message.
void TFormycljgdy::setWeightMode()
{
    if (const DbError error = MaterialList::setAllByWeight(dbhouse->adoacccon()); error.isError()) {
        DbFailure::show(QStringLiteral("设置计费方式"), error, this);
        return;
    }
    Services::info(QStringLiteral("成功！"), this);
}
