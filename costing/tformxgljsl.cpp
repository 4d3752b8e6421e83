/*
 * Shows one part of a product and stores a new quantity for it through PartStore. prepare() has to
 * run first, because the save takes its keys, the product code and the document number, back out
 * of the form's fields.
 */
#include "costing/tformxgljsl.h"
#include "ui_tformxgljsl.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/trecordeditor.h"
#include "core/data/numbertext.h"
#include "core/costing/partstore.h"
#include "core/data/tdbhouse.h"

TFormxgljsl::TFormxgljsl(QWidget *parent) : QDialog(parent), ui(new Ui::TFormxgljsl)
{
    ui->setupUi(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxgljsl::ChangePartQuantity);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxgljsl::~TFormxgljsl() { delete ui; }

void TFormxgljsl::prepare(const QString &cpbh, const QString &cpmc, const QVariantMap &part)
{
    ui->Edit3->setText(cpbh);
    ui->Edit4->setText(cpmc);
    ui->Edit1->setText(part.value(QStringLiteral("ljbh")).toString());
    ui->Edit2->setText(part.value(QStringLiteral("ljmc")).toString());
    ui->edjh->setText(part.value(QStringLiteral("djh")).toString());
    ui->Edit5->setText(GeneralNumberText(part.value(QStringLiteral("zsl")).toDouble()));
}

// The part number and name are only checked for being filled; the store call gets the two keys and
// the quantity. Each refusal returns with the dialog still open, so the entry can be corrected.
void TFormxgljsl::ChangePartQuantity()
{
    const auto trimmed = TRecordEditor::Trimmed;
    const QList<TRecordEditor::Field> fields{
        {.widget = ui->Edit1, .flags = trimmed, .required = QStringLiteral("零件编号不能为空！")},
        {.widget = ui->Edit2, .flags = trimmed, .required = QStringLiteral("零件名称不能为空！")},
        {.widget = ui->Edit5,
         .kind = TRecordEditor::Kind::Number,
         .flags = trimmed,
         .required = QStringLiteral("制作数量不能为空！"),
         .invalid = QStringLiteral("制作数量格式不对！")},
    };
    if (!TRecordEditor::checkFields(this, fields))
        return;
    double quantity = 0;
    ParseNumberText(ui->Edit5->text(), &quantity);
    // checkFields is asked for a filled, well-formed number, and 0 is one, so it needs its own
    // refusal.
    if (quantity == 0) {
        Services::info(QStringLiteral("制作数量不能为 0 ！"), this);
        ui->Edit5->setFocus();
        return;
    }
    PartStore store(dbhouse->adoacccon());
    if (!store.changeQuantity(ui->Edit3->text(), ui->edjh->text(), quantity)) {
        DbFailure::show(QStringLiteral("修改零件数量"), store.lastDbError(), this);
        return;
    }
    // Emitted before the message, so that a directly connected list can refresh without waiting
    // for the user to close the box.
    emit saved();
    Services::info(QStringLiteral("修改成功！"), this);
    accept();
}
