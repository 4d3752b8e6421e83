/*
 * Adds other-cost lines to a product and maintains the names offered for them. TFormxzqtfy checks
 * name, amount, date and product in turn, stores the line through CostStore, reports its id
 * through saved and resets itself for the next. Its add button opens TFormxzfymc, which inserts
 * and deletes names in the table directly, so the names are read again when that dialog closes. A
 * line can be stored only after setProduct has given a valid product, and iniClick sets the
 * starting date and names.
 */
#include "costing/tformxzqtfy.h"
#include "ui_tformxzfymc.h"
#include "app/helpers/accessiblenames.h"
#include "ui_tformxzqtfy.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/keyfilters.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "core/data/appconst.h"
#include "core/data/numbertext.h"
#include "core/data/tdbhouse.h"

TFormxzqtfy::TFormxzqtfy(QWidget *parent) : QDialog(parent), ui(new Ui::TFormxzqtfy)
{
    ui->setupUi(this);
    NameComboTexts(this);
    KeyFilter::installNumeric(ui->Edit1);
    TBrDateForm::attachButton(ui->Edit3, ui->BitBtn4);
    connect(ui->ini, &QPushButton::clicked, this, &TFormxzqtfy::iniClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxzqtfy::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormxzqtfy::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzqtfy::~TFormxzqtfy() { delete ui; }

void TFormxzqtfy::fillNames()
{
    CostStore store(dbhouse->adoacccon());
    bool ok = false;
    const QStringList names = store.itemNameList(&ok);
    if (!ok)
        DbFailure::show(QStringLiteral("读取费用项目"), store.lastDbError(), this);
    ui->cbfymc->clear();
    ui->cbfymc->addItems(names);
    // Nothing is preselected, so the first name cannot slip into a line unnoticed. The edit text
    // is emptied too, because a name may also be typed.
    ui->cbfymc->setCurrentIndex(-1);
    ui->cbfymc->setEditText(QString());
}

void TFormxzqtfy::iniClick()
{
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit3->setText(Services::today().toString(AppConst::DateFormat));
    fillNames();
}

void TFormxzqtfy::BitBtn1Click()
{
    TFormxzfymc names(this);
    Services::execDialog(&names);
    // Runs whatever the dialog returned, since its changes are in the table by the time it closes.
    fillNames();
}

void TFormxzqtfy::BitBtn2Click()
{
    const QString name = ui->cbfymc->currentText().trimmed();
    if (name.isEmpty()) {
        Services::info(CostText::NoName, this);
        ui->cbfymc->setFocus();
        return;
    }
    // A blank amount counts as 0 and is shown as 0 before it is parsed.
    if (ui->Edit1->text().trimmed().isEmpty())
        ui->Edit1->setText(QStringLiteral("0"));
    double amount = 0;
    if (!ParseNumberText(ui->Edit1->text(), &amount)) {
        Services::info(QStringLiteral("“%1”不是有效的数字！").arg(ui->Edit1->text()), this);
        ui->Edit1->setFocus();
        return;
    }
    // The text has to match the same format that iniClick writes; anything else gives an invalid
    // date.
    const QDate date = QDate::fromString(ui->Edit3->text().trimmed(), AppConst::DateFormat);
    if (!date.isValid()) {
        Services::info(QStringLiteral("“%1”不是有效的日期！").arg(ui->Edit3->text()), this);
        ui->Edit3->setFocus();
        return;
    }
    if (!m_product.isValid()) {
        Services::info(CostText::NoProduct, this);
        return;
    }
    CostStore store(dbhouse->adoacccon());
    const int iid = store.addOther(m_product, name, amount, QDateTime(date, QTime(0, 0)), ui->Edit2->text());
    // An id of 0 means the insert failed. The form then keeps its entries for another try.
    if (iid == 0) {
        DbFailure::show(QStringLiteral("新增其它费用"), store.lastDbError(), this);
        return;
    }
    emit saved(iid);
    // Also puts the date back to today, even if the line just saved had another one.
    iniClick();
}

TFormxzfymc::TFormxzfymc(QWidget *parent) : QDialog(parent), ui(new Ui::TFormxzfymc)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({{.field = QStringLiteral("xmmc"), .caption = QStringLiteral("项目名称"), .width = 240}});
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxzfymc::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormxzfymc::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzfymc::~TFormxzfymc() { delete ui; }

// The names are loaded at each showing; the constructor only sets up the grid.
void TFormxzfymc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reload();
}

void TFormxzfymc::reload()
{
    if (!ui->DBGrid1->setQuery(dbhouse->adoacccon(), CostStore::itemNamesSql()))
        DbFailure::show(QStringLiteral("读取费用项目"), ui->DBGrid1->lastDbError(), this);
}

void TFormxzfymc::BitBtn1Click()
{
    const QString name = ui->Edit1->text().trimmed();
    if (name.isEmpty()) {
        Services::info(CostText::NoName, this);
        ui->Edit1->setFocus();
        return;
    }
    CostStore store(dbhouse->adoacccon());
    if (store.addItemName(name) == 0) {
        DbFailure::show(QStringLiteral("保存费用项目"), store.lastDbError(), this);
        return;
    }
    ui->Edit1->clear();
    reload();
}

void TFormxzfymc::BitBtn2Click()
{
    if (!ui->DBGrid1->isOpen() || ui->DBGrid1->currentRowIndex() < 0)
        return;
    if (!Services::ask(CostText::DeleteRecord, QStringLiteral("询问"), this))
        return;
    CostStore store(dbhouse->adoacccon());
    // The id comes from the current row although the grid shows only xmmc, so itemNamesSql has to
    // go on selecting iid.
    if (!store.removeItemName(ui->DBGrid1->currentValue(QStringLiteral("iid")).toInt())) {
        DbFailure::show(QStringLiteral("删除费用项目"), store.lastDbError(), this);
        return;
    }
    reload();
}
