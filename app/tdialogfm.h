#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

// Key handling of a password field: Enter with text runs `onEnter` and is consumed; any
// other typed character but a digit, Backspace or Escape is dropped with a message.
class PasswordKeyFilter : public QObject
{
    Q_OBJECT
public:
    PasswordKeyFilter(QLineEdit *field, std::function<void()> onEnter);
    // Also refuses pasted text that is not at most seven digits.
    static void install(QLineEdit *field, std::function<void()> onEnter);
    // Hidden input shown as "*", as in the login window, whatever the style's own mark.
    static void echoStars(QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
    std::function<void()> m_onEnter;
};

// Asks for the password whenever an operator row is saved.
class TDialogfm : public QDialog
{
    Q_OBJECT
public:
    explicit TDialogfm(QWidget *parent = nullptr);
    QString password() const;
    QLineEdit *Edit1 = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
