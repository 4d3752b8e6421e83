/*
 * Sets up a query window with one row per customer and three summed amounts. The constructor only
 * describes columns and controls; TMemberQueryWindow does the rest once setOptions has run.
 */
#include "membership/tformxhtj.h"
#include "ui_tformxhtj.h"

TFormxhtj::TFormxhtj(QWidget *parent) : TMemberQueryWindow(parent), ui(new Ui::TFormxhtj)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({
        {.field = QStringLiteral("khxm"), .caption = QStringLiteral("客户姓名"), .width = 100},
        {.field = QStringLiteral("khkh"), .caption = QStringLiteral("客户卡号"), .width = 100},
        {.field = QStringLiteral("expr1001"), .caption = QStringLiteral("成本金额"), .width = 110},
        {.field = QStringLiteral("expr1002"), .caption = QStringLiteral("消费金额"), .width = 110},
        {.field = QStringLiteral("expr1003"), .caption = QStringLiteral("盈利金额"), .width = 110},
    });
    // staffBoxControls does not fit this form, whose controls have other names. staffField stays
    // null, so search() leaves the staff filter unset.
    Options o;
    o.nameField = ui->Edit1;
    o.fromField = ui->Edit12;
    o.fromButton = ui->BitBtn1;
    o.toField = ui->Edit13;
    o.toButton = ui->BitBtn2;
    o.searchButton = ui->spSkinButton4;
    o.exportButton = ui->spSkinButton7;
    o.closeButton = ui->spSkinButton6;
    o.grid = ui->DBGrid1;
    o.statusBar = ui->sb1;
    o.totalCaptions = {QStringLiteral("总成本金额"), QStringLiteral("总消费金额"), QStringLiteral("总盈利金额")};
    // With this set, search() refuses an empty date instead of passing it on as a null QDate.
    o.datesRequired = true;
    o.query = MemberQueries::consumptionTotals;
    setOptions(o);
}

TFormxhtj::~TFormxhtj() { delete ui; }
