/*
 * Lets the user pick a purchased part and returns it as a TPurchasedPartChoice. TPickList runs the
 * search and the buttons, pickOne starts it with the typed text, and chosen() copies the grid's
 * current row into the result through fromGrid.
 */
#include "reference/tformdcwgjxx.h"
#include "ui_tformdcwgjxx.h"
#include "app/helpers/tlistgrid.h"
#include "core/reference/purchasedpartstore.h"

// Works on a grid whose query supplies these fields, shown or not. With a closed grid or no
// current row it returns the default-built choice, so a caller has to tell that case apart itself.
TPurchasedPartChoice TPurchasedPartChoice::fromGrid(const TListGrid *grid)
{
    TPurchasedPartChoice c;
    if (!grid->isOpen() || grid->currentRowIndex() < 0)
        return c;
    const auto text = [grid](const char *field) { return grid->currentValue(QLatin1String(field)).toString(); };
    c.iid = grid->currentValue(QStringLiteral("iid")).toInt();
    c.wlbh = text("wlbh");
    c.wlmc = text("wlmc");
    c.xh = text("xh");
    c.gg = text("gg");
    c.dw = text("dw");
    c.gysmc = text("gysmc");
    c.dj = grid->currentValue(QStringLiteral("dj")).toDouble();
    return c;
}

TFormdcwgjxx::TFormdcwgjxx(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdcwgjxx)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({
        {.field = QStringLiteral("wlbh"), .caption = QStringLiteral("物料编号")},
        {.field = QStringLiteral("wlmc"), .caption = QStringLiteral("物料名称"), .width = 180},
        {.field = QStringLiteral("pyzjh"), .caption = QStringLiteral("助记符")},
        {.field = QStringLiteral("xh"), .caption = QStringLiteral("型号"), .width = 120},
        {.field = QStringLiteral("gg"), .caption = QStringLiteral("规格"), .width = 120},
        {.field = QStringLiteral("dw"), .caption = QStringLiteral("单位")},
        {.field = QStringLiteral("dj"), .caption = QStringLiteral("单价")},
    });
    TPickList::Options o;
    o.list = PurchasedPartStore::source();
    // iid and gysmc have no grid column but are selected because fromGrid reads them by name;
    // pyzjh is the reverse, shown in the list but not copied into the choice.
    o.list.columns = QStringLiteral("iid, wlbh, wlmc, pyzjh, xh, gg, dw, dj, gysmc");
    o.grid = ui->DBGrid1;
    o.searchField = ui->Edit1;
    o.searchButton = ui->BitBtn3;
    o.okButton = ui->BitBtn1;
    o.cancelButton = ui->BitBtn2;
    m_pick = new TPickList(this, o);
}

TFormdcwgjxx::~TFormdcwgjxx() { delete ui; }

TPickList::Outcome TFormdcwgjxx::pickOne(const QString &typed) { return m_pick->pickOne(typed); }

TPurchasedPartChoice TFormdcwgjxx::chosen() const { return TPurchasedPartChoice::fromGrid(ui->DBGrid1); }
