#include "membership/tformjfdhcx.h"
#include "ui_tformjfdhcx.h"

TFormjfdhcx::TFormjfdhcx(QWidget *parent) : TMemberQueryWindow(parent), ui(new Ui::TFormjfdhcx)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns(recordColumns() + QList<TGridColumn>{
        {QStringLiteral("yjfs"), QStringLiteral("原积分数"), 80},
        {QStringLiteral("jfs"), QStringLiteral("积分数"), 80},
        {QStringLiteral("xjfs"), QStringLiteral("现积分数"), 80},
        {QStringLiteral("spmc"), QStringLiteral("兑换商品名"), 120},
        {QStringLiteral("dgjf"), QStringLiteral("兑换所需积分"), 90},
        {QStringLiteral("dhsl"), QStringLiteral("兑换数量"), 80},
        {QStringLiteral("bzsm"), QStringLiteral("备注"), 120},
        {QStringLiteral("ygxm"), QStringLiteral("服务员工"), 80},
    });
    Options o = staffBoxControls(ui);
    o.nameField = ui->Edit1;
    o.query = MemberQueries::pointsExchanges;
    setOptions(o);
}

TFormjfdhcx::~TFormjfdhcx() { delete ui; }
