/*
 * Holds back user input and window closing with an application-wide event filter for as long as a
 * guard object lives. The operation calls step() to keep windows painting; the events handled
 * there pass the filter first, so input is swallowed instead of starting a command. A count shared
 * by the guards lets active() answer for nested ones.
 */
#include "app/helpers/busyguard.h"
#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QWidget>

namespace {
int guards = 0;
}

BusyGuard::BusyGuard(QProgressBar *progress) : m_progress(progress)
{
    ++guards;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyGuard::BusyGuard(const QSet<QWidget *> &windows) : m_windows(windows), m_every(false)
{
    // no wait cursor: the windows opened meanwhile are there to be used
    ++guards;
    qApp->installEventFilter(this);
}

BusyGuard::~BusyGuard()
{
    // input that arrived meanwhile is dropped here, not run afterwards
    QCoreApplication::processEvents();
    // Override cursors form a stack, so only a guard that pushed one may pop one.
    if (m_every)
        QApplication::restoreOverrideCursor();
    // Comes after processEvents(), or the waiting input would get through.
    qApp->removeEventFilter(this);
    --guards;
    if (m_progress)
        m_progress->setValue(0);
}

bool BusyGuard::active() { return guards > 0; }

QSet<QWidget *> BusyGuard::openWindows()
{
    const QWidgetList open = QApplication::topLevelWidgets();
    return QSet<QWidget *>(open.cbegin(), open.cend());
}

void BusyGuard::step(int done, int total)
{
    if (m_progress) {
        // A range of 0 to 0 would turn the bar into an endless busy display, hence at least 1.
        m_progress->setRange(0, qMax(total, 1));
        m_progress->setValue(done);
    }
    QCoreApplication::processEvents();
}

bool BusyGuard::eventFilter(QObject *watched, QEvent *event)
{
    // window() leads from a child widget to its top-level window, so the set needs only top-level
    // windows.
    if (!m_every && (!watched->isWidgetType() || !m_windows.contains(static_cast<QWidget *>(watched)->window())))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // A close event starts out accepted, so swallowing it without ignore() would still let the
        // window close.
        event->ignore();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
