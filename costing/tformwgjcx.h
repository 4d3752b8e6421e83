#pragma once
#include "app/helpers/tlistgrid.h"
#include "costing/tproductlineswindow.h"

namespace Ui {
class TFormwgjcx;
}

// The purchased parts a product uses, with their total: lines entered from the purchased-part
// list, changed, deleted, exported and imported from a workbook.
class TFormwgjcx : public TProductLinesWindow
{
    Q_OBJECT
public:
    explicit TFormwgjcx(QWidget *parent = nullptr);
    ~TFormwgjcx() override;

    // What the opener does: the window on the product, shown modally; refused (with a
    // message) for a product without code, whose lines could not be told from others.
    static void openFor(QWidget *parent, const QString &customer, const QString &cpbh, const QString &cpmc,
                        const QString &djh);
    // The columns a product's purchased-part lines are listed in.
    static QList<TGridColumn> lineColumns();
    inline static const QString NoProduct = QStringLiteral("没有产品编号，不能管理外购件！");

public slots:
    void importLines();   // "导入外购件"

protected:
    std::unique_ptr<TProductLineEditor> makeEditor(bool newLines) override;
    void exportGrid(TListGrid *grid) override;

private:
    Ui::TFormwgjcx *ui;
};
