#pragma once
#include "membership/tmemberquerywindow.h"

namespace Ui {
class TFormkhdhtj;
}

// Points the members of each staff member exchanged.
class TFormkhdhtj : public TMemberQueryWindow
{
    Q_OBJECT
public:
    explicit TFormkhdhtj(QWidget *parent = nullptr);
    ~TFormkhdhtj() override;

private:
    Ui::TFormkhdhtj *ui;
};
