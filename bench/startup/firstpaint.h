#pragma once
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Prints the monotonic time of the watched window's first paint and ends the process there.
class FirstPaint : public QObject
{
public:
    using QObject::QObject;
    static void watch(QWidget *w) { w->installEventFilter(new FirstPaint(w)); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};
