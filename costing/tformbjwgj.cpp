/*
 * Sets up the purchased-parts line dialog on TProductLineEditor and adds a lookup that copies a
 * part from the pick dialog into the fields.
 */
#include "costing/tformbjwgj.h"
#include "ui_tformbjwgj.h"
#include "app/helpers/services.h"
#include "core/data/numbertext.h"
#include "reference/tformdcwgxx.h"

TFormbjwgj::TFormbjwgj(QWidget *parent)
    : TProductLineEditor(ProductLineStore::Kind::PurchasedParts, parent), ui(new Ui::TFormbjwgj)
{
    ui->setupUi(this);
    setLineForm(lineForm(ui), Mode::NewRecord);
    connect(ui->BitBtn5, &QPushButton::clicked, this, [this] { lookUpPart(false); });
    connect(ui->BitBtn6, &QPushButton::clicked, this, [this] { lookUpPart(true); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormbjwgj::findByCode);
}

TFormbjwgj::~TFormbjwgj() { delete ui; }

void TFormbjwgj::lookUpPart(bool mayAddParts)
{
    TFormdcwgxx lookup(this);
    // One dialog serves both buttons; only the one passing true shows its edit buttons.
    lookup.setEditButtonsVisible(mayAddParts);
    if (Services::execDialog(&lookup) == QDialog::Accepted) {
        const TPurchasedPartChoice c = lookup.chosen();
        ui->Edit1->setText(c.wlbh);
        ui->Edit2->setText(c.wlmc);
        ui->Edit5->setText(QStringLiteral("1"));
        ui->Edit4->setText(c.xh);   // the list's model and size
        ui->Edit7->setText(NumberText(c.dj));
        ui->Edit11->setText(c.gysmc);
        ui->Edit6->setText(c.dw);
        // Comes after the quantity 1 and the price are in their fields, as the amount is worked
        // out anew.
        computeAmount();
    }
    // Also reached after a cancel, so typing goes on at the quantity.
    ui->Edit5->setFocus();
}
