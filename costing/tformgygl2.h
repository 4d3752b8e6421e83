#pragma once
#include "core/costing/coststore.h"
#include "costing/costproducts.h"
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QLabel;
class TPartsPanel;
class TRecordGrid;

namespace Ui {
class TFormgygl2;
}

// The cost window: products due in a delivery-date range and their customers; for the
// current product (the product list's current row) its four cost lists, added through the
// pickers and the other-cost dialog, edited in the grids and totalled.
class TFormgygl2 : public QWidget
{
    Q_OBJECT
public:
    explicit TFormgygl2(QWidget *parent = nullptr);
    ~TFormgygl2() override;

    // What "生成报价单" and "显示生成的报价单" open for the current product (its row as the
    // product list holds it); the program sets them, the quotation sheets being a later step.
    using ProductAction = std::function<void(QWidget *owner, const QVariantMap &product)>;
    static void setQuotationActions(ProductAction generate, ProductAction showSaved);

    // The current product's row, empty when there is none.
    QVariantMap currentProduct() const;
    CostProduct currentCostProduct() const;

public slots:
    void BitBtn1Click();       // "查询"
    void dbgrid3CellClick();   // a customer's products
    void dbgrid1CellClick();   // the product clicked becomes current
    void pg1Change(int index);
    void BitBtn17Click();             // "生成报价单"
    void ShowGeneratedQuotation();    // "显示生成的报价单"
    void addLines(CostList list);     // "新增材料", "新增工序名", "新增委外工序名"
    void deleteLine(CostList list);   // the delete buttons of the four tabs
    void editLine(CostList list);     // the line editors (buttons not shown)
    void BitBtn14Click();             // "新增其它费用"

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool readFilter(CostProducts::Filter *out);
    void runFilter(const CostProducts::Filter &filter, CostProducts::Order order);
    void loadCurrentProduct();
    void reloadList(CostList list, int keepIid = 0);
    void showTotal(CostList list);
    bool hasProductList(bool sayWhenEmpty);
    TRecordGrid *gridOf(CostList list) const;
    QLabel *totalOf(CostList list) const;
    void setUpGrid(CostList list, const QString &writeCaption);

    Ui::TFormgygl2 *ui;
    QLabel *m_totals[4] = {};
    bool m_shown = false;
    TPartsPanel *m_parts = nullptr;   // the hidden parts panel
};
