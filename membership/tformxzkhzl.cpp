#include "membership/tformxzkhzl.h"
#include "ui_tformxzkhzl.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "core/data/clock.h"
#include "core/data/docnumbers.h"
#include "core/membership/memberstore.h"
#include "core/data/pinyin.h"
#include "core/reference/staffstore.h"
#include "core/data/tdbhouse.h"
#include <QRegularExpressionValidator>

TFormxzkhzl::TFormxzkhzl(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzkhzl)
{
    ui->setupUi(this);
    ui->Edit8->hide();
    // month "-" day: digits and "-" only
    ui->Edit7->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), ui->Edit7));
    using K = Kind;
    setFields({
        {QStringLiteral("djh"), ui->Edit8, K::Text, Key | InsertOnly, {}, 0},
        {QStringLiteral("khkh"), ui->Edit6, K::Text, Trimmed, {}, 1},
        {QStringLiteral("khxm"), ui->Edit1, K::Text, {}, {}, 2},
        {QStringLiteral("khxb"), ui->ComboBox1, K::Combo, {}, {}, 3},
        {QStringLiteral("khdh"), ui->Edit2, K::Text, {}, {}, 4},
        {QStringLiteral("khsj"), ui->Edit3, K::Text, Trimmed, {}, 5},
        {QStringLiteral("addr"), ui->Edit4, K::Text, {}, {}, 6},
        {QStringLiteral("sfzh"), ui->Edit9, K::Text, {}, {}, 7},
        {QStringLiteral("bz"), ui->Edit5, K::Text, {}, {}, 8},
        {QStringLiteral("csrq"), ui->Edit7, K::Text, {}, {}, 9},
        {QStringLiteral("ygxm"), ui->ComboBox2, K::Combo, {}, {}, 10},
    }, ui->spSkinButton4);
    SaveRules rules;
    rules.table = &MemberStore::table();
    rules.inserted.clear();   // the emptied form and the next number say it
    setSaveRules(rules);
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzkhzl::~TFormxzkhzl() { delete ui; }

void TFormxzkhzl::prepareForm(Mode mode)
{
    StaffStore store(dbhouse->adoacccon());
    const QStringList staff = store.names();
    if (store.lastDbError().isError())
        DbFailure::show(QStringLiteral("读取员工名单"), store.lastDbError(), this);
    ui->ComboBox2->clear();
    ui->ComboBox2->addItems(staff);
    setWindowTitle(QStringLiteral("新加客户资料"));
    Q_UNUSED(mode);
}

void TFormxzkhzl::clearForNext() { proposeNumber(); }

bool TFormxzkhzl::proposeNumber()
{
    const QString number = NewMemberDocNo(dbhouse->adoacccon());
    if (number.isEmpty()) {
        Services::dbError(DocNumbers::lastDbError(), this);
        return false;
    }
    ui->Edit8->setText(number);
    return true;
}

bool TFormxzkhzl::beforeWrite()
{
    const QString birthday = ui->Edit7->text();
    if (!birthday.isEmpty() && birthday.size() != 5) {
        Services::info(BadBirthday, this);
        ui->Edit7->setFocus();
        return false;
    }
    if (mode() != Mode::NewRecord)
        return true;
    // The number is the member's key and is never shown: one that another desk saved since it
    // was drawn is replaced by the next free one, so this save inserts and never updates
    // that desk's member.
    if (ui->Edit8->text().isEmpty())
        return proposeNumber();
    DbError error;
    const QString free = DocNumbers::stillFree(dbhouse->adoacccon(), DocNumbers::kindOf(DocNumbers::Doc::MemberDoc),
                                               ui->Edit8->text(), nullptr, &error);
    if (free.isEmpty()) {
        Services::dbError(error, this);
        return false;
    }
    ui->Edit8->setText(free);
    return true;
}

void TFormxzkhzl::adjustValues(QVariantMap &values, bool insert)
{
    values.insert(QStringLiteral("pyzjh"), pyzjh(ui->Edit1->text()));
    if (!insert)
        return;
    for (const char *total : {"zjfs", "zxhje", "zcbje", "zylje"})
        values.insert(QLatin1String(total), 0.0);
    const QDateTime today(Clock::today(), QTime(0, 0));
    values.insert(QStringLiteral("xhrq"), today);
    values.insert(QStringLiteral("djrq"), today);
}
