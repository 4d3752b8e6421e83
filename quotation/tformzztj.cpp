/*
 * Shows one product's material totals in a window of fixed size. The base class drives the
 * controls and the two total captions handed to it in the constructor; showFor passes it the query
 * member, the product code and the global price basis, and this class adds just the column layout.
 */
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
    // Only the captions of dj and je depend on the flag: true gives 单价(厂外) and false 单价(厂内), over
    // the same fields.
    const QString basis = outside ? QStringLiteral("(厂外)") : QStringLiteral("(厂内)");
    const auto n = TGridKind::Number;
    return {
        {.field = QStringLiteral("clbh"), .caption = QStringLiteral("材料编号")},
        {.field = QStringLiteral("clmc"), .caption = QStringLiteral("材料名称"), .width = 200},
        {.field = QStringLiteral("xhgg"), .caption = QStringLiteral("规格"), .width = 120},
        {.field = QStringLiteral("zzl"), .caption = QStringLiteral("合计重量Kg"), .kind = n},
        {.field = QStringLiteral("dj"), .caption = QStringLiteral("单价") + basis, .kind = n},
        {.field = QStringLiteral("je"), .caption = QStringLiteral("金额") + basis, .kind = n},
    };
}
