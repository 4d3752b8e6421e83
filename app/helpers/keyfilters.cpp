#include "app/helpers/keyfilters.h"
#include <QKeyEvent>
#include <QWidget>

namespace {
bool numericAllowed(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
           || c == QChar(8);
}

// The character a key press would type, as the filters see it.
QChar typedChar(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Tab:
        return QChar(9);
    default:
        break;
    }
    const QString t = e->text();
    if (t.isEmpty())
        return QChar();   // cursor keys, Delete, modifiers: not a typed character
    return t.at(0);
}
}

void NumericKeyFilter(QChar &key)
{
    if (!numericAllowed(key))
        key = QChar(0);
}

void DigitKeyFilter(QChar &key)
{
    if (!numericAllowed(key) && key != QChar(27))
        key = QChar(0);
}

KeyFilter::KeyFilter(Kind kind, QObject *parent) : QObject(parent), m_kind(kind) {}

void KeyFilter::installNumeric(QWidget *field) { field->installEventFilter(new KeyFilter(Numeric, field)); }

void KeyFilter::installDigit(QWidget *field) { field->installEventFilter(new KeyFilter(Digit, field)); }

bool KeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    // shortcuts (Ctrl+C, Ctrl+V …) and focus moves are not typed characters
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    QChar c = typedChar(ke);
    if (c.isNull() || c == QChar(9))
        return false;
    if (m_kind == Numeric)
        NumericKeyFilter(c);
    else
        DigitKeyFilter(c);
    return c.isNull();   // true: the key press is dropped
}
