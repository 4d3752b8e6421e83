#pragma once
#include "costing/tpricepicker.h"

namespace Ui {
class TFormxzclgl;
}

// The material picker: materials of the category clicked, ticked for the current product's
// material list.
class TFormxzclgl : public TPricePicker
{
    Q_OBJECT
public:
    explicit TFormxzclgl(QWidget *parent = nullptr);
    ~TFormxzclgl() override;

private:
    Ui::TFormxzclgl *ui;
};
