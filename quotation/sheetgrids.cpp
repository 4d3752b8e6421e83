/*
 * Builds the common look of a quotation sheet: the column lists for its header and line grids, and
 * a row of status bar labels showing four subtotals. The two column functions build a new list on
 * each call and keep no state. Panels creates its labels once, in its constructor; after that
 * show() rewrites the value labels and text() reads a label back by its number, counted from 1.
 */
#include "quotation/sheetgrids.h"
#include "core/data/numbertext.h"
#include <QLabel>
#include <QStatusBar>

namespace SheetGrids {

// The caption of the ccje column is the one thing the caller decides: the generator passes
// "出厂价(报价)元", the history "出厂价". Fields, order and widths are the same for both.
QList<TGridColumn> headerColumns(const QString &priceCaption)
{
    const auto n = TGridKind::Number;
    return {
        {.field = QStringLiteral("cpbh"), .caption = QStringLiteral("产品编号")},
        {.field = QStringLiteral("cpmc"), .caption = QStringLiteral("产品名称"), .width = 140},
        {.field = QStringLiteral("cplb"), .caption = QStringLiteral("产品类别")},
        {.field = QStringLiteral("ddbh"), .caption = QStringLiteral("订单编号")},
        {.field = QStringLiteral("khmc"), .caption = QStringLiteral("客户名称"), .width = 140},
        {.field = QStringLiteral("yclje"), .caption = QStringLiteral("材料金额"), .kind = n},
        {.field = QStringLiteral("jgje"), .caption = QStringLiteral("生产加工金额"), .kind = n},
        {.field = QStringLiteral("wwjgje"), .caption = QStringLiteral("委外加工金额"), .kind = n},
        {.field = QStringLiteral("qtje"), .caption = QStringLiteral("其它金额"), .kind = n},
        {.field = QStringLiteral("cbje"), .caption = QStringLiteral("合计成本金额"), .kind = n},
        {.field = QStringLiteral("llbl"), .caption = QStringLiteral("利润率%"), .kind = n},
        {.field = QStringLiteral("ccje"), .caption = priceCaption, .kind = n},
        {.field = QStringLiteral("hlbl"), .caption = QStringLiteral("汇率"), .kind = n},
        {.field = QStringLiteral("hlhje"), .caption = QStringLiteral("汇率后金额"), .kind = n},
        {.field = QStringLiteral("drq"), .caption = QStringLiteral("报价日期"), .kind = TGridKind::Date},
        {.field = QStringLiteral("ywy"), .caption = QStringLiteral("业务员")},
    };
}

QList<TGridColumn> lineColumns()
{
    const auto n = TGridKind::Number;
    return {
        {.field = QStringLiteral("bh"), .caption = QStringLiteral("编号")},
        {.field = QStringLiteral("mc"), .caption = QStringLiteral("名称"), .width = 160},
        {.field = QStringLiteral("gg"), .caption = QStringLiteral("规格")},
        {.field = QStringLiteral("dw"), .caption = QStringLiteral("单位")},
        {.field = QStringLiteral("dj"), .caption = QStringLiteral("单价"), .kind = n},
        {.field = QStringLiteral("sl"), .caption = QStringLiteral("数量"), .kind = n},
        {.field = QStringLiteral("je"), .caption = QStringLiteral("金额"), .kind = n},
        {.field = QStringLiteral("bzsm"), .caption = QStringLiteral("备注说明"), .width = 160},
        {.field = QStringLiteral("fylb"), .caption = QStringLiteral("费用类别")},
    };
}

// Each label gets the bar as its Qt parent, so the bar deletes it. m_panels holds plain pointers,
// and a Panels object must not be used once its bar is gone.
Panels::Panels(QStatusBar *bar)
{
    const QStringList captions{QStringLiteral("合计材料费"), QStringLiteral("合计加工费"),
                               QStringLiteral("合计其它费用"), QStringLiteral("委外加工费")};
    // Even indexes are captions, odd ones the values beside them. For i = 4 the caption is
    // captions[2], "合计其它费用", under the name sb1Panel5; i = 5 is its value, which starts as "0".
    for (int i = 0; i < 8; ++i) {
        auto *l = new QLabel(i % 2 == 0 ? captions[i / 2] : QStringLiteral("0"), bar);
        l->setObjectName(QStringLiteral("sb1Panel%1").arg(i + 1));
        l->setMinimumWidth(i % 2 == 0 ? 80 : 100);
        bar->addWidget(l);
        m_panels << l;
    }
}

void Panels::show(const SheetSubtotals &s)
{
    // The values sit at the odd indexes in the order of the captions, so the outsourced subtotal
    // comes last and not next to processing.
    m_panels[1]->setText(GeneralNumberText(s.materials));
    m_panels[3]->setText(GeneralNumberText(s.processing));
    m_panels[5]->setText(GeneralNumberText(s.other));
    m_panels[7]->setText(GeneralNumberText(s.outsourced));
}

// value() yields a null pointer for an index outside the list, so panel 0 or 9 gives an empty
// string. Panel 2 reads index 1, the materials subtotal.
QString Panels::text(int panel) const { return m_panels.value(panel - 1) ? m_panels[panel - 1]->text() : QString(); }

}
