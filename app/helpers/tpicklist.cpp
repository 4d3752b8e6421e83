/*
 * Searches one table into the owner's grid and closes the dialog on the row that is current there.
 * An opener calls pickOne(), which searches before anything is shown and runs the dialog when more
 * than one row came back, then reads the chosen row through currentValue(). The OK button, a
 * double-click and Enter on the grid all lead to accept(), which does nothing while
 * hasCurrentRow() is false. Read errors are shown here, so a caller needs only the result.
 */
#include "app/helpers/tpicklist.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/tdbhouse.h"
#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

TPickList::TPickList(QDialog *owner, const Options &options) : QObject(owner), m_owner(owner), m_options(options)
{
    setObjectName(QStringLiteral("pickList"));
    m_grid = options.grid;
    if (!m_grid)
        qFatal("%s: a pick list without its grid", qPrintable(owner->objectName()));
    // Enter belongs to the field or the grid it is pressed in, never to a default button
    for (QPushButton *b : owner->findChildren<QPushButton *>()) {
        // A push button in a dialog is auto-default unless told otherwise, so clearing the default
        // alone would let a focused button become it again.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    if (options.searchField)
        connect(options.searchField, &QLineEdit::returnPressed, this, &TPickList::search);
    if (options.searchButton)
        connect(options.searchButton, &QAbstractButton::clicked, this, &TPickList::search);
    if (options.okButton)
        connect(options.okButton, &QAbstractButton::clicked, this, &TPickList::accept);
    if (options.cancelButton)
        connect(options.cancelButton, &QAbstractButton::clicked, owner, &QDialog::reject);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TPickList::accept);
    // The count can end after searchFor() has already returned true, so its failure has no return
    // value to travel in and is shown from here.
    connect(m_grid, &TListGrid::rowsCounted, this, [this](bool ok) {
        if (!ok)
            DbFailure::show(QStringLiteral("查询"), m_grid->lastDbError(), m_owner);
    });
    m_grid->installEventFilter(this);
    owner->installEventFilter(this);
}

bool TPickList::searchFor(const QString &text)
{
    // the first screen at once (fewer rows than a screen are counted as read: none or one
    // is known at once), a count that tests every row after it
    if (m_grid->setQuery(dbhouse->adoacccon(), ListQuery::search(dbhouse->adoacccon(), m_options.list, text),
                         TListPager::Count::Later))
        return true;
    DbFailure::show(QStringLiteral("查询"), m_grid->lastDbError(), m_owner);
    return false;
}

void TPickList::search() { searchFor(m_options.searchField ? m_options.searchField->text() : QString()); }

void TPickList::refresh()
{
    // A grid that is not open is left alone, without a message.
    if (m_grid->isOpen() && !m_grid->refresh())
        DbFailure::show(QStringLiteral("查询"), m_grid->lastDbError(), m_owner);
}

TPickList::Outcome TPickList::pickOne(const QString &text)
{
    if (!searchFor(text))
        return Outcome::Failed;
    if (m_grid->rowCount() == 0)
        return Outcome::NoMatch;
    // The dialog stays closed for a single row, so the row is made current here; currentValue()
    // then works as it does after a choice by hand.
    if (m_grid->rowCount() == 1) {
        m_grid->setCurrentRowIndex(0);
        return Outcome::Chosen;
    }
    return Services::execDialog(m_owner) == QDialog::Accepted && hasCurrentRow() ? Outcome::Chosen : Outcome::Cancelled;
}

bool TPickList::hasCurrentRow() const
{
    return m_grid->isOpen() && m_grid->rowCount() > 0 && m_grid->currentRowIndex() >= 0;
}

QVariant TPickList::currentValue(const QString &field) const
{
    return hasCurrentRow() ? m_grid->currentValue(field) : QVariant();
}

void TPickList::accept()
{
    if (hasCurrentRow())
        m_owner->accept();
}

bool TPickList::eventFilter(QObject *watched, QEvent *event)
{
    // shown: the operator starts in the list
    if (watched == m_owner && event->type() == QEvent::Show)
        m_grid->setFocus();
    // Enter is consumed here and reaches neither the grid nor the dialog; other keys go on to the
    // grid.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
