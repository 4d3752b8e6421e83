/*
 * Shows a date field's picker button by watching the focus changes of the whole application, and
 * hides it once the focus is on neither of the two.
 */
#include "app/helpers/tdatebutton.h"
#include "app/helpers/tbrdateform.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

TDateButton::TDateButton(QLineEdit *field, QAbstractButton *button, QWidget *next)
    : QObject(field), m_field(field), m_button(button), m_next(next)
{
    m_button->hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
    connect(m_button, &QAbstractButton::clicked, this, &TDateButton::pick);
}

void TDateButton::focusMoved(QWidget *now)
{
    // Focus on the button itself changes nothing, otherwise the button would vanish before its
    // click arrived.
    if (now == m_field)
        m_button->show();
    else if (now != m_button)
        m_button->hide();
}

void TDateButton::pick()
{
    TBrDateForm::pickInto(m_field->window(), m_field, m_next);
    m_button->hide();
}
