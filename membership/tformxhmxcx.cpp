/*
 * Sets up a query window that lists single consumption records with their cost, price and profit.
 * The constructor describes the grid columns and the controls and hands them to setOptions;
 * searching, totals, export and closing then run in TMemberQueryWindow.
 */
#include "membership/tformxhmxcx.h"
#include "ui_tformxhmxcx.h"

TFormxhmxcx::TFormxhmxcx(QWidget *parent) : TMemberQueryWindow(parent), ui(new Ui::TFormxhmxcx)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns(recordColumns()
                            + QList<TGridColumn>{
                                {.field = QStringLiteral("cbje"), .caption = QStringLiteral("成本金额"), .width = 90},
                                {.field = QStringLiteral("xhje"), .caption = QStringLiteral("消费金额"), .width = 90},
                                {.field = QStringLiteral("ylje"), .caption = QStringLiteral("盈利金额"), .width = 90},
                                {.field = QStringLiteral("jf"), .caption = QStringLiteral("积分"), .width = 70},
                                {.field = QStringLiteral("bzsm"), .caption = QStringLiteral("备注"), .width = 120},
                                {.field = QStringLiteral("gmlx"), .caption = QStringLiteral("购买类型"), .width = 90},
                                {.field = QStringLiteral("ygxm"), .caption = QStringLiteral("服务员工"), .width = 80},
                            });
    // staffBoxControls leaves the name field, status bar, captions and query unset, so they are
    // filled in here before setOptions takes its copy.
    Options o = staffBoxControls(ui);
    o.nameField = ui->Edit1;
    o.statusBar = ui->sb1;
    // Captions and totals are matched by position: the first value the totals statement returns
    // appears beside the first caption.
    o.totalCaptions = {QStringLiteral("总成本金额"), QStringLiteral("总消费金额"), QStringLiteral("总盈利金额")};
    o.query = MemberQueries::consumptionDetail;
    setOptions(o);
}

TFormxhmxcx::~TFormxhmxcx() { delete ui; }
