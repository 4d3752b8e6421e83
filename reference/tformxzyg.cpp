#include "reference/tformxzyg.h"
#include "ui_tformxzyg.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "core/reference/staffstore.h"
#include "core/data/tdbhouse.h"

namespace {
const QString NameMissing = QStringLiteral("员工姓名不能为空！");
}

TFormxzyg::TFormxzyg(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzyg)
{
    ui->setupUi(this);
    using K = Kind;
    setFields(
        {
            {.column = QStringLiteral("ygxm"), .widget = ui->Edit1, .kind = K::Text, .flags = Key, .required = NameMissing, .enter = 1},
            {.column = QStringLiteral("pyzjh"), .widget = ui->Edit2, .kind = K::Text, .flags = KeptOnUpdate, .enter = 2},
            // the lists offer each trade and workshop once: no copy that differs by blanks
            {.column = QStringLiteral("gz"),
             .widget = ui->ComboBox1,
             .kind = K::Combo,
             .flags = Trimmed,
             .required = QStringLiteral("工种不能为空！"),
             .enter = 3},
            {.column = QStringLiteral("cjmc"),
             .widget = ui->ComboBox2,
             .kind = K::Combo,
             .flags = Trimmed,
             .required = QStringLiteral("车间名称不能为空！"),
             .enter = 4},
            {.column = QStringLiteral("lxdh"), .widget = ui->Edit3, .kind = K::Text, .enter = 5},
            {.column = QStringLiteral("bzsm"), .widget = ui->Edit4, .kind = K::Text, .enter = 6},
        },
        ui->spSkinButton4);
    setRules(Mode::NewRecord);
    setMnemonicSource(ui->Edit1, ui->Edit2);
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzyg::~TFormxzyg() { delete ui; }

void TFormxzyg::setRules(Mode mode)
{
    // a typed name that is already on the list is that person: asked before their data is
    // replaced; a change of the list's own row is not asked
    setSaveRules({&StaffStore::table(),
                  mode == Mode::NewRecord ? QStringLiteral("存在相同的员工姓名，您确定要更新此员工的资料吗？") : QString(),
                  QStringLiteral("保存成功！"), QStringLiteral("修改成功！")});
}

void TFormxzyg::prepareForm(Mode mode)
{
    setRules(mode);
    m_renamed = false;
    const StaffStore store(dbhouse->adoacccon());
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(store.trades());
    DbError failed = store.lastDbError();
    ui->ComboBox2->clear();
    ui->ComboBox2->addItems(store.workshops());
    if (!failed.isError())
        failed = store.lastDbError();
    // the lists only offer what was typed before: the editor still opens
    if (failed.isError())
        DbFailure::show(QStringLiteral("读取工种和车间"), failed, this);
}

void TFormxzyg::clearForNext()
{
    ui->ComboBox1->setCurrentText(m_trade);
    ui->ComboBox2->setCurrentText(m_workshop);
}

bool TFormxzyg::beforeWrite()
{
    if (mode() != Mode::EditRecord)
        return true;
    // a change may rename, but never onto another employee's name
    const QString name = ui->Edit1->text();
    if (name.isEmpty()) {
        Services::info(NameMissing, this);
        ui->Edit1->setFocus();
        return false;
    }
    StaffStore store(dbhouse->adoacccon());
    const int holder = store.iidByName(name);
    if (holder < 0) {
        Services::dbError(store.lastDbError(), this);
        return false;
    }
    if (holder > 0 && holder != editedIid()) {
        Services::info(QStringLiteral("已有名为“%1”的员工，不能改成这个姓名！").arg(name), this);
        ui->Edit1->setFocus();
        return false;
    }
    m_renamed = holder == 0;
    return true;
}

void TFormxzyg::adjustValues(QVariantMap &values, bool insert)
{
    if (insert) {
        m_trade = values.value(QStringLiteral("gz")).toString();
        m_workshop = values.value(QStringLiteral("cjmc")).toString();
        return;
    }
    if (mode() != Mode::EditRecord)
        return;   // the same name found on the list: name and mnemonic stay
    values.insert(QStringLiteral("ygxm"), ui->Edit1->text());
    // a new name brings its own mnemonic, or the search would not find the renamed employee
    if (m_renamed)
        values.insert(QStringLiteral("pyzjh"), ui->Edit2->text());
}
