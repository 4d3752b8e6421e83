#pragma once
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLineEdit;
class QWidget;

// The ">>>" button beside a date field: shown only while the field (or the button itself)
// has the focus; a click opens the date picker, writes the picked date into the field and
// moves the focus on; the button is hidden again in every case.
class TDateButton : public QObject
{
    Q_OBJECT
public:
    // `next`: where the focus goes after a date was picked; nullptr: it stays.
    TDateButton(QLineEdit *field, QAbstractButton *button, QWidget *next = nullptr);

    void pick();

private:
    void focusMoved(QWidget *now);

    QLineEdit *m_field;
    QAbstractButton *m_button;
    QPointer<QWidget> m_next;
};
