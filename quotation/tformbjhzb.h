#pragma once
#include <QVariantMap>
#include <QWidget>
#include <functional>

namespace Ui {
class TFormbjhzb;
}

// "产品报价管理": the part-level quotations of the products; the roll-up of the chosen
// product's part costs under the price bases and profit base chosen at the bottom, which
// then opens the product's quotation window.
class TFormbjhzb : public QWidget
{
    Q_OBJECT
public:
    explicit TFormbjhzb(QWidget *parent = nullptr);
    ~TFormbjhzb() override;

    // What opens the quotation window after a roll-up, with the list row (khmc, cpbh, cpmc,
    // ddh, bjdh, djh, bjrq) and whether the profit applies to every cost; and what opens the
    // history window. The program sets them, those windows living above this one.
    using QuotationOpener = std::function<void(QWidget *parent, const QVariantMap &listRow, bool profitOnAll)>;
    using HistoryOpener = std::function<void(QWidget *parent)>;
    static void setQuotationOpener(QuotationOpener opener);
    static void setHistoryOpener(HistoryOpener opener);

public slots:
    void BitBtn1Click();         // "查询"
    void RollUpProductCosts();   // "生成报价单", and a double click on the list
    void BitBtn3Click();         // "历史报价单查询"
    void BitBtn5Click();         // "导出Excel"

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool hasRow() const;
    QVariantMap listRow() const;
    void writeChoices();
    void openQuotation(const QVariantMap &listRow);
    void openHistory();

    Ui::TFormbjhzb *ui;
    bool m_shown = false;
};
