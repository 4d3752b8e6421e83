#pragma once
#include "app/helpers/trecordeditor.h"
#include <array>

namespace Ui {
class TFormxzcp;
}

// The product editor: records a customer's product (code, name, category, customer, order
// number, quotation and delivery dates, salesman, status, note) under a document number of
// its own, or changes the products window's current product.
class TFormxzcp : public TRecordEditor
{
    Q_OBJECT
public:
    explicit TFormxzcp(QWidget *parent = nullptr);
    ~TFormxzcp() override;

    // A new product: the reset runs, with a fresh document number; the code may be typed
    // or generated.
    void prepareNew();

public slots:
    void ResetProductEditor();   // "ini"
    void BitBtn7Click();         // "自动生成编号"
    void BitBtn8Click();         // "选择客户"
    void BitBtn9Click();         // "添加客户"

protected:
    void prepareForm(Mode mode) override;
    void clearForNext() override;
    bool beforeWrite() override;
    void adjustValues(QVariantMap &values, bool insert) override;
    std::unique_ptr<RecordStore> openStore() override;
    void showStoreError(const RecordStore &store) override;

private:
    // The proposed code `taken` is another product's by now: the next free one is proposed.
    void proposeAfresh(const QString &taken);
    void fillLists();
    void chooseCustomer(bool withEditing);
    bool trimmedNotEmpty(class QLineEdit *field, const QString &message);

    Ui::TFormxzcp *ui;
    QString m_generatedCode;           // the code "自动生成编号" proposed, until it is changed
    std::array<QString, 3> m_copies;   // the stored copies of the file rows, made at save
};
