#pragma once
#include "costing/tproductlineeditor.h"

namespace Ui {
class TFormxgwgj;
}

// The edit dialog of a purchased-part line of a product: quantity, price, amount, note,
// supplier and date of the line that was opened.
class TFormxgwgj : public TProductLineEditor
{
    Q_OBJECT
public:
    explicit TFormxgwgj(QWidget *parent = nullptr);
    ~TFormxgwgj() override;

private:
    Ui::TFormxgwgj *ui;
};
