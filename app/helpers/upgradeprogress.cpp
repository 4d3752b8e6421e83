/*
 * Runs a long piece of database work on a second thread and shows its progress in a modal window.
 * The work reports into a shared record under a mutex; a timer on the calling thread copies that
 * record and hands it to showProgress, so widgets are touched only by the thread that owns them. A
 * local event loop keeps that thread painting until the work has ended.
 */
#include "app/helpers/upgradeprogress.h"
#include "app/helpers/busyguard.h"
#include "core/data/appconst.h"
#include "core/data/numbertext.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMutex>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {
// What the work last told, read by the window's timer.
struct Told {
    // Held for every access to the fields below, since the worker writes them while the timer
    // reads them.
    QMutex mutex;
    QString what;
    qint64 done = 0;
    qint64 total = 0;
};
}

TUpgradeProgress::TUpgradeProgress(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("upgradeProgress"));
    setWindowTitle(AppConst::ProductTitle);
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so there is no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    m_what = new QLabel(this);
    m_what->setObjectName(QStringLiteral("upgradeWhat"));
    m_what->setMinimumWidth(360);
    m_what->setWordWrap(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("upgradeCount"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("upgradeBar"));
    m_bar->setAccessibleName(QStringLiteral("数据库升级进度"));
    m_bar->setTextVisible(false);
    auto *note = new QLabel(QStringLiteral("升级完成后才能登录。中途退出的话，下次启动会从中断处继续。"), this);
    note->setObjectName(QStringLiteral("upgradeNote"));
    note->setWordWrap(true);
    layout->addWidget(m_what);
    layout->addWidget(m_bar);
    layout->addWidget(m_count);
    layout->addWidget(note);
}

void TUpgradeProgress::showProgress(const QString &what, qint64 done, qint64 total)
{
    m_what->setText(what);
    if (total > 0) {
        // the bar counts in thousandths, whatever the totals
        m_bar->setRange(0, 1000);
        // 250 of 2000 gives 125; a count that overshoots its total stays at 1000.
        m_bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
        m_count->setText(QStringLiteral("%1 / %2").arg(NumberText(double(done)), NumberText(double(total))));
    } else {
        m_bar->setRange(0, 0);   // how far is not known: the bar only moves
        m_count->clear();
    }
    if (!isVisible())
        QDialog::show();
}

bool TUpgradeProgress::run(QWidget *parent, const Tdbhouse::SchemaWork &work)
{
    auto told = std::make_shared<Told>();
    bool result = false;
    // `result` and `work` are captured by reference, which holds because run() does not return
    // before the thread has ended.
    std::unique_ptr<QThread> thread(QThread::create([&result, &work, told] {
        result = work([told](const QString &what, qint64 done, qint64 total) {
            const QMutexLocker lock(&told->mutex);
            told->what = what;
            told->done = done;
            told->total = total;
        });
    }));
    TUpgradeProgress window(parent);
    BusyGuard busy;   // the login cannot be clicked again meanwhile
    QEventLoop loop;
    // The loop lives in the calling thread, so the quit is queued and still arrives when the work
    // ends before exec() starts.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QElapsedTimer running;
    running.start();
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        // Work that ends within this time never opens the window.
        if (running.elapsed() < ShowAfterMs)
            return;
        QString what;
        qint64 done, total;
        {
            // Locked only for the copy, so the worker does not wait while the window repaints.
            const QMutexLocker lock(&told->mutex);
            what = told->what;
            done = told->done;
            total = told->total;
        }
        window.showProgress(what.isEmpty() ? QStringLiteral("正在升级数据库") : what, done, total);
    });
    thread->start();
    poll.start();
    loop.exec();
    // finished is emitted shortly before the thread is really over; waiting makes `result` ready
    // to read and lets the QThread be destroyed.
    thread->wait();
    poll.stop();
    window.hide();
    return result;
}
