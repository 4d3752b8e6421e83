#pragma once
#include "costing/tproductlineeditor.h"

namespace Ui {
class TFormbjpl;
}

// The new-line dialog of the auxiliary materials of a quotation: a material found in the
// purchased-part list by its code (or typed), its quantity and amount; stays open for the next line.
class TFormbjpl : public TProductLineEditor
{
    Q_OBJECT
public:
    explicit TFormbjpl(QWidget *parent = nullptr);
    ~TFormbjpl() override;

private:
    Ui::TFormbjpl *ui;
};
