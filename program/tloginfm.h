#pragma once
#include <QDialog>

class QTimer;
namespace Ui {
class Tloginfm;
}

// The login: connects to the server the operator names, checks code and password, and
// announces each completed check so that the main window applies the operator's rights.
class Tloginfm : public QDialog
{
    Q_OBJECT
public:
    explicit Tloginfm(QWidget *parent = nullptr);
    ~Tloginfm() override;

    int failedAttempts() const { return m_failed; }
    QTimer *focusTimer() const { return m_timer1; }

signals:
    // A password check has run (passed or not); CurrentOperatorCode is the operator to apply.
    void passwordChecked(const QString &operatorCode);

public slots:
    void BitBtn1Click();   // the login
    void BitBtn2Click();   // give up: close, the program ends

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::Tloginfm *ui;
    QTimer *m_timer1;
    int m_failed = 0;
};
