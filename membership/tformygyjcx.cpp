/*
 * Sets up a query window with one row per serving employee and sums of consumption, cost and
 * profit, run by TMemberQueryWindow. No name field is given, so only dates and staff narrow the
 * search.
 */
#include "membership/tformygyjcx.h"
#include "ui_tformygyjcx.h"

TFormygyjcx::TFormygyjcx(QWidget *parent) : TMemberQueryWindow(parent), ui(new Ui::TFormygyjcx)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({
        {.field = QStringLiteral("ygxm"), .caption = QStringLiteral("服务员工"), .width = 100},
        {.field = QStringLiteral("expr1001"), .caption = QStringLiteral("服务客户消费金额"), .width = 130},
        {.field = QStringLiteral("expr1002"), .caption = QStringLiteral("服务客户成本金额"), .width = 130},
        {.field = QStringLiteral("expr1003"), .caption = QStringLiteral("服务客户利润金额"), .width = 130},
    });
    Options o = staffBoxControls(ui);
    o.statusBar = ui->sb1;
    // Consumption comes before cost here, as in the grid columns; totals are placed by position.
    o.totalCaptions = {QStringLiteral("总消费金额"), QStringLiteral("总成本金额"), QStringLiteral("总利润金额")};
    o.query = MemberQueries::staffPerformance;
    setOptions(o);
}

TFormygyjcx::~TFormygyjcx() { delete ui; }
