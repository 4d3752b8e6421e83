#pragma once
#include "costing/tproductlineeditor.h"

namespace Ui {
class TFormbjwgj;
}

// The new-line dialog of a product's purchased parts: a part taken from the purchased-part
// list (or typed), its quantity and amount; stays open for the next line.
class TFormbjwgj : public TProductLineEditor
{
    Q_OBJECT
public:
    explicit TFormbjwgj(QWidget *parent = nullptr);
    ~TFormbjwgj() override;

public slots:
    void lookUpPart(bool mayAddParts);   // ">>>" and "先添加物料" beside the code

private:
    Ui::TFormbjwgj *ui;
};
