#pragma once
#include <QDialog>
#include <QVariantMap>
#include <functional>

namespace Ui {
class TFormlsbjcx;
}

// "历史报价查询": the saved part-level quotations, one per product; search, export, delete,
// and reopen one in the quotation window as it was saved.
class TFormlsbjcx : public QDialog
{
    Q_OBJECT
public:
    // Opens the quotation window on a saved header row (every column of g_cpbjhzbbak).
    using QuotationOpener = std::function<void(QWidget *parent, const QVariantMap &savedRow)>;

    explicit TFormlsbjcx(QWidget *parent = nullptr);
    ~TFormlsbjcx() override;

    void setQuotationOpener(QuotationOpener opener) { m_opener = std::move(opener); }

public slots:
    void BitBtn1Click();           // "查询"
    void BitBtn2Click();           // "删除"
    void LoadHistoryQuotation();   // "报价明细查询"

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool hasRows() const;

    Ui::TFormlsbjcx *ui;
    QuotationOpener m_opener;
    bool m_shown = false;
};
