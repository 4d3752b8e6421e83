/*
 * Lets the user choose a source and a target product and copies the source's cost lists onto the
 * target. The static entry point runs the dialog, has the choice checked, then passes the two
 * document numbers to the store. The line edits are the only place the choice is kept: the pick
 * handlers fill them and the accessors read them back, so a product can change until the dialog is
 * accepted.
 */
#include "costing/tformkbts.h"
#include "ui_tformkbts.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "core/quotation/quotationstore.h"
#include "core/data/tdbhouse.h"
#include "costing/tformdccpxx.h"

TFormkbts::TFormkbts(QWidget *parent) : QDialog(parent), ui(new Ui::TFormkbts)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Hidden fields still carry data: the customer name and both document numbers travel through
    // them from the pick handlers to the accessors, so they must stay in the form.
    for (QLineEdit *e : {ui->Edit4, ui->edjhy, ui->edjhx})
        e->hide();
    ui->Edit4->setAccessibleName(QStringLiteral("新产品客户名称"));
    ui->edjhy->setAccessibleName(QStringLiteral("原产品单据号"));
    ui->edjhx->setAccessibleName(QStringLiteral("新产品单据号"));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormkbts::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormkbts::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

TFormkbts::~TFormkbts() { delete ui; }

QString TFormkbts::sourceCode() const { return ui->Edit1->text(); }
QString TFormkbts::sourceDjh() const { return ui->edjhy->text(); }
QString TFormkbts::targetCode() const { return ui->Edit2->text(); }
QString TFormkbts::targetName() const { return ui->Edit3->text(); }
QString TFormkbts::targetCustomer() const { return ui->Edit4->text(); }
QString TFormkbts::targetDjh() const { return ui->edjhx->text(); }

// Leaves *product untouched when it returns false, so a cancelled pick keeps whatever was chosen
// before.
bool TFormkbts::pick(QVariantMap *product)
{
    TFormdccpxx dialog(this);
    if (!dialog.offer() || Services::execDialog(&dialog) != QDialog::Accepted)
        return false;
    *product = dialog.chosen();
    return true;
}

void TFormkbts::BitBtn1Click()
{
    QVariantMap p;
    if (!pick(&p))
        return;
    ui->Edit1->setText(p.value(QStringLiteral("cpbh")).toString());
    ui->edjhy->setText(p.value(QStringLiteral("djh")).toString());
}

void TFormkbts::BitBtn2Click()
{
    QVariantMap p;
    if (!pick(&p))
        return;
    ui->Edit2->setText(p.value(QStringLiteral("cpbh")).toString());
    ui->Edit3->setText(p.value(QStringLiteral("cpmc")).toString());
    ui->Edit4->setText(p.value(QStringLiteral("khmc")).toString());
    ui->edjhx->setText(p.value(QStringLiteral("djh")).toString());
}

QString TFormkbts::refusal() const
{
    if (sourceCode().isEmpty() || targetCode().isEmpty())
        return SheetText::NoCode;
    // Either match refuses the copy, since it is keyed on document numbers while the user sees
    // codes. Codes A1 and A2 that share document number D5 are refused, and so are two products
    // that both have an empty number.
    if (sourceCode() == targetCode() || sourceDjh() == targetDjh())
        return SheetText::SameCode;
    return {};
}

bool TFormkbts::CopyCostListsFromSimilarProduct(QWidget *owner)
{
    TFormkbts dialog(owner);
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return false;
    // The check runs after the dialog has closed, so a refusal ends the copy and the user starts
    // over.
    const QString why = dialog.refusal();
    if (!why.isEmpty()) {
        Services::info(why, owner);
        return false;
    }
    QuotationStore store(dbhouse->adoacccon(), dbhouse->bdado());
    if (!store.copyCostLists(dialog.sourceDjh(), dialog.targetDjh(), QDateTime(Services::today(), QTime(0, 0)))) {
        DbFailure::show(QStringLiteral("复制"), store.lastDbError(), owner);
        return false;
    }
    Services::info(SheetText::Copied, owner);
    return true;
}
