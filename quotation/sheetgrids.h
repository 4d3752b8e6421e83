#pragma once
#include "app/helpers/tlistgrid.h"
#include "core/quotation/quotationstore.h"
#include <QList>

class QLabel;
class QStatusBar;

// What the generator and the history show of a sheet: the header and line grids' columns
// and the four subtotal panels under the lines.
namespace SheetGrids {
QList<TGridColumn> headerColumns(const QString &priceCaption);
QList<TGridColumn> lineColumns();

// Eight panels on the bar, "合计材料费", its subtotal, … (objectNames sb1Panel1 … sb1Panel8).
class Panels
{
public:
    explicit Panels(QStatusBar *bar);
    void show(const SheetSubtotals &s);
    QString text(int panel) const;   // 1 … 8

private:
    QList<QLabel *> m_panels;
};
}
