#pragma once
#include <QDialog>

class QTimer;
class TFormmain;
namespace Ui { class Tloginfm; }

// The login: connects to the server the operator names, checks code and password, and
// hands the operator's rights to the main window.
class Tloginfm : public QDialog
{
    Q_OBJECT
public:
    explicit Tloginfm(TFormmain *mainWindow);
    ~Tloginfm() override;

    int failedAttempts() const { return m_failed; }
    QTimer *focusTimer() const { return m_timer1; }

public slots:
    void BitBtn1Click();   // the login
    void BitBtn2Click();   // give up: close, the program ends

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void afterCheck();

    Ui::Tloginfm *ui;
    TFormmain *m_main;
    QTimer *m_timer1;
    int m_failed = 0;
};
