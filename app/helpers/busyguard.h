#pragma once
#include <QObject>

class QProgressBar;

// While an operation that holds a database transaction runs inside the event loop: no
// input reaches any window and no window closes, so no second command starts and nothing
// the operation uses goes away; its progress bar still repaints.
class BusyGuard : public QObject
{
public:
    explicit BusyGuard(QProgressBar *progress = nullptr);
    ~BusyGuard() override;
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

    // Shows done of total on the progress bar and lets the windows repaint.
    void step(int done, int total);
    static bool active();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QProgressBar *m_progress;
};
