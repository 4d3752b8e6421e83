/*
 * Edits one member record on top of TRecordEditor. The constructor ties columns to widgets, and
 * the overrides supply the staff names, the member number and the columns that no widget holds.
 * The hidden Edit8 carries the key djh: proposeNumber fills it, and beforeWrite checks it again
 * before a new record is written.
 */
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
    setFields(
        {
            {.column = QStringLiteral("djh"), .widget = ui->Edit8, .kind = K::Text, .flags = Key | InsertOnly},
            {.column = QStringLiteral("khkh"), .widget = ui->Edit6, .kind = K::Text, .flags = Trimmed, .enter = 1},
            {.column = QStringLiteral("khxm"), .widget = ui->Edit1, .kind = K::Text, .enter = 2},
            {.column = QStringLiteral("khxb"), .widget = ui->ComboBox1, .kind = K::Combo, .enter = 3},
            {.column = QStringLiteral("khdh"), .widget = ui->Edit2, .kind = K::Text, .enter = 4},
            {.column = QStringLiteral("khsj"), .widget = ui->Edit3, .kind = K::Text, .flags = Trimmed, .enter = 5},
            {.column = QStringLiteral("addr"), .widget = ui->Edit4, .kind = K::Text, .enter = 6},
            {.column = QStringLiteral("sfzh"), .widget = ui->Edit9, .kind = K::Text, .enter = 7},
            {.column = QStringLiteral("bz"), .widget = ui->Edit5, .kind = K::Text, .enter = 8},
            {.column = QStringLiteral("csrq"), .widget = ui->Edit7, .kind = K::Text, .enter = 9},
            {.column = QStringLiteral("ygxm"), .widget = ui->ComboBox2, .kind = K::Combo, .enter = 10},
        },
        ui->spSkinButton4);
    SaveRules rules;
    rules.table = &MemberStore::table();
    rules.inserted.clear();   // the emptied form and the next number say it
    setSaveRules(rules);
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzkhzl::~TFormxzkhzl() { delete ui; }

// The names are read before the box is emptied and refilled, so reusing the form does not pile up
// duplicates. A failed read is reported but does not stop the form; the box then gets whatever
// names() returned.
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

// The result can be ignored here: if Edit8 is still empty at the next save, beforeWrite draws a
// number then.
void TFormxzkhzl::clearForNext() { proposeNumber(); }

// An empty number means the draw failed. The error is shown here, so a caller only has to pass the
// false on, and Edit8 keeps its previous text.
bool TFormxzkhzl::proposeNumber()
{
    DbError error;
    const QString number = NewMemberDocNo(dbhouse->adoacccon(), &error);
    if (number.isEmpty()) {
        Services::dbError(error, this);
        return false;
    }
    ui->Edit8->setText(number);
    return true;
}

bool TFormxzkhzl::beforeWrite()
{
    const QString birthday = ui->Edit7->text();
    // An empty birthday is allowed. Otherwise the month and day need their leading zeros: "08-20"
    // has 5 characters and passes, "8-20" has 4 and is refused.
    if (!birthday.isEmpty() && birthday.size() != 5) {
        Services::info(BadBirthday, this);
        ui->Edit7->setFocus();
        return false;
    }
    // A changed member keeps its number, so the number check below is for new records only.
    if (mode() != Mode::NewRecord)
        return true;
    // The number is the member's key and is never shown: one that another desk saved since it
    // was drawn is replaced by the next free one, so this save inserts and never updates
    // that desk's member.
    if (ui->Edit8->text().isEmpty())
        return proposeNumber();
    DbError error;
    // stillFree returns the number to save under, which may differ from the one in Edit8, so its
    // result is written back below. An empty result is an error and stops the save.
    const QString free = DocNumbers::stillFree(dbhouse->adoacccon(), DocNumbers::kindOf(DocNumbers::Doc::MemberDoc),
                                               ui->Edit8->text(), nullptr, &error);
    if (free.isEmpty()) {
        Services::dbError(error, this);
        return false;
    }
    ui->Edit8->setText(free);
    return true;
}

// pyzjh is derived from the name on every write, so it follows a renamed member. The totals and
// the two dates are set on insert only; setting them on a change would wipe what the member has
// accumulated.
void TFormxzkhzl::adjustValues(QVariantMap &values, bool insert)
{
    values.insert(QStringLiteral("pyzjh"), pyzjh(ui->Edit1->text()));
    if (!insert)
        return;
    for (const char *total : {"zjfs", "zxhje", "zcbje", "zylje"})
        values.insert(QLatin1String(total), 0.0);
    // The day is read once, so both date columns get the same value, at midnight.
    const QDateTime today(Clock::today(), QTime(0, 0));
    values.insert(QStringLiteral("xhrq"), today);
    values.insert(QStringLiteral("djrq"), today);
}
