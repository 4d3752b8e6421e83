#pragma once
#include <QWidget>
#include <memory>

class TDateButton;
namespace SheetGrids {
class Panels;
}
namespace Ui {
class Tformlsbjgl;
}

// "历史报单查询": the stored quotation sheets of a date range, narrowed to an order number
// and a customer text; the selected sheet's lines and subtotals; delete, print through the
// report template "report/sdg4.rmf", its designer and both exports.
class Tformlsbjgl : public QWidget
{
    Q_OBJECT
public:
    explicit Tformlsbjgl(QWidget *parent = nullptr);
    ~Tformlsbjgl() override;

    static QString templatePath();

public slots:
    void BitBtn1Click();       // "查询"
    void dbgrid1CellClick();   // the clicked sheet's lines
    void BitBtn2Click();       // "打印报价单"
    void BitBtn4Click();       // "报价单设计"
    void BitBtn8Click();       // "删除报价单"

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool hasSheet() const;
    QString current(const char *field) const;
    void showLines();

    Ui::Tformlsbjgl *ui;
    std::unique_ptr<SheetGrids::Panels> m_panels;
    TDateButton *m_from = nullptr, *m_to = nullptr;
    bool m_shown = false;
};
