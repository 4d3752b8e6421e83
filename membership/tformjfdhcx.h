#pragma once
#include "membership/tmemberquerywindow.h"

namespace Ui {
class TFormjfdhcx;
}

// Members' points exchanges by name, card, date range and serving staff.
class TFormjfdhcx : public TMemberQueryWindow
{
    Q_OBJECT
public:
    explicit TFormjfdhcx(QWidget *parent = nullptr);
    ~TFormjfdhcx() override;

private:
    Ui::TFormjfdhcx *ui;
};
