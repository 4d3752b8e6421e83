#include "quotation/tformzztj.h"
#include "ui_tformzztj.h"
#include "core/data/tglobal.h"

TFormzztj::TFormzztj(QWidget *parent) : TPartSummaryWindow(parent), ui(new Ui::TFormzztj)
{
    ui->setupUi(this);
    setFixedSize(size());
    ui->dbgrid3->setColumns(columns(true));
    setControls({ui->lts, ui->BitBtn1, ui->BitBtn2, ui->dbgrid3, ui->sb1}, QStringLiteral("合计总重"),
                QStringLiteral("合计金额"));
}

TFormzztj::~TFormzztj() { delete ui; }

void TFormzztj::showFor(QWidget *parent, const QString &cpbh)
{
    showSummary<TFormzztj>(parent, &PartQuoteHistory::materialSummary, cpbh, Global->strcljgbz);
}

QList<TGridColumn> TFormzztj::columns(bool outside) const
{
    const QString basis = outside ? QStringLiteral("(厂外)") : QStringLiteral("(厂内)");
    const auto n = TGridKind::Number;
    return {
        {QStringLiteral("clbh"), QStringLiteral("材料编号")},
        {QStringLiteral("clmc"), QStringLiteral("材料名称"), 200},
        {QStringLiteral("xhgg"), QStringLiteral("规格"), 120},
        {QStringLiteral("zzl"), QStringLiteral("合计重量Kg"), 0, true, false, n},
        {QStringLiteral("dj"), QStringLiteral("单价") + basis, 0, true, false, n},
        {QStringLiteral("je"), QStringLiteral("金额") + basis, 0, true, false, n},
    };
}
