/*
 * Turns a form's widgets into the editor of one product line, either a purchased part or an
 * auxiliary material, as m_kind says. setLineForm describes the fields to TRecordEditor and wires
 * the buttons; setOwner writes into widgets stored there and so has to come after it. Typing a
 * quantity or price recomputes the amount, and findByCode fills the part's fields from a pick
 * list. adjustValues adds the columns a new record needs beyond the field list, and openStore
 * supplies the store for the kind.
 */
#include "costing/tproductlineeditor.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "core/data/numbertext.h"
#include "core/data/pinyin.h"
#include "core/data/tdbhouse.h"
#include "reference/tformdcwgjxx.h"
#include <QAbstractButton>
#include <QLineEdit>

TProductLineEditor::TProductLineEditor(ProductLineStore::Kind kind, QWidget *parent)
    : TRecordEditor(parent), m_kind(kind)
{
}

void TProductLineEditor::setLineForm(const LineForm &f, Mode mode)
{
    const bool parts = m_kind == ProductLineStore::Kind::PurchasedParts;
    const bool edit = mode == Mode::EditRecord;
    // the opened line keeps its part; only its quantity, price, note, supplier and date change
    const Flags kept = edit ? KeptOnUpdate : Flags{};
    const Flags keys = parts ? Flags{} : AnyKeys;
    // only the new purchased-part form walks Enter through its fields
    const auto step = [&](int n) { return parts && !edit ? n : 0; };
    const QString code = !parts ? QStringLiteral("辅料编号不能为空！")
                         : edit ? QStringLiteral("物料编号不能为空！")
                                : QStringLiteral("编号不能为空！");
    const QString name = parts ? QStringLiteral("物料名称不能为空！") : QStringLiteral("辅料名称不能为空！");
    using K = Kind;
    // For a new purchased part step(n) returns n, so Enter runs from the code, 1, to the amount,
    // 7; otherwise it returns 0 for all seven.
    QList<Field> fields{
        {.column = QStringLiteral("wlbh"), .widget = f.code, .flags = kept, .required = code, .enter = step(1)},
        {.column = QStringLiteral("wlmc"), .widget = f.name, .flags = kept, .required = name, .enter = step(2)},
        {.column = QStringLiteral("gg"), .widget = f.size, .flags = kept, .enter = step(3)},
        {.column = QStringLiteral("sl"),
         .widget = f.quantity,
         .kind = K::Number,
         .flags = keys,
         .required = QStringLiteral("数量不能为空！"),
         .enter = step(4)},
        {.column = QStringLiteral("dw"), .widget = f.unit, .flags = kept, .enter = step(5)},
        {.column = QStringLiteral("dj"), .widget = f.price, .kind = K::Number, .flags = keys, .enter = step(6)},
        {.column = QStringLiteral("je"), .widget = f.amount, .kind = K::Number, .flags = keys, .enter = step(7)},
        {.column = QStringLiteral("xh"), .widget = f.model, .flags = kept},
        {.column = QStringLiteral("bzsm"), .widget = f.note},
    };
    // The supplier widget is optional; when it is null the record goes without that column.
    if (f.supplier)
        fields.append({.column = QStringLiteral("gysmc"), .widget = f.supplier});
    fields.append({.column = QStringLiteral("drq"), .widget = f.date, .kind = K::Date});
    setFields(fields, f.save);
    setSaveRules({&ProductLineStore::tableOf(m_kind), {}, QStringLiteral("保存成功！"), QStringLiteral("修改成功！")});

    m_code = f.code;
    m_name = f.name;
    m_model = f.model;
    m_size = f.size;
    m_quantity = f.quantity;
    m_price = f.price;
    m_amount = f.amount;
    m_djhField = f.djh;
    m_cpbhField = f.cpbh;
    m_cpmcField = f.cpmc;
    // typed changes only: a fill shows the stored amount, which may differ on purpose
    connect(f.quantity, &QLineEdit::textEdited, this, &TProductLineEditor::computeAmount);
    connect(f.price, &QLineEdit::textEdited, this, &TProductLineEditor::computeAmount);
    // f is captured by value, because the caller's LineForm may be gone by the time the button is
    // clicked.
    connect(f.pickDate, &QAbstractButton::clicked, this, [this, f] { TBrDateForm::pickInto(this, f.date, f.save); });
    connect(f.cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

void TProductLineEditor::setOwner(const QString &djh, const QString &cpbh, const QString &cpmc)
{
    // Remembered apart from the widgets, since adjustValues needs them even in a form without
    // product fields.
    m_djh = djh;
    m_cpbh = cpbh;
    m_cpmc = cpmc;
    m_djhField->setText(djh);
    if (m_cpbhField)
        m_cpbhField->setText(cpbh);
    if (m_cpmcField)
        m_cpmcField->setText(cpmc);
}

// A blank quantity or price is written back as 0. With 3 and 2.5 the amount becomes 7.5. If either
// text does not parse, the amount keeps its last value and no message interrupts the typing.
void TProductLineEditor::ComputeLineAmount(QLineEdit *quantity, QLineEdit *price, QLineEdit *amount)
{
    if (quantity->text().isEmpty())
        quantity->setText(QStringLiteral("0"));
    if (price->text().isEmpty())
        price->setText(QStringLiteral("0"));
    double sl = 0, dj = 0;
    if (!ParseNumberText(quantity->text(), &sl) || !ParseNumberText(price->text(), &dj))
        return;
    amount->setText(GeneralNumberText(sl * dj));
}

void TProductLineEditor::computeAmount() { ComputeLineAmount(m_quantity, m_price, m_amount); }

// Looks up the typed code and copies the chosen part's code, name, model and size, leaving
// quantity and price alone. Without a match the code is cleared; a failure or a cancel leaves the
// form as it was.
void TProductLineEditor::findByCode()
{
    TFormdcwgjxx pick(this);
    switch (pick.pickOne(m_code->text().trimmed())) {
    case TPickList::Outcome::NoMatch:
        Services::info(NoMatch, this);
        m_code->clear();
        return;
    case TPickList::Outcome::Chosen: {
        const TPurchasedPartChoice c = pick.chosen();
        m_code->setText(c.wlbh);
        m_name->setText(c.wlmc);
        m_model->setText(c.xh);
        m_size->setText(c.gg);
        m_quantity->setFocus();
        return;
    }
    case TPickList::Outcome::Failed:
    case TPickList::Outcome::Cancelled:
        return;
    }
}

void TProductLineEditor::adjustValues(QVariantMap &values, bool insert)
{
    // An update leaves these columns as stored: the line stays with its owner, and its name, from
    // which pyzjh is derived, is kept when editing.
    if (!insert)
        return;
    values.insert(QStringLiteral("pyzjh"), pyzjh(values.value(QStringLiteral("wlmc")).toString()));
    values.insert(QStringLiteral("djh"), m_djh);
    // Only purchased-part lines carry the product's code and name; the other kind gets djh alone.
    if (m_kind == ProductLineStore::Kind::PurchasedParts) {
        values.insert(QStringLiteral("cpbh"), m_cpbh);
        values.insert(QStringLiteral("cpmc"), m_cpmc);
    }
}

std::unique_ptr<RecordStore> TProductLineEditor::openStore()
{
    return std::make_unique<ProductLineStore>(dbhouse->adoacccon(), m_kind);
}
