#pragma once
#include <QDialog>
#include <QVariantMap>

class QAbstractButton;
class QLineEdit;

namespace Ui {
class TFormxgcl;
class TFormxggx;
}

// The line editors of the cost lists: quantity, price, amount and note of the one line they
// were opened on (a material line also its date), updated by that line's iid. A change of
// quantity or price proposes the amount; it can be typed over and is stored as it stands.
class TLineEditorBase : public QDialog
{
    Q_OBJECT
protected:
    using QDialog::QDialog;
    // Wires the amount proposal and the buttons; the fields come from the derived form.
    void wire(QLineEdit *quantity, QLineEdit *price, QLineEdit *amount, QAbstractButton *cancel, QAbstractButton *compute);
    // The three numbers, or false after saying which one is no number.
    bool numbers(double *quantity, double *price, double *amount);
    void computeAmount();

    int m_iid = 0;
    QLineEdit *m_quantity = nullptr, *m_price = nullptr, *m_amount = nullptr;
    bool m_computing = false;
};

// "修改材料信息": a material line.
class TFormxgcl : public TLineEditorBase
{
    Q_OBJECT
public:
    explicit TFormxgcl(QWidget *parent = nullptr);
    ~TFormxgcl() override;
    void prepare(const QVariantMap &line);

public slots:
    void BitBtn1Click();

private:
    Ui::TFormxgcl *ui;
};

// "Formxggx": a processing or outsourced-processing line.
class TFormxggx : public TLineEditorBase
{
    Q_OBJECT
public:
    explicit TFormxggx(bool outsourced, QWidget *parent = nullptr);
    ~TFormxggx() override;
    void prepare(const QVariantMap &line);

public slots:
    void BitBtn1Click();

private:
    Ui::TFormxggx *ui;
    bool m_outsourced;
};
