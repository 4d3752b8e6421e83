/*
 * Sets up the product lines window for auxiliary materials. The base class receives the line kind
 * and the form's controls, and its slots serve the buttons; this class supplies the columns, the
 * editor dialogs and the export format through overrides. openFor is the way in and carries the
 * product and its document number to the shared opening code.
 */
#include "costing/tformplgl.h"
#include "ui_tformplgl.h"
#include "app/helpers/gridexport.h"
#include "costing/tformbjpl.h"
#include "costing/tformxgpl.h"

TFormplgl::TFormplgl(QWidget *parent)
    : TProductLinesWindow(ProductLineStore::Kind::AuxiliaryMaterials, parent), ui(new Ui::TFormplgl)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({
        {.field = QStringLiteral("wlbh"), .caption = QStringLiteral("物料编号")},
        {.field = QStringLiteral("wlmc"), .caption = QStringLiteral("辅料名称"), .width = 160},
        {.field = QStringLiteral("xh"), .caption = QStringLiteral("型号"), .width = 120},
        {.field = QStringLiteral("gg"), .caption = QStringLiteral("规格"), .width = 120},
        {.field = QStringLiteral("sl"), .caption = QStringLiteral("数量")},
        {.field = QStringLiteral("dw"), .caption = QStringLiteral("单位")},
        {.field = QStringLiteral("dj"), .caption = QStringLiteral("单价")},
        {.field = QStringLiteral("je"), .caption = QStringLiteral("金额")},
        {.field = QStringLiteral("bzsm"), .caption = QStringLiteral("备注"), .width = 140},
        {.field = QStringLiteral("drq"), .caption = QStringLiteral("日期"), .kind = TGridKind::Date},
    });
    // The controls exist only after setupUi, so this cannot move above it. The list is positional:
    // swapping two of the edits would still compile but put values in the wrong fields.
    setControls({ui->Edit1, ui->Edit2, ui->Edit3, ui->edjh, ui->DBGrid1, ui->sb1});
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormplgl::newLines);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormplgl::editLine);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormplgl::deleteLine);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormplgl::exportLines);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &QDialog::close);
}

TFormplgl::~TFormplgl() { delete ui; }

void TFormplgl::openFor(QWidget *parent, const QString &customer, const QString &cpbh, const QString &cpmc,
                        const QString &djh)
{
    TFormplgl window(parent);
    openOn(window, customer, cpbh, cpmc, djh, NoDocument);
}

// The caller owns the editor although this window is its Qt parent: deleting it through the
// pointer also detaches it from the parent, so it is not deleted twice. New lines and changes to
// an existing line use different dialogs.
std::unique_ptr<TProductLineEditor> TFormplgl::makeEditor(bool newLines)
{
    if (newLines)
        return std::make_unique<TFormbjpl>(this);
    return std::make_unique<TFormxgpl>(this);
}

void TFormplgl::exportGrid(TListGrid *grid) { ExportGridToExcel(grid); }
