// While a guarded operation runs, no window takes a command or closes; afterwards all is
// as before, and what was clicked meanwhile is not run late.
#include "app/helpers/busyguard.h"
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestBusyGuard : public QObject
{
    Q_OBJECT
private slots:
    void refusesInputAndClose()
    {
        QWidget w;
        auto *button = new QPushButton(QStringLiteral("生成报价单"), &w);
        auto *bar = new QProgressBar(&w);
        auto *layout = new QVBoxLayout(&w);
        layout->addWidget(button);
        layout->addWidget(bar);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        {
            BusyGuard busy(bar);
            QVERIFY(BusyGuard::active());
            busy.step(3, 7);
            QCOMPARE(bar->maximum(), 7);
            QCOMPARE(bar->value(), 3);
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClick(button, Qt::Key_Space);
            QVERIFY(!w.close());
            QVERIFY(w.isVisible());
        }
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 0);
        QVERIFY(!BusyGuard::active());
        QCOMPARE(bar->value(), 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QVERIFY(w.close());
    }

    // Over the windows open when it starts: they take no input and do not close, while a
    // window opened meanwhile (a wait's progress with its 取消) takes both.
    void guardsTheWindowsGiven()
    {
        QPushButton opener(QStringLiteral("导入"));
        int opened = 0, cancelled = 0;
        connect(&opener, &QPushButton::clicked, [&opened] { ++opened; });
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));
        {
            BusyGuard busy(BusyGuard::openWindows());
            QVERIFY(BusyGuard::active());
            QPushButton cancel(QStringLiteral("取消"));
            connect(&cancel, &QPushButton::clicked, [&cancelled] { ++cancelled; });
            cancel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&cancel));
            QTest::mouseClick(&opener, Qt::LeftButton);
            QTest::keyClick(&opener, Qt::Key_Space);
            QVERIFY(!opener.close());
            QTest::mouseClick(&cancel, Qt::LeftButton);
            QCOMPARE(cancelled, 1);
            QVERIFY(cancel.close());
        }
        QCoreApplication::processEvents();
        QCOMPARE(opened, 0);
        QVERIFY(!BusyGuard::active());
        QTest::mouseClick(&opener, Qt::LeftButton);
        QCOMPARE(opened, 1);
    }
};

QTEST_MAIN(TestBusyGuard)
#include "test_busyguard.moc"
