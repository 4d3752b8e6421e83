#pragma once
#include <QChar>
#include <QObject>

class QWidget;

// Number fields take digits, "-", "." and Backspace; any other typed character is dropped.
// Nothing checks the order: the text is validated where it is converted to a number.
void NumericKeyFilter(QChar &key);
// The same, and Escape passes too, so Escape still closes a dialog from the field.
void DigitKeyFilter(QChar &key);

// Applies one of the filters above to the key presses of a field.
class KeyFilter : public QObject
{
    Q_OBJECT
public:
    enum Kind { Numeric, Digit };
    KeyFilter(Kind kind, QObject *parent);
    static void installNumeric(QWidget *field);
    static void installDigit(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Kind m_kind;
};
