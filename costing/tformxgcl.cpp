/*
 * Edits one stored cost line and writes it back only if it still matches what was read. prepare()
 * keeps the line's iid and a copy of it in m_read and fills the fields; at the save click
 * numbers() parses them, and save() hands the new values together with m_read to CostStore. Each
 * constructor calls wire() because the base works through the field pointers set there. prepare()
 * has to run before a save, or iid 0 and an empty m_read go to the store.
 */
#include "costing/tformxgcl.h"
#include "ui_tformxgcl.h"
#include "ui_tformxggx.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/keyfilters.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "core/data/appconst.h"
#include "core/costing/coststore.h"
#include "core/data/numbertext.h"
#include "core/data/tdbhouse.h"

namespace {
// A null or missing value converts to 0 before it is formatted.
QString numberField(const QVariant &v) { return NumberText(v.toDouble()); }
}

void TLineEditorBase::wire(QLineEdit *quantity, QLineEdit *price, QLineEdit *amount, QAbstractButton *cancel,
                           QAbstractButton *compute)
{
    m_quantity = quantity;
    m_price = price;
    m_amount = amount;
    for (QLineEdit *e : {quantity, price, amount})
        KeyFilter::installNumeric(e);
    // textEdited fires for typing but not for setText, so fill() can show a stored amount that was
    // typed over without it being recalculated.
    connect(quantity, &QLineEdit::textEdited, this, &TLineEditorBase::computeAmount);
    connect(price, &QLineEdit::textEdited, this, &TLineEditorBase::computeAmount);
    connect(compute, &QAbstractButton::clicked, this, &TLineEditorBase::computeAmount);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

void TLineEditorBase::computeAmount()
{
    if (m_computing)
        return;
    m_computing = true;
    // An emptied field is set to 0 at once: with quantity 3, price 2.5 gives 7.5, and clearing the
    // price gives 0.
    for (QLineEdit *e : {m_quantity, m_price})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    double q = 0, p = 0;
    // a field that is no number leaves the amount as it was
    if (ParseNumberText(m_quantity->text(), &q) && ParseNumberText(m_price->text(), &p))
        m_amount->setText(GeneralNumberText(q * p));
    m_computing = false;
}

// Takes an empty field as 0 and stops at the first one that does not parse, which gets the focus.
// On false some outputs may already be written, so callers must drop all three.
bool TLineEditorBase::numbers(double *quantity, double *price, double *amount)
{
    const QList<QPair<QLineEdit *, double *>> fields{{m_quantity, quantity}, {m_price, price}, {m_amount, amount}};
    for (const auto &[edit, value] : fields) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty()) {
            *value = 0;
            continue;
        }
        if (!ParseNumberText(text, value)) {
            Services::info(QStringLiteral("“%1”不是有效的数字！").arg(text), this);
            edit->setFocus();
            return false;
        }
    }
    return true;
}

// Returns true only when the line was written. After a conflict the stored line replaces both the
// fields and m_read: what was typed is gone from the form, and the next save is compared with the
// newer copy. With the old m_read kept, that save would be refused again.
bool TLineEditorBase::save(CostList list, const QString &what, const QVariantMap &values)
{
    CostStore store(dbhouse->adoacccon());
    if (store.updateLine(list, m_iid, m_read, values))
        return true;
    const DbError error = store.lastDbError();
    if (error.message() == CostText::LineChanged) {
        // what the message promises: the line as it is stored now, to check and edit again
        const QVariantMap stored = store.line(list, m_iid);
        // An empty result means the line could not be read back; the fields and m_read then stay
        // as they were.
        if (!stored.isEmpty()) {
            m_read = stored;
            fill(stored);
            m_reread = true;
        }
    }
    DbFailure::show(what, error, this);
    return false;
}

TFormxgcl::TFormxgcl(QWidget *parent) : TLineEditorBase(parent), ui(new Ui::TFormxgcl)
{
    ui->setupUi(this);
    wire(ui->Edit4, ui->Edit5, ui->Edit6, ui->BitBtn2, ui->comje);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxgcl::BitBtn1Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit8); });
}

TFormxgcl::~TFormxgcl() { delete ui; }

void TFormxgcl::prepare(const QVariantMap &line)
{
    m_iid = line.value(QStringLiteral("iid")).toInt();
    m_read = line;
    fill(line);
}

void TFormxgcl::fill(const QVariantMap &line)
{
    ui->edjh->setText(line.value(QStringLiteral("djh")).toString());
    ui->Edit1->setText(line.value(QStringLiteral("clbh")).toString());
    ui->Edit2->setText(line.value(QStringLiteral("clmc")).toString());
    ui->Edit3->setText(line.value(QStringLiteral("clxhgg")).toString());
    ui->Edit4->setText(numberField(line.value(QStringLiteral("sl"))));
    ui->Edit5->setText(numberField(line.value(QStringLiteral("dj"))));
    ui->Edit6->setText(numberField(line.value(QStringLiteral("je"))));
    ui->Edit7->setText(line.value(QStringLiteral("bzsm")).toString());
    ui->Edit8->setText(line.value(QStringLiteral("drq")).toDate().toString(AppConst::DateFormat));
}

void TFormxgcl::BitBtn1Click()
{
    double quantity = 0, price = 0, amount = 0;
    if (!numbers(&quantity, &price, &amount))
        return;
    const QString dateText = ui->Edit8->text().trimmed();
    const QDate date = QDate::fromString(dateText, AppConst::DateFormat);
    if (!dateText.isEmpty() && !date.isValid()) {
        Services::info(QStringLiteral("“%1”不是有效的日期！").arg(dateText), this);
        ui->Edit8->setFocus();
        return;
    }
    // An empty date is stored as null and a valid one as midnight of that day. The amount goes in
    // as the field holds it, not as quantity times price.
    if (save(CostList::Materials, QStringLiteral("修改材料"),
             {{QStringLiteral("sl"), quantity},
              {QStringLiteral("dj"), price},
              {QStringLiteral("je"), amount},
              {QStringLiteral("bzsm"), ui->Edit7->text()},
              {QStringLiteral("drq"), date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant()}}))
        accept();
}

TFormxggx::TFormxggx(bool outsourced, QWidget *parent)
    : TLineEditorBase(parent), ui(new Ui::TFormxggx), m_outsourced(outsourced)
{
    ui->setupUi(this);
    // Here Edit3 is the quantity and Edit2 the price, so the numbering runs opposite to the
    // material form; fill() has to keep the same pairing.
    wire(ui->Edit3, ui->Edit2, ui->Edit4, ui->BitBtn2, ui->comje);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxggx::BitBtn1Click);
}

TFormxggx::~TFormxggx() { delete ui; }

void TFormxggx::prepare(const QVariantMap &line)
{
    m_iid = line.value(QStringLiteral("iid")).toInt();
    m_read = line;
    fill(line);
}

void TFormxggx::fill(const QVariantMap &line)
{
    ui->edjh->setText(line.value(QStringLiteral("djh")).toString());
    ui->Edit1->setText(line.value(QStringLiteral("gxmc")).toString());
    ui->Edit2->setText(numberField(line.value(QStringLiteral("dj"))));
    ui->Edit3->setText(numberField(line.value(QStringLiteral("sl"))));
    ui->Edit4->setText(numberField(line.value(QStringLiteral("je"))));
    ui->Edit5->setText(line.value(QStringLiteral("bzsm")).toString());
}

void TFormxggx::BitBtn1Click()
{
    double quantity = 0, price = 0, amount = 0;
    if (!numbers(&quantity, &price, &amount))
        return;
    // m_outsourced, set at construction, chooses the list in which the iid is looked up, so it
    // must match the list the line came from.
    if (save(m_outsourced ? CostList::Outsourced : CostList::Processing, QStringLiteral("修改工序"),
             {{QStringLiteral("sl"), quantity},
              {QStringLiteral("dj"), price},
              {QStringLiteral("je"), amount},
              {QStringLiteral("bzsm"), ui->Edit5->text()}}))
        accept();
}
