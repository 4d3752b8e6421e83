#pragma once
#include <QDate>
#include <QDialog>

class QAbstractButton;
class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// The modal date picker behind every ">>>" button beside a date field.
class TBrDateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBrDateForm(QWidget *owner = nullptr);
    QDate GetPickedDate() const;

    // The ">>>" button's whole job: pick a date into `field`, then focus `next`.
    // Returns true when a date was written.
    static bool pickInto(QWidget *owner, QLineEdit *field, QWidget *next = nullptr);
    // A ">>>" button shown only while its field (or the button) has the focus: a click picks
    // into the field, focuses `next`, and hides the button again.
    static void attachButton(QLineEdit *field, QAbstractButton *button, QWidget *next = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *e) override;

private:
    void refreshParts();
    void moveMonths(int months);

    QCalendarWidget *Calendar;
    QLabel *nf, *yf, *rq;
    QPushButton *OKBtn, *cancelBtn;
};
