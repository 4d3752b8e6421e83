/*
 * Sets up a query window and leaves the running to its base class: the constructor gives the grid
 * its columns, then describes the search in an Options value and hands that over.
 */
#include "membership/tformjfdhcx.h"
#include "ui_tformjfdhcx.h"

TFormjfdhcx::TFormjfdhcx(QWidget *parent) : TMemberQueryWindow(parent), ui(new Ui::TFormjfdhcx)
{
    ui->setupUi(this);
    // Needs setupUi() to have created the grid. The columns from recordColumns() come first,
    // followed by the eight listed here.
    ui->DBGrid1->setColumns(recordColumns()
                            + QList<TGridColumn>{
                                {.field = QStringLiteral("yjfs"), .caption = QStringLiteral("原积分数"), .width = 80},
                                {.field = QStringLiteral("jfs"), .caption = QStringLiteral("积分数"), .width = 80},
                                {.field = QStringLiteral("xjfs"), .caption = QStringLiteral("现积分数"), .width = 80},
                                {.field = QStringLiteral("spmc"), .caption = QStringLiteral("兑换商品名"), .width = 120},
                                {.field = QStringLiteral("dgjf"), .caption = QStringLiteral("兑换所需积分"), .width = 90},
                                {.field = QStringLiteral("dhsl"), .caption = QStringLiteral("兑换数量"), .width = 80},
                                {.field = QStringLiteral("bzsm"), .caption = QStringLiteral("备注"), .width = 120},
                                {.field = QStringLiteral("ygxm"), .caption = QStringLiteral("服务员工"), .width = 80},
                            });
    // Starts from the controls picked out of the form by staffBoxControls(); the name field and
    // the query are added before setOptions() receives the whole.
    Options o = staffBoxControls(ui);
    o.nameField = ui->Edit1;
    o.query = MemberQueries::pointsExchanges;
    setOptions(o);
}

TFormjfdhcx::~TFormjfdhcx() { delete ui; }
