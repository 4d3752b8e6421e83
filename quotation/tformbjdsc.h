#pragma once
#include "core/quotation/quotationstore.h"
#include <QDialog>
#include <QVariantMap>
#include <memory>

namespace SheetGrids {
class Panels;
}
namespace Ui {
class TFormbjdsc;
}

// "报价单生成": turns the cost window's product's four cost lists into a quotation sheet in
// the local working copy (profit rate, exchange rate, date), and stores it on the server.
// In view mode it only shows what the working copy holds.
class TFormbjdsc : public QDialog
{
    Q_OBJECT
public:
    explicit TFormbjdsc(QWidget *parent = nullptr);
    ~TFormbjdsc() override;

    // Generate mode for the product (its g_cpxxb row): customer, name and order number
    // shown, profit and exchange rate from the settings, today's date.
    void prepareGenerate(const QVariantMap &product);
    // View mode: generating and saving hidden.
    void prepareView();

    // The cost window's "生成报价单" and "显示生成的报价单" (the latter first copies the
    // product's stored sheet into the working copy).
    static void generate(QWidget *owner, const QVariantMap &product);
    static void showSaved(QWidget *owner, const QVariantMap &product);

public slots:
    void BitBtn1Click();   // "开始生成报价"
    void BitBtn6Click();   // "保存报价单"

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool reload();
    bool readNumber(const QString &text, double *value);
    bool readDate(QDateTime *value);

    Ui::TFormbjdsc *ui;
    std::unique_ptr<SheetGrids::Panels> m_panels;
    SheetProduct m_product;
};
