#include "membership/tformxhmxcx.h"
#include "ui_tformxhmxcx.h"

TFormxhmxcx::TFormxhmxcx(QWidget *parent) : TMemberQueryWindow(parent), ui(new Ui::TFormxhmxcx)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({
        {QStringLiteral("khxm"), QStringLiteral("客户姓名"), 90},
        {QStringLiteral("khkh"), QStringLiteral("客户卡号"), 90},
        {QStringLiteral("rq"), QStringLiteral("日期"), 90, true, false, TGridKind::Date},
        {QStringLiteral("sj"), QStringLiteral("时间"), 70},
        {QStringLiteral("czlx"), QStringLiteral("操作类型"), 80},
        {QStringLiteral("cbje"), QStringLiteral("成本金额"), 90},
        {QStringLiteral("xhje"), QStringLiteral("消费金额"), 90},
        {QStringLiteral("ylje"), QStringLiteral("盈利金额"), 90},
        {QStringLiteral("jf"), QStringLiteral("积分"), 70},
        {QStringLiteral("bzsm"), QStringLiteral("备注"), 120},
        {QStringLiteral("gmlx"), QStringLiteral("购买类型"), 90},
        {QStringLiteral("ygxm"), QStringLiteral("服务员工"), 80},
    });
    Options o = staffBoxControls();
    o.nameField = QStringLiteral("Edit1");
    o.statusBar = QStringLiteral("sb1");
    o.totalCaptions = {QStringLiteral("总成本金额"), QStringLiteral("总消费金额"), QStringLiteral("总盈利金额")};
    o.query = MemberQueries::consumptionDetail;
    setOptions(o);
}

TFormxhmxcx::~TFormxhmxcx() { delete ui; }
