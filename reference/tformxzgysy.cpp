/*
 * Adds terms to process names, one after another in the same dialog. beforeWrite() trims the term
 * and refuses a pair of process and term that exists; adjustValues() stamps the day. After a save
 * clearForNext() selects the same process again, using the name that beforeWrite() remembered.
 */
#include "reference/tformxzgysy.h"
#include "ui_tformxzgysy.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "core/reference/processtermstore.h"
#include "core/data/tdbhouse.h"

TFormxzgysy::TFormxzgysy(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzgysy)
{
    ui->setupUi(this);
    for (QWidget *w :
         {static_cast<QWidget *>(ui->Label4), static_cast<QWidget *>(ui->Edit3), static_cast<QWidget *>(ui->BitBtn1)})
        w->hide();
    setFields(
        {
            {.column = QStringLiteral("gxmc"),
             .widget = ui->ComboBox1,
             .kind = Kind::Combo,
             .required = QStringLiteral("工序名称不能为空！")},
            {.column = QStringLiteral("gysy"),
             .widget = ui->Edit1,
             .kind = Kind::Text,
             .required = QStringLiteral("工艺术语不能为空！")},
            {.column = QStringLiteral("pyzjh"), .widget = ui->Edit2, .kind = Kind::Text},
            // the day shown; the day written is the day of the save
            {.widget = ui->Edit3, .kind = Kind::Date, .required = QStringLiteral("日期不能为空！")},
        },
        ui->BitBtn2);
    // No question is set: a duplicate is refused in beforeWrite() and not offered as an update.
    SaveRules rules;
    rules.table = &ProcessTermStore::table();
    setSaveRules(rules);
    setMnemonicSource(ui->Edit1, ui->Edit2);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit3, ui->BitBtn2); });
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzgysy::~TFormxzgysy() { delete ui; }

// The list is filled before the base class resets the fields, because adding items to an empty
// combo box selects the first one, and nothing should be chosen at the start.
void TFormxzgysy::prepareNew(const QStringList &processNames)
{
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(processNames);
    TRecordEditor::prepareNew();
}

bool TFormxzgysy::beforeWrite()
{
    // the term is a key with the process name: taken as it reads, without outer blanks
    ui->Edit1->setText(ui->Edit1->text().trimmed());
    if (ui->Edit1->text().isEmpty()) {
        Services::info(QStringLiteral("工艺术语不能为空！"), this);
        return false;
    }
    // Remembered before the duplicate check; a refused term clears the term and its mnemonic,
    // while the process stays selected.
    m_process = ui->ComboBox1->currentText();
    if (ProcessTermStore(dbhouse->adoacccon()).exists(m_process, ui->Edit1->text())) {
        Services::info(QStringLiteral("存在相同记录！"), this);
        ui->Edit1->clear();
        ui->Edit2->clear();
        return false;
    }
    return true;
}

void TFormxzgysy::adjustValues(QVariantMap &values, bool)
{
    // Written as midnight of the current day. The hidden Edit3 has no column, so its content does
    // not reach the table.
    values.insert(QStringLiteral("drq"), QDateTime(Services::today(), QTime(0, 0)));
}

// A name that is not in the list gives -1, which leaves nothing selected.
void TFormxzgysy::clearForNext() { ui->ComboBox1->setCurrentIndex(ui->ComboBox1->findText(m_process)); }
