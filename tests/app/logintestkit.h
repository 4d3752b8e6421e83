#pragma once
// Drives the login window as a person would: types host, code and password, clicks "登录".
#include "testenv.h"
#include "program/tformmain.h"
#include <QTimer>
#include <functional>
#include <memory>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace LoginKit {
// The main window shown with its login timer held, so the test runs the login itself.
inline std::unique_ptr<TFormmain> shownMain()
{
    auto m = std::make_unique<TFormmain>();
    m->show();
    m->loginTimer()->stop();
    return m;
}

struct Attempt {
    QString code;
    QString password;
    QString host;   // empty: the test server's host
};

inline QString serverHost()
{
    return TestEnv::wantsPostgres() ? qEnvironmentVariable("TEST_PG_HOST") : QStringLiteral("127.0.0.1");
}

// Runs the attempts until the window closes; `visibleAfter` gets, per attempt, whether the
// window was still open afterwards.
inline ScriptedResponder::DialogHandler attempts(QList<Attempt> list, QList<bool> *visibleAfter = nullptr)
{
    return [list, visibleAfter](QDialog *d) {
        for (const Attempt &a : list) {
            d->findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(a.host.isEmpty() ? serverHost() : a.host);
            d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(a.code);
            d->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(a.password);
            d->findChild<QPushButton *>(QStringLiteral("spSkinButton3"))->click();
            if (visibleAfter)
                *visibleAfter << d->isVisible();
            if (!d->isVisible())
                break;
        }
        if (d->isVisible())
            d->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();   // 退出
        return d->result();
    };
}

// Watches the upgrade's progress window every 50 ms while a login or a restore runs: whether it
// was shown, each text it said, and how often this thread's timers ran meanwhile (a frozen
// window would stop them). `tick` runs at each sample (a test's other desk lets go there).
struct UpgradeWindowWatch {
    bool shown = false;
    QStringList what;
    int repaints = 0;
    QTimer sample;
    std::function<void()> tick;
    void start()
    {
        sample.setInterval(50);
        QObject::connect(&sample, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("upgradeProgress") && w->isVisible()) {
                    shown = true;
                    const QString now = w->findChild<QLabel *>(QStringLiteral("upgradeWhat"))->text();
                    if (what.isEmpty() || what.last() != now)
                        what << now;
                    ++repaints;
                }
            if (tick)
                tick();
        });
        sample.start();
    }
};
}
