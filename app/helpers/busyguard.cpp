#include "app/helpers/busyguard.h"
#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>

namespace {
int guards = 0;
}

BusyGuard::BusyGuard(QProgressBar *progress) : m_progress(progress)
{
    ++guards;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyGuard::~BusyGuard()
{
    // input that arrived meanwhile is dropped here, not run afterwards
    QCoreApplication::processEvents();
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    --guards;
    if (m_progress)
        m_progress->setValue(0);
}

bool BusyGuard::active() { return guards > 0; }

void BusyGuard::step(int done, int total)
{
    if (m_progress) {
        m_progress->setRange(0, qMax(total, 1));
        m_progress->setValue(done);
    }
    QCoreApplication::processEvents();
}

bool BusyGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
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
