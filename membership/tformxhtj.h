#pragma once
#include "membership/tmemberquerywindow.h"

namespace Ui {
class TFormxhtj;
}

// Consumption totals per member over a date range, with the grand totals.
class TFormxhtj : public TMemberQueryWindow
{
    Q_OBJECT
public:
    explicit TFormxhtj(QWidget *parent = nullptr);
    ~TFormxhtj() override;

private:
    Ui::TFormxhtj *ui;
};
