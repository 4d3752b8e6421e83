#pragma once
#include "core/costing/productlinestore.h"
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QStatusBar;
class TListGrid;
class TProductLineEditor;

// Base of the two windows over a product's lines (purchased parts, auxiliary materials): the
// owner's lines in entry order with their total, new lines, a change of the current line,
// its deletion and the export. What the opener hands over goes in through setProduct().
class TProductLinesWindow : public QDialog
{
    Q_OBJECT
public:
    // The customer, the product and the quotation's document number.
    void setProduct(const QString &customer, const QString &cpbh, const QString &cpmc, const QString &djh);
    // The total as the status bar shows it.
    QString totalText() const;

public slots:
    void reload();        // the owner's lines again, and the total
    void newLines();      // "新增"
    void editLine();      // "修改"
    void deleteLine();    // "删除"
    void exportLines();   // "导出Excel"

protected:
    struct Controls {
        QLineEdit *customer, *cpbh, *cpmc, *djh;
        TListGrid *grid;
        QStatusBar *status;
    };
    TProductLinesWindow(ProductLineStore::Kind kind, QWidget *parent);
    void setControls(const Controls &c);
    // The window on the product, shown modally; refused with `refusal` when it has no owner,
    // whose lines could not be told from others'.
    static void openOn(TProductLinesWindow &window, const QString &customer, const QString &cpbh, const QString &cpmc,
                       const QString &djh, const QString &refusal);
    QString owner() const;
    void showTotal();

    virtual std::unique_ptr<TProductLineEditor> makeEditor(bool newLines) = 0;
    virtual void exportGrid(TListGrid *grid) = 0;
    void showEvent(QShowEvent *event) override;

    ProductLineStore::Kind m_kind;
    Controls m_c{};

private:
    QLabel *m_total = nullptr;
    bool m_shown = false;
};
