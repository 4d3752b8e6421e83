#pragma once
#include "membership/tmemberquerywindow.h"

namespace Ui {
class TFormxhmxcx;
}

// Members' consumption rows by name, card, date range and serving staff, with their totals.
class TFormxhmxcx : public TMemberQueryWindow
{
    Q_OBJECT
public:
    explicit TFormxhmxcx(QWidget *parent = nullptr);
    ~TFormxhmxcx() override;

private:
    Ui::TFormxhmxcx *ui;
};
