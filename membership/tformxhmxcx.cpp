#include "membership/tformxhmxcx.h"
#include "ui_tformxhmxcx.h"

TFormxhmxcx::TFormxhmxcx(QWidget *parent) : TMemberQueryWindow(parent), ui(new Ui::TFormxhmxcx)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns(recordColumns() + QList<TGridColumn>{
        {QStringLiteral("cbje"), QStringLiteral("成本金额"), 90},
        {QStringLiteral("xhje"), QStringLiteral("消费金额"), 90},
        {QStringLiteral("ylje"), QStringLiteral("盈利金额"), 90},
        {QStringLiteral("jf"), QStringLiteral("积分"), 70},
        {QStringLiteral("bzsm"), QStringLiteral("备注"), 120},
        {QStringLiteral("gmlx"), QStringLiteral("购买类型"), 90},
        {QStringLiteral("ygxm"), QStringLiteral("服务员工"), 80},
    });
    Options o = staffBoxControls(ui);
    o.nameField = ui->Edit1;
    o.statusBar = ui->sb1;
    o.totalCaptions = {QStringLiteral("总成本金额"), QStringLiteral("总消费金额"), QStringLiteral("总盈利金额")};
    o.query = MemberQueries::consumptionDetail;
    setOptions(o);
}

TFormxhmxcx::~TFormxhmxcx() { delete ui; }
