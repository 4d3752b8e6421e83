#include "membership/tformygyjcx.h"
#include "ui_tformygyjcx.h"

TFormygyjcx::TFormygyjcx(QWidget *parent) : TMemberQueryWindow(parent), ui(new Ui::TFormygyjcx)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({
        {QStringLiteral("ygxm"), QStringLiteral("服务员工"), 100},
        {QStringLiteral("expr1001"), QStringLiteral("服务客户消费金额"), 130},
        {QStringLiteral("expr1002"), QStringLiteral("服务客户成本金额"), 130},
        {QStringLiteral("expr1003"), QStringLiteral("服务客户利润金额"), 130},
    });
    Options o = staffBoxControls(ui);
    o.statusBar = ui->sb1;
    o.totalCaptions = {QStringLiteral("总消费金额"), QStringLiteral("总成本金额"), QStringLiteral("总利润金额")};
    o.query = MemberQueries::staffPerformance;
    setOptions(o);
}

TFormygyjcx::~TFormygyjcx() { delete ui; }
