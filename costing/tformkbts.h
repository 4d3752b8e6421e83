#pragma once
#include <QDialog>
#include <QString>

namespace Ui {
class TFormkbts;
}

// "报价复制": the source and the target product of a copy from a similar product, each
// chosen through the product pick dialog. The copies read the choice through the accessors
// after the dialog was accepted.
class TFormkbts : public QDialog
{
    Q_OBJECT
public:
    explicit TFormkbts(QWidget *parent = nullptr);
    ~TFormkbts() override;

    QString sourceCode() const;       // Edit1
    QString sourceDjh() const;        // edjhy
    QString targetCode() const;       // Edit2
    QString targetName() const;       // Edit3
    QString targetCustomer() const;   // Edit4
    QString targetDjh() const;        // edjhx

    // The choice checked: the message for a missing or repeated code, empty when it will do.
    QString refusal() const;

    // The whole copy of the four cost lists and the saved sheet: the dialog, the checks, the
    // copy and its message. True when something was copied.
    static bool CopyCostListsFromSimilarProduct(QWidget *owner);

public slots:
    void BitBtn1Click();   // source "选择产品"
    void BitBtn2Click();   // target "选择产品"

private:
    bool pick(QVariantMap *product);
    Ui::TFormkbts *ui;
};
