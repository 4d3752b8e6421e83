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
};

QTEST_MAIN(TestBusyGuard)
#include "test_busyguard.moc"
