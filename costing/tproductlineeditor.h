#pragma once
#include "app/helpers/trecordeditor.h"
#include "core/costing/productlinestore.h"

class QAbstractButton;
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

    // The controls of a line form; the new and the edit form of a kind name them alike, and
    // only the purchased-part forms have the supplier and the product.
    struct LineForm {
        QLineEdit *code, *name, *model, *size, *quantity, *unit, *price, *amount, *note, *date;
        QLineEdit *djh;
        QLineEdit *supplier = nullptr, *cpbh = nullptr, *cpmc = nullptr;
        QAbstractButton *pickDate, *save, *cancel;
    };
    template <class Form>
    static LineForm lineForm(const Form *ui)
    {
        LineForm f{.code = ui->Edit1,
                   .name = ui->Edit2,
                   .model = ui->Edit3,
                   .size = ui->Edit4,
                   .quantity = ui->Edit5,
                   .unit = ui->Edit6,
                   .price = ui->Edit7,
                   .amount = ui->Edit8,
                   .note = ui->Edit9,
                   .date = ui->Edit10,
                   .djh = ui->edjh,
                   .pickDate = ui->BitBtn2,
                   .save = ui->BitBtn3,
                   .cancel = ui->BitBtn4};
        if constexpr (requires { ui->Edit11; }) {
            f.supplier = ui->Edit11;
            f.cpbh = ui->ecpbh;
            f.cpmc = ui->ecpmc;
        }
        return f;
    }
    // Called once after setupUi: the field table of the kind for the new or the edit form,
    // the save rules, the amount, the date picker and the cancel button.
    void setLineForm(const LineForm &form, Mode mode);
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
