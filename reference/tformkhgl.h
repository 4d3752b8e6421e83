#pragma once
#include <QWidget>

class TCategoryBrowser;
namespace Ui {
class TFormkhgl;
}

// The customers window: the customer list beside the customer category tree; opens the
// customer editor and the customer import.
class TFormkhgl : public QWidget
{
    Q_OBJECT
public:
    explicit TFormkhgl(QWidget *parent = nullptr);
    ~TFormkhgl() override;
    TCategoryBrowser *browser() const { return m_browser; }

public slots:
    void searchPrompt();      // "查询"
    void importCustomers();   // "导入客户"

private:
    Ui::TFormkhgl *ui;
    TCategoryBrowser *m_browser;
};
