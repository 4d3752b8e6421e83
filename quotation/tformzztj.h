#pragma once
#include "quotation/partsummarywindow.h"

namespace Ui {
class TFormzztj;
}

// "相同材料汇总": a product's material weight per material code, priced from the material
// price list at the material price basis in force.
class TFormzztj : public TPartSummaryWindow
{
    Q_OBJECT
public:
    explicit TFormzztj(QWidget *parent = nullptr);
    ~TFormzztj() override;

    // The quotation window's "相同材料汇总表" for the product.
    static void showFor(QWidget *parent, const QString &cpbh);

protected:
    QList<TGridColumn> columns(bool outside) const override;

private:
    Ui::TFormzztj *ui;
};
