/*
 * Configures the base query window for a two-column list per staff member, with a total in the
 * status bar.
 */
#include "membership/tformkhdhtj.h"
#include "ui_tformkhdhtj.h"

TFormkhdhtj::TFormkhdhtj(QWidget *parent) : TMemberQueryWindow(parent), ui(new Ui::TFormkhdhtj)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({
        {.field = QStringLiteral("ygxm"), .caption = QStringLiteral("服务员工"), .width = 100},
        {.field = QStringLiteral("expr1001"), .caption = QStringLiteral("服务客户兑换积分"), .width = 130},
    });
    // The status bar and its single total caption are added to the staff box controls, along with
    // the query.
    Options o = staffBoxControls(ui);
    o.statusBar = ui->sb1;
    o.totalCaptions = {QStringLiteral("总兑换积分数")};
    o.query = MemberQueries::staffPoints;
    setOptions(o);
}

TFormkhdhtj::~TFormkhdhtj() { delete ui; }
