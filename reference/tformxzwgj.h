#pragma once
#include "app/helpers/trecordeditor.h"

class PurchasedPartStore;
namespace Ui {
class TFormxzwgj;
}

// The purchased-part editor: enters new purchased parts, standard parts and auxiliary
// materials under the category chosen in the lookup, or changes the lookup's current part;
// the supplier's contact data can be taken from the supplier list.
class TFormxzwgj : public TRecordEditor
{
    Q_OBJECT
public:
    explicit TFormxzwgj(QWidget *parent = nullptr);
    ~TFormxzwgj() override;

public slots:
    void chooseSupplier();   // ">>>" beside the supplier name

protected:
    void prepareForm(Mode mode) override;
    bool beforeWrite() override;
    void clearForNext() override;
    void adjustValues(QVariantMap &values, bool insert) override;
    std::unique_ptr<RecordStore> openStore() override;

private:
    Ui::TFormxzwgj *ui;
    PurchasedPartStore *m_store = nullptr;   // the store of the save under way
    QString m_date;                          // kept for the next part after an insert
};
