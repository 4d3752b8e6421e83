/*
 * Runs a settings page over two stores. Rates and company data live in Global and are written to
 * the settings file, while the value list lives in the database and is changed through
 * ValueListStore. The first show fills the fields from Global and the grid from the database.
 * Saving rates or company data trims the fields, copies them to Global and writes the file; saving
 * or deleting a list value changes the database and then reloads the grid.
 */
#include "app/tformqtcs2.h"
#include "ui_tformqtcs2.h"
#include "app/helpers/accessiblenames.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "core/system/valueliststore.h"
#include <QLineEdit>

namespace {
const QString Saved = QStringLiteral("保存成功！");

// An empty rate field takes the rate the part-level quotation starts from.
QString rateOrDefault(const QLineEdit *edit, const char *fallback)
{
    // Tests only for empty text, so the caller trims first; a field holding just blanks would
    // otherwise count as filled.
    return edit->text().isEmpty() ? QString::fromLatin1(fallback) : edit->text();
}
}

TFormqtcs2::TFormqtcs2(QWidget *parent) : QWidget(parent), ui(new Ui::TFormqtcs2)
{
    ui->setupUi(this);
    // Closing deletes the page, so a newly built one starts with m_shown false and reads the
    // stored values again.
    setAttribute(Qt::WA_DeleteOnClose);
    NameComboTexts(this);
    ui->DBGrid1->setColumns({{.field = QStringLiteral("bz"), .caption = QStringLiteral("标志"), .width = 160},
                             {.field = QStringLiteral("nr"), .caption = QStringLiteral("内容"), .width = 320}});

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormqtcs2::saveRates);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFormqtcs2::saveCompany);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormqtcs2::saveValue);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormqtcs2::deleteValue);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormqtcs2::loadValues);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QWidget::close);
}

TFormqtcs2::~TFormqtcs2() { delete ui; }

void TFormqtcs2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page can be shown more than once in its life, and filling it again would overwrite edits
    // that are not yet saved.
    if (m_shown)
        return;
    m_shown = true;
    ui->Edit1->setText(Global->s_sl);
    ui->Edit2->setText(Global->s_gll);
    ui->Edit3->setText(Global->s_ll);
    loadValues();
    ui->Edit5->setText(Global->s_gsmc);
    ui->Edit6->setText(Global->s_gsdz);
    ui->Edit7->setText(Global->s_lxdh);
    ui->Edit8->setText(Global->s_czhm);
    ui->Edit9->setText(Global->s_lxr);
}

void TFormqtcs2::closeEvent(QCloseEvent *event)
{
    ui->DBGrid1->clear();
    QWidget::closeEvent(event);
}

// The callers change Global before this runs, and a failed write does not put the old values back
// here.
bool TFormqtcs2::saveSettings()
{
    if (Global->SaveSettings())
        return true;
    Services::error(QStringLiteral("设置没有保存：无法写入设置文件 %1").arg(Global->IniPath), this);
    return false;
}

void TFormqtcs2::saveRates()
{
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3})
        e->setText(e->text().trimmed());
    // The default is written back into the field, so the screen shows what is stored: a blank
    // Edit2 becomes "5", and that text then goes to s_gll.
    ui->Edit1->setText(rateOrDefault(ui->Edit1, "13"));
    ui->Edit2->setText(rateOrDefault(ui->Edit2, "5"));
    ui->Edit3->setText(rateOrDefault(ui->Edit3, "10"));
    Global->s_sl = ui->Edit1->text();
    Global->s_gll = ui->Edit2->text();
    Global->s_ll = ui->Edit3->text();
    if (saveSettings())
        Services::info(Saved, this);
}

void TFormqtcs2::saveCompany()
{
    // a settings file keeps no blanks around a value: what is shown is what comes back
    for (QLineEdit *e : {ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8, ui->Edit9})
        e->setText(e->text().trimmed());
    Global->s_gsmc = ui->Edit5->text();
    Global->s_gsdz = ui->Edit6->text();
    Global->s_lxdh = ui->Edit7->text();
    Global->s_czhm = ui->Edit8->text();
    Global->s_lxr = ui->Edit9->text();
    if (saveSettings())
        Services::info(Saved, this);
}

void TFormqtcs2::loadValues()
{
    if (!ui->DBGrid1->setQuery(dbhouse->adoacccon(), ValueListStore::listStatement(), QVariantList{}))
        Services::error(QStringLiteral("辅助表记录读取失败：不能从数据库读取。"), this);
}

void TFormqtcs2::saveValue()
{
    const QString bz = ui->ComboBox1->currentText().trimmed();
    const QString nr = ui->Edit4->text().trimmed();
    if (bz.isEmpty()) {
        Services::info(QStringLiteral("标志不能为空！"), this);
        ui->ComboBox1->setFocus();
        return;
    }
    if (nr.isEmpty()) {
        Services::info(QStringLiteral("内容不能为空！"), this);
        ui->Edit4->setFocus();
        return;
    }
    ValueListStore store(dbhouse->adoacccon());
    if (!store.save(bz, nr)) {
        DbFailure::show(QStringLiteral("保存辅助表记录"), store.lastDbError(), this);
        return;
    }
    // Only the content is cleared. The mark stays, so several values can be entered under it in a
    // row; after a failed save the content stays too, ready for another try.
    ui->Edit4->clear();
    loadValues();
}

void TFormqtcs2::deleteValue()
{
    if (!ui->DBGrid1->isOpen() || ui->DBGrid1->rowCount() == 0 || ui->DBGrid1->currentRowIndex() < 0)
        return;
    if (!Services::ask(QStringLiteral("您确定要删除你选择的这条记录吗？"), QStringLiteral("询问"), this))
        return;
    ValueListStore store(dbhouse->adoacccon());
    // The key comes from the current row although the grid has columns only for bz and nr, so the
    // list statement must go on selecting iid.
    if (!store.remove(ui->DBGrid1->currentValue(QStringLiteral("iid")).toInt())) {
        DbFailure::show(QStringLiteral("删除记录"), store.lastDbError(), this);
        return;
    }
    loadValues();
}
