#include "app/helpers/tnamelookup.h"
#include "app/helpers/accessiblenames.h"
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

TNameLookup::TNameLookup(QComboBox *box, Fetch fetch, const QStringList &fixed, int limit)
    : QObject(box), m_box(box), m_fetch(std::move(fetch)), m_fixed(fixed), m_limit(limit), m_timer(new QTimer(this))
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // the list itself is the completion: a completer over it would rewrite what is typed
    box->setCompleter(nullptr);
    // the text field is what a screen reader meets now
    NameComboTexts(box->window());
    // a burst of keys reads once
    m_timer->setSingleShot(true);
    m_timer->setInterval(150);
    connect(m_timer, &QTimer::timeout, this, [this] { refill(m_box->currentText()); });
    connect(box->lineEdit(), &QLineEdit::textEdited, m_timer, qOverload<>(&QTimer::start));
}

void TNameLookup::refill(const QString &typed)
{
    m_timer->stop();
    const QString text = m_box->currentText();
    const int cursor = m_box->lineEdit()->cursorPosition();
    const QStringList names = m_fetch ? m_fetch(m_fixed.contains(typed) ? QString() : typed, m_limit) : QStringList();
    {
        const QSignalBlocker block(m_box);
        m_box->clear();
        m_box->addItems(m_fixed);
        m_box->addItems(names);
        m_box->setCurrentIndex(int(m_box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive)));
        m_box->setEditText(text);
        m_box->lineEdit()->setCursorPosition(cursor);
    }
}
