#pragma once
#include "reference/tcategorylistwindow.h"

namespace Ui {
class TFormycljgdy;
}

// The material price list: raw materials and their prices beside the material category
// tree; opens the material editor and the material pictures.
class TFormycljgdy : public TCategoryListWindow
{
    Q_OBJECT
public:
    explicit TFormycljgdy(QWidget *parent = nullptr);
    ~TFormycljgdy() override;

    // What the list reads: the grid's columns and the row identity; the editor reads the
    // whole row by its iid.
    static inline const QString ListColumns = QStringLiteral("iid, clbh, clmcgg, xhgg, dw, dj2, bzsm, pyzjh");

public slots:
    void pictures();          // "图片管理"
    void setWeightMode();     // hidden BitBtn10

protected:
    TGridQuery searchQuery() const override;
    void openNewEditor(const TCategorySelection &selection) override;
    void openEditEditor(const TCategorySelection &selection) override;

private:
    Ui::TFormycljgdy *ui;
};
