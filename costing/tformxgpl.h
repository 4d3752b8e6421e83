#pragma once
#include "costing/tproductlineeditor.h"

namespace Ui {
class TFormxgpl;
}

// The edit dialog of an auxiliary-material line: quantity, price, amount, note and date of
// the line that was opened.
class TFormxgpl : public TProductLineEditor
{
    Q_OBJECT
public:
    explicit TFormxgpl(QWidget *parent = nullptr);
    ~TFormxgpl() override;

private:
    Ui::TFormxgpl *ui;
};
