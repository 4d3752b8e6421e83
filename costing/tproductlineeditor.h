#pragma once
#include "app/helpers/trecordeditor.h"
#include "core/costing/productlinestore.h"

class QLineEdit;

// Base of the line dialogs of a product's purchased parts and auxiliary materials: the
// owner the lines are written for, the amount kept equal to quantity × price while either
// is typed (and still editable), the code search over the purchased-part list, inserts
// with their mnemonic and changes of the opened line by iid.
class TProductLineEditor : public TRecordEditor
{
    Q_OBJECT
public:
    // What the opener hands over, after prepareNew() or prepareEdit(row): the quotation's
    // document number and the product.
    void setOwner(const QString &djh, const QString &cpbh, const QString &cpmc);

    // An empty quantity or price becomes "0", then the amount := quantity × price in general
    // format, unrounded; a text that is no number leaves the amount as it was.
    static void ComputeLineAmount(QLineEdit *quantity, QLineEdit *price, QLineEdit *amount);

    inline static const QString NoMatch = QStringLiteral("没有查询到您需要的记录！");

protected:
    TProductLineEditor(ProductLineStore::Kind kind, QWidget *parent);
    // Called once after setupUi with the form's own fields.
    void setLineControls(QLineEdit *code, QLineEdit *name, QLineEdit *model, QLineEdit *size, QLineEdit *quantity,
                         QLineEdit *price, QLineEdit *amount, QLineEdit *djh, QLineEdit *cpbh = nullptr,
                         QLineEdit *cpmc = nullptr);
    // The parts whose code, name or mnemonic contain the typed code: none is said, one is
    // taken, more are offered in the pick list; code, name, model and size follow.
    void findByCode();
    void computeAmount();

    void adjustValues(QVariantMap &values, bool insert) override;
    std::unique_ptr<RecordStore> openStore() override;

    QLineEdit *m_code = nullptr, *m_name = nullptr, *m_model = nullptr, *m_size = nullptr;
    QLineEdit *m_quantity = nullptr, *m_price = nullptr, *m_amount = nullptr;

private:
    ProductLineStore::Kind m_kind;
    QLineEdit *m_djhField = nullptr, *m_cpbhField = nullptr, *m_cpmcField = nullptr;
    QString m_djh, m_cpbh, m_cpmc;
};
