/*
 * Provides the hours and processing-cost variant of TPartSummaryWindow: its widgets, the captions
 * of its two totals, its columns for either price basis and, in showFor(), the query and the basis
 * setting to open with.
 */
#include "quotation/tformhjgscx.h"
#include "ui_tformhjgscx.h"
#include "core/data/tglobal.h"

TFormhjgscx::TFormhjgscx(QWidget *parent) : TPartSummaryWindow(parent), ui(new Ui::TFormhjgscx)
{
    ui->setupUi(this);
    // A virtual call in a constructor resolves to this class's own columns(). The grid starts with
    // the "厂外" headings.
    ui->dbgrid3->setColumns(columns(true));
    setControls({ui->lts, ui->BitBtn1, ui->BitBtn2, ui->dbgrid3, ui->sb1}, QStringLiteral("合计工时"),
                QStringLiteral("总加工金额"));
}

TFormhjgscx::~TFormhjgscx() { delete ui; }

void TFormhjgscx::showFor(QWidget *parent, const QString &cpbh)
{
    showSummary<TFormhjgscx>(parent, &PartQuoteHistory::hoursSummary, cpbh, Global->strjgjgbz);
}

QList<TGridColumn> TFormhjgscx::columns(bool outside) const
{
    // Only the headings depend on the basis: columns(false) gives "加工费合计厂内", while the field stays
    // hjje.
    const QString basis = outside ? QStringLiteral("厂外") : QStringLiteral("厂内");
    const auto n = TGridKind::Number;
    return {
        {.field = QStringLiteral("gxmc"), .caption = QStringLiteral("工序名称"), .width = 200},
        {.field = QStringLiteral("hjgs"), .caption = QStringLiteral("合计工时(小时)") + basis, .width = 150, .kind = n},
        {.field = QStringLiteral("hjje"), .caption = QStringLiteral("加工费合计") + basis, .width = 150, .kind = n},
    };
}
