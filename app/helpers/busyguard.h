#pragma once
#include <QObject>
#include <QSet>

class QProgressBar;
class QWidget;

// While an operation that holds a database transaction runs inside the event loop: no
// input reaches any window and no window closes, so no second command starts and nothing
// the operation uses goes away; its progress bar still repaints.
class BusyGuard : public QObject
{
public:
    explicit BusyGuard(QProgressBar *progress = nullptr);
    // Guards only `windows` (with what they hold): a window opened meanwhile, such as the
    // operation's own progress with its 取消 or a question it asks, takes input.
    explicit BusyGuard(const QSet<QWidget *> &windows);
    ~BusyGuard() override;
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

    // The windows open now: what a guard over the windows already there is given.
    static QSet<QWidget *> openWindows();
    // Shows done of total on the progress bar and lets the windows repaint.
    void step(int done, int total);
    static bool active();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QProgressBar *m_progress = nullptr;
    QSet<QWidget *> m_windows;
    bool m_every = true;
};
