/*
 * Lets the user change a part's number, name and planner and has PartStore write them. prepare()
 * fills the form and has to run first, because RenamePart() finds the part by the product code and
 * document number held in the fields.
 */
#include "costing/tformxgljxx.h"
#include "ui_tformxgljxx.h"
#include "app/helpers/accessiblenames.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/trecordeditor.h"
#include "core/costing/partstore.h"
#include "core/data/tdbhouse.h"

TFormxgljxx::TFormxgljxx(QWidget *parent) : QDialog(parent), ui(new Ui::TFormxgljxx)
{
    ui->setupUi(this);
    NameComboTexts(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxgljxx::RenamePart);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxgljxx::~TFormxgljxx() { delete ui; }

void TFormxgljxx::prepare(const QString &cpbh, const QString &cpmc, const QVariantMap &part, const QStringList &planners)
{
    // The list is filled before the text is set: adding items to an empty combo box can select the
    // first one, and the part's own planner must win.
    ui->cbgy->clear();
    ui->cbgy->addItems(planners);
    ui->cbgy->setCurrentText(part.value(QStringLiteral("gyr")).toString());
    ui->Edit3->setText(cpbh);
    ui->Edit4->setText(cpmc);
    ui->Edit1->setText(part.value(QStringLiteral("ljbh")).toString());
    ui->Edit2->setText(part.value(QStringLiteral("ljmc")).toString());
    ui->edjh->setText(part.value(QStringLiteral("djh")).toString());
}

void TFormxgljxx::RenamePart()
{
    const auto trimmed = TRecordEditor::Trimmed;
    const QList<TRecordEditor::Field> fields{
        {.widget = ui->Edit1, .flags = trimmed, .required = QStringLiteral("零件编号不能为空！")},
        {.widget = ui->Edit2, .flags = trimmed, .required = QStringLiteral("零件名称不能为空！")},
    };
    if (!TRecordEditor::checkFields(this, fields))
        return;
    PartStore store(dbhouse->adoacccon());
    // The planner is trimmed here because it is not among the checked fields; it may be empty. A
    // duplicate number keeps the dialog open with the focus on that number, and every result other
    // than Done or Duplicate is shown as a database failure.
    switch (store.renamePart(ui->Edit3->text(), ui->edjh->text(), ui->Edit1->text(), ui->Edit2->text(),
                             ui->cbgy->currentText().trimmed())) {
    case PartStore::Saved::Duplicate:
        Services::info(QStringLiteral("存在同一产品里存在相同零件编号，不能保存"), this);
        ui->Edit1->setFocus();
        return;
    case PartStore::Saved::Done:
        break;
    default:
        DbFailure::show(QStringLiteral("修改零件"), store.lastDbError(), this);
        return;
    }
    emit saved();
    Services::info(QStringLiteral("修改成功！"), this);
    accept();
}
