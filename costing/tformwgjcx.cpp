/*
 * Sets up the product lines window for purchased parts, with an import besides the usual entering,
 * changing, deleting and exporting. As the base class is given the line kind and the form's
 * controls, this class adds only the columns, the editor dialogs, the export call and the import.
 * openFor builds the window for one product and hands it to the shared opening code.
 */
#include "costing/tformwgjcx.h"
#include "ui_tformwgjcx.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "costing/tformbjwgj.h"
#include "costing/tformdrwgj.h"
#include "costing/tformxgwgj.h"

TFormwgjcx::TFormwgjcx(QWidget *parent)
    : TProductLinesWindow(ProductLineStore::Kind::PurchasedParts, parent), ui(new Ui::TFormwgjcx)
{
    ui->setupUi(this);
    ui->dbgrid2->setColumns(lineColumns());
    // Must follow setupUi, which creates these controls; their order in the list decides the role
    // each one gets.
    setControls({ui->Edit1, ui->Edit2, ui->Edit3, ui->edjh, ui->dbgrid2, ui->sb1});
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormwgjcx::newLines);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormwgjcx::editLine);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormwgjcx::deleteLine);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormwgjcx::exportLines);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFormwgjcx::importLines);
}

TFormwgjcx::~TFormwgjcx() { delete ui; }

// Each field name must match a column of the lines query for its cells to fill; the captions are
// only what the user reads.
QList<TGridColumn> TFormwgjcx::lineColumns()
{
    return {
        {.field = QStringLiteral("wlbh"), .caption = QStringLiteral("物料编号")},
        {.field = QStringLiteral("wlmc"), .caption = QStringLiteral("物料名称"), .width = 160},
        {.field = QStringLiteral("gg"), .caption = QStringLiteral("规格"), .width = 120},
        {.field = QStringLiteral("sl"), .caption = QStringLiteral("数量")},
        {.field = QStringLiteral("dw"), .caption = QStringLiteral("单位")},
        {.field = QStringLiteral("dj"), .caption = QStringLiteral("单价")},
        {.field = QStringLiteral("je"), .caption = QStringLiteral("金额")},
        {.field = QStringLiteral("bzsm"), .caption = QStringLiteral("备注"), .width = 140},
        {.field = QStringLiteral("gysmc"), .caption = QStringLiteral("供货商名称"), .width = 140},
        {.field = QStringLiteral("drq"), .caption = QStringLiteral("日期"), .kind = TGridKind::Date},
        {.field = QStringLiteral("cpbh"), .caption = QStringLiteral("产品编号")},
    };
}

void TFormwgjcx::openFor(QWidget *parent, const QString &customer, const QString &cpbh, const QString &cpmc,
                         const QString &djh)
{
    // The window lives on the stack and is destroyed when openFor returns, so nothing may keep a
    // pointer to it afterwards.
    TFormwgjcx window(parent);
    openOn(window, customer, cpbh, cpmc, djh, NoProduct);
}

// Returns a different dialog for new lines than for changing one, and passes ownership to the
// caller.
std::unique_ptr<TProductLineEditor> TFormwgjcx::makeEditor(bool newLines)
{
    if (newLines)
        return std::make_unique<TFormbjwgj>(this);
    return std::make_unique<TFormxgwgj>(this);
}

void TFormwgjcx::exportGrid(TListGrid *grid) { ExportGridToXls(grid); }

// The dialog's result is not looked at: the list is reloaded even after a cancel, so it shows
// whatever is stored by the time the dialog closes.
void TFormwgjcx::importLines()
{
    TFormdrwgj dialog(this);
    Services::execDialog(&dialog);
    reload();
}
