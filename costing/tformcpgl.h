#pragma once
#include <QWidget>

namespace Ui {
class TFormcpgl;
}

// The products window: the customers, and the products of the chosen customer or of all of
// them; adds and changes products through the product editor and exports the product list.
class TFormcpgl : public QWidget
{
    Q_OBJECT
public:
    explicit TFormcpgl(QWidget *parent = nullptr);
    ~TFormcpgl() override;

public slots:
    void dbgrid3Click();   // the products of the clicked customer
    void BitBtn1Click();   // "新增"
    void BitBtn2Click();   // "修改"
    void BitBtn4Click();   // "导出Excel"
    void BitBtn9Click();   // "所有产品"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listAllProducts();
    void productsSaved(int iid);

    Ui::TFormcpgl *ui;
    bool m_shown = false;
};
