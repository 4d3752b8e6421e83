#include "quotation/sheetgrids.h"
#include "core/data/numbertext.h"
#include <QLabel>
#include <QStatusBar>

namespace SheetGrids {

QList<TGridColumn> headerColumns(const QString &priceCaption)
{
    const auto n = TGridKind::Number;
    return {
        {QStringLiteral("cpbh"), QStringLiteral("产品编号")},
        {QStringLiteral("cpmc"), QStringLiteral("产品名称"), 140},
        {QStringLiteral("cplb"), QStringLiteral("产品类别")},
        {QStringLiteral("ddbh"), QStringLiteral("订单编号")},
        {QStringLiteral("khmc"), QStringLiteral("客户名称"), 140},
        {QStringLiteral("yclje"), QStringLiteral("材料金额"), 0, true, false, n},
        {QStringLiteral("jgje"), QStringLiteral("生产加工金额"), 0, true, false, n},
        {QStringLiteral("wwjgje"), QStringLiteral("委外加工金额"), 0, true, false, n},
        {QStringLiteral("qtje"), QStringLiteral("其它金额"), 0, true, false, n},
        {QStringLiteral("cbje"), QStringLiteral("合计成本金额"), 0, true, false, n},
        {QStringLiteral("llbl"), QStringLiteral("利润率%"), 0, true, false, n},
        {QStringLiteral("ccje"), priceCaption, 0, true, false, n},
        {QStringLiteral("hlbl"), QStringLiteral("汇率"), 0, true, false, n},
        {QStringLiteral("hlhje"), QStringLiteral("汇率后金额"), 0, true, false, n},
        {QStringLiteral("drq"), QStringLiteral("报价日期"), 0, true, false, TGridKind::Date},
        {QStringLiteral("ywy"), QStringLiteral("业务员")},
    };
}

QList<TGridColumn> lineColumns()
{
    const auto n = TGridKind::Number;
    return {
        {QStringLiteral("bh"), QStringLiteral("编号")},
        {QStringLiteral("mc"), QStringLiteral("名称"), 160},
        {QStringLiteral("gg"), QStringLiteral("规格")},
        {QStringLiteral("dw"), QStringLiteral("单位")},
        {QStringLiteral("dj"), QStringLiteral("单价"), 0, true, false, n},
        {QStringLiteral("sl"), QStringLiteral("数量"), 0, true, false, n},
        {QStringLiteral("je"), QStringLiteral("金额"), 0, true, false, n},
        {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 160},
        {QStringLiteral("fylb"), QStringLiteral("费用类别")},
    };
}

Panels::Panels(QStatusBar *bar)
{
    const QStringList captions{QStringLiteral("合计材料费"), QStringLiteral("合计加工费"), QStringLiteral("合计其它费用"),
                               QStringLiteral("委外加工费")};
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
    m_panels[1]->setText(GeneralNumberText(s.materials));
    m_panels[3]->setText(GeneralNumberText(s.processing));
    m_panels[5]->setText(GeneralNumberText(s.other));
    m_panels[7]->setText(GeneralNumberText(s.outsourced));
}

QString Panels::text(int panel) const { return m_panels.value(panel - 1) ? m_panels[panel - 1]->text() : QString(); }

}
