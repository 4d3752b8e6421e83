#pragma once
#include <QWidget>

namespace Ui {
class TFormqtcs2;
}

// Other parameters: the company data printed on quotations, the rates of the part-level
// quotation, and the value lists of the pick boxes (the product status values among them).
class TFormqtcs2 : public QWidget
{
    Q_OBJECT
public:
    explicit TFormqtcs2(QWidget *parent = nullptr);
    ~TFormqtcs2() override;

public slots:
    void saveRates();     // BitBtn1, in the hidden rates group
    void saveCompany();   // BitBtn6
    void saveValue();     // BitBtn3
    void deleteValue();   // BitBtn4
    void loadValues();    // BitBtn5 "所有记录"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool saveSettings();

    Ui::TFormqtcs2 *ui;
    bool m_shown = false;
};
