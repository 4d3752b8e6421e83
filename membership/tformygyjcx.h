#pragma once
#include "membership/tmemberquerywindow.h"

namespace Ui {
class TFormygyjcx;
}

// Consumption, cost and profit of the members each staff member serves.
class TFormygyjcx : public TMemberQueryWindow
{
    Q_OBJECT
public:
    explicit TFormygyjcx(QWidget *parent = nullptr);
    ~TFormygyjcx() override;

private:
    Ui::TFormygyjcx *ui;
};
