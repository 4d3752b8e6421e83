#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Changes an operator's password: the old one, then the new one twice.
class Tmmlr1_fm : public QDialog
{
    Q_OBJECT
public:
    explicit Tmmlr1_fm(QWidget *parent = nullptr);
    // Both empty unless the operator confirmed during this opening.
    QString oldPassword() const { return m_old; }
    QString newPassword() const { return m_new; }

    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *Button1 = nullptr;

public slots:
    void confirm();

private:
    QString m_old;
    QString m_new;
};
