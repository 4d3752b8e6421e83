#pragma once
#include "costing/tpricepicker.h"

namespace Ui {
class TFormxzgxxx;
}

// The process picker: processes of the category clicked, ticked for the current product's
// processing or outsourced-processing list.
class TFormxzgxxx : public TPricePicker
{
    Q_OBJECT
public:
    explicit TFormxzgxxx(QWidget *parent = nullptr);
    ~TFormxzgxxx() override;

private:
    Ui::TFormxzgxxx *ui;
};
