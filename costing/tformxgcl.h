#pragma once
#include "core/costing/coststore.h"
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
public:
    // Whether the editor found the line changed by another desk and read it again: the
    // opener's list is then behind too, whatever the editor closed with.
    bool reread() const { return m_reread; }

protected:
    using QDialog::QDialog;
    // Wires the amount proposal and the buttons; the fields come from the derived form.
    void wire(QLineEdit *quantity, QLineEdit *price, QLineEdit *amount, QAbstractButton *cancel, QAbstractButton *compute);
    // The three numbers, or false after saying which one is no number.
    bool numbers(double *quantity, double *price, double *amount);
    void computeAmount();
    // Saves what was edited of the line as it was read; a line another desk changed
    // meanwhile is not written: the editor shows it as it is stored now and says so.
    bool save(CostList list, const QString &what, const QVariantMap &values);
    virtual void fill(const QVariantMap &line) = 0;

    int m_iid = 0;
    QVariantMap m_read;   // the line as the editor was filled with it
    bool m_reread = false;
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
    void fill(const QVariantMap &line) override;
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
    void fill(const QVariantMap &line) override;
    Ui::TFormxggx *ui;
    bool m_outsourced;
};
