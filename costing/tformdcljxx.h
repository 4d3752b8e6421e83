#pragma once
#include <QDialog>

namespace Ui {
class TFormdcljxx;
}

// The part pick list: parts of all products whose number or name contains a text.
class TFormdcljxx : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdcljxx(QWidget *parent = nullptr);
    ~TFormdcljxx() override;

    // Lists the parts for `text`; false when the list could not be read (said already).
    bool search(const QString &text);
    int rowCount() const;
    QString currentNumber() const;   // ljbh of the current row
    QString currentName() const;     // ljmc of the current row

public slots:
    void BitBtn3Click();   // "查询"

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TFormdcljxx *ui;
};
