#include "costing/tproductlineeditor.h"
#include "app/helpers/services.h"
#include "core/data/numbertext.h"
#include "core/data/pinyin.h"
#include "core/data/tdbhouse.h"
#include "reference/tformdcwgjxx.h"
#include <QLineEdit>

TProductLineEditor::TProductLineEditor(ProductLineStore::Kind kind, QWidget *parent)
    : TRecordEditor(parent), m_kind(kind)
{
}

void TProductLineEditor::setLineControls(QLineEdit *code, QLineEdit *name, QLineEdit *model, QLineEdit *size,
                                         QLineEdit *quantity, QLineEdit *price, QLineEdit *amount, QLineEdit *djh,
                                         QLineEdit *cpbh, QLineEdit *cpmc)
{
    m_code = code;
    m_name = name;
    m_model = model;
    m_size = size;
    m_quantity = quantity;
    m_price = price;
    m_amount = amount;
    m_djhField = djh;
    m_cpbhField = cpbh;
    m_cpmcField = cpmc;
    // typed changes only: a fill shows the stored amount, which may differ on purpose
    connect(quantity, &QLineEdit::textEdited, this, &TProductLineEditor::computeAmount);
    connect(price, &QLineEdit::textEdited, this, &TProductLineEditor::computeAmount);
}

void TProductLineEditor::setOwner(const QString &djh, const QString &cpbh, const QString &cpmc)
{
    m_djh = djh;
    m_cpbh = cpbh;
    m_cpmc = cpmc;
    m_djhField->setText(djh);
    if (m_cpbhField)
        m_cpbhField->setText(cpbh);
    if (m_cpmcField)
        m_cpmcField->setText(cpmc);
}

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
    if (!insert)
        return;
    values.insert(QStringLiteral("pyzjh"), pyzjh(values.value(QStringLiteral("wlmc")).toString()));
    values.insert(QStringLiteral("djh"), m_djh);
    if (m_kind == ProductLineStore::Kind::PurchasedParts) {
        values.insert(QStringLiteral("cpbh"), m_cpbh);
        values.insert(QStringLiteral("cpmc"), m_cpmc);
    }
}

std::unique_ptr<RecordStore> TProductLineEditor::openStore()
{
    return std::make_unique<ProductLineStore>(dbhouse->adoacccon(), m_kind);
}
