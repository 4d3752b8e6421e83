#pragma once
#include "quotation/partsummarywindow.h"

namespace Ui {
class TFormhjgscx;
}

// "合计工时和加工费汇总": a product's hours and processing cost per part and process, times
// the part quantities, at the processing price basis in force.
class TFormhjgscx : public TPartSummaryWindow
{
    Q_OBJECT
public:
    explicit TFormhjgscx(QWidget *parent = nullptr);
    ~TFormhjgscx() override;

    // The quotation window's "按工种汇总工时" for the product.
    static void showFor(QWidget *parent, const QString &cpbh);

protected:
    QList<TGridColumn> columns(bool outside) const override;

private:
    Ui::TFormhjgscx *ui;
};
