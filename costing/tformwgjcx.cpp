#include "costing/tformwgjcx.h"
#include "ui_tformwgjcx.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "core/data/session.h"
#include "costing/tformbjwgj.h"
#include "costing/tformdrwgj.h"
#include "costing/tformxgwgj.h"

TFormwgjcx::TFormwgjcx(QWidget *parent) : TProductLinesWindow(ProductLineStore::Kind::PurchasedParts, parent),
                                          ui(new Ui::TFormwgjcx)
{
    ui->setupUi(this);
    ui->dbgrid2->setColumns(lineColumns());
    setControls({ui->Edit1, ui->Edit2, ui->Edit3, ui->edjh, ui->dbgrid2, ui->sb1});
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormwgjcx::newLines);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormwgjcx::editLine);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormwgjcx::deleteLine);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormwgjcx::exportLines);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFormwgjcx::importLines);
    connect(ui->dbgrid2, &TListGrid::rowChosen, this, [this] {
        if (ui->dbgrid2->isOpen() && ui->dbgrid2->currentRowIndex() >= 0)
            CurrentPurchasedPartCode = ui->dbgrid2->currentValue(QStringLiteral("wlbh")).toString();
    });
}

TFormwgjcx::~TFormwgjcx() { delete ui; }

QList<TGridColumn> TFormwgjcx::lineColumns()
{
    return {
        {QStringLiteral("wlbh"), QStringLiteral("物料编号")},
        {QStringLiteral("wlmc"), QStringLiteral("物料名称"), 160},
        {QStringLiteral("gg"), QStringLiteral("规格"), 120},
        {QStringLiteral("sl"), QStringLiteral("数量")},
        {QStringLiteral("dw"), QStringLiteral("单位")},
        {QStringLiteral("dj"), QStringLiteral("单价")},
        {QStringLiteral("je"), QStringLiteral("金额")},
        {QStringLiteral("bzsm"), QStringLiteral("备注"), 140},
        {QStringLiteral("gysmc"), QStringLiteral("供货商名称"), 140},
        {QStringLiteral("drq"), QStringLiteral("日期"), 0, true, false, TGridKind::Date},
        {QStringLiteral("cpbh"), QStringLiteral("产品编号")},
    };
}

void TFormwgjcx::openFor(QWidget *parent, const QString &customer, const QString &cpbh, const QString &cpmc,
                      const QString &djh)
{
    TFormwgjcx window(parent);
    openOn(window, customer, cpbh, cpmc, djh, NoProduct);
}

std::unique_ptr<TProductLineEditor> TFormwgjcx::makeEditor(bool newLines)
{
    if (newLines)
        return std::make_unique<TFormbjwgj>(this);
    return std::make_unique<TFormxgwgj>(this);
}

void TFormwgjcx::exportGrid(TListGrid *grid) { ExportGridToXls(grid); }

void TFormwgjcx::importLines()
{
    TFormdrwgj dialog(this);
    Services::execDialog(&dialog);
    reload();
}
