/*
 * Lets the user pick a supplier and delete one. The shared TPickList works the grid, the search
 * and the two closing buttons from the options set in the constructor; pickOne passes the typed
 * text to it, and chosen() then reads the list's current row. Since chosen() keeps no copy, it
 * should be called before the list is reloaded.
 */
#include "reference/tformdcgys.h"
#include "ui_tformdcgys.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/tdbhouse.h"

TFormdcgys::TFormdcgys(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdcgys)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({
        {.field = QStringLiteral("gysmc"), .caption = QStringLiteral("供应商名称"), .width = 200},
        {.field = QStringLiteral("lxr"), .caption = QStringLiteral("联系人")},
        {.field = QStringLiteral("lxdh"), .caption = QStringLiteral("联系电话"), .width = 120},
        {.field = QStringLiteral("czhm"), .caption = QStringLiteral("传真号码"), .width = 120},
    });
    TPickList::Options o;
    o.list = SupplierStore::source();
    o.grid = ui->DBGrid1;
    o.searchField = ui->Edit1;
    o.searchButton = ui->BitBtn1;
    o.okButton = ui->BitBtn2;
    o.cancelButton = ui->BitBtn3;
    m_pick = new TPickList(this, o);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormdcgys::deleteSupplier);
}

TFormdcgys::~TFormdcgys() { delete ui; }

TPickList::Outcome TFormdcgys::pickOne(const QString &typed) { return m_pick->pickOne(typed); }

SupplierStore::Supplier TFormdcgys::chosen() const
{
    // The values are read by column name but returned by position, so their order must match the
    // fields of Supplier.
    const auto text = [this](const char *field) { return m_pick->currentValue(QLatin1String(field)).toString(); };
    return {text("gysmc"), text("lxr"), text("lxdh"), text("czhm")};
}

void TFormdcgys::deleteSupplier()
{
    if (!m_pick->hasCurrentRow())
        return;
    if (!Services::ask(QStringLiteral("您确定选择删除的这条记录吗？"), QStringLiteral("询问"), this))
        return;
    SupplierStore store(dbhouse->adoacccon());
    if (!store.remove(m_pick->currentValue(QStringLiteral("iid")).toInt())) {
        DbFailure::show(QStringLiteral("删除供应商"), store.lastDbError(), this);
        return;
    }
    // Reached only after a successful delete; on an error the list stays as it was.
    m_pick->refresh();
}
