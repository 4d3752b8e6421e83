#pragma once
#include <QDialog>
#include <QString>

class TCategoryBrowser;
namespace Ui {
class TFormdckhkqw;
}

// The customer a pick dialog hands back.
struct TCustomerChoice {
    int iid = 0;
    QString khbh, khmc, khdz, lxr, lxdh;
};

// The customer pick dialog: the customers beside their category tree, a search on code,
// name, mnemonic and telephone; "选择" (or a double-click, or Enter on a row) hands the
// current customer back to the opener. The opener may offer "新增", "修改" and "返回".
class TFormdckhkqw : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdckhkqw(QWidget *parent = nullptr);
    ~TFormdckhkqw() override;

    // Every customer by name: what the dialog offers before the operator narrows it.
    void offerAll();
    // "新增", "修改" and "返回": hidden unless the opener lets the operator change customers.
    void setEditButtonsVisible(bool visible);
    // The customer chosen; valid after the dialog was accepted.
    TCustomerChoice chosen() const { return m_chosen; }
    TCategoryBrowser *browser() const { return m_browser; }

signals:
    void customerChosen(const TCustomerChoice &customer);

public slots:
    void choose();   // "选择"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::TFormdckhkqw *ui;
    TCategoryBrowser *m_browser;
    TCustomerChoice m_chosen;
};
