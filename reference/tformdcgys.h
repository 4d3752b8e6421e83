#pragma once
#include "app/helpers/tpicklist.h"
#include "core/reference/supplierstore.h"
#include <QDialog>

namespace Ui {
class TFormdcgys;
}

// The supplier pick list of the purchased-part editor: the suppliers whose name or
// telephone contain the text, to take one's contact data; suppliers can be deleted here.
class TFormdcgys : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdcgys(QWidget *parent = nullptr);
    ~TFormdcgys() override;

    // The suppliers matching `typed`: none, one (taken at once) or more (the dialog is
    // shown); the supplier is then chosen().
    TPickList::Outcome pickOne(const QString &typed);
    SupplierStore::Supplier chosen() const;
    TPickList *pickList() const { return m_pick; }

public slots:
    void deleteSupplier();   // "删除"

private:
    Ui::TFormdcgys *ui;
    TPickList *m_pick;
};
