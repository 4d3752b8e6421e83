/*
 * Checks RoundDecimals() on values halfway between two results, where the even last digit wins,
 * and on values that only look halfway.
 */
#include "core/data/rounding.h"
#include <QtTest>

class TestRounding : public QObject
{
    Q_OBJECT
private slots:
    void roundDecimals_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.5 ties to even") << 2.5 << 0 << 2.0;
        QTest::newRow("3.5 ties to even") << 3.5 << 0 << 4.0;
        QTest::newRow("0.125 exact tie") << 0.125 << 2 << 0.12;
        QTest::newRow("0.375 exact tie") << 0.375 << 2 << 0.38;
        // 1.005 has no exact double; the stored value is slightly less, so this is no tie and goes
        // down to 1.0.
        QTest::newRow("1.005 stored below") << 1.005 << 2 << 1.0;
        // 62.5 thousandths lies between 62 and 63, so the even 62 gives 0.062.
        QTest::newRow("0.0625 at 3") << 0.0625 << 3 << 0.062;
        QTest::newRow("0.1875 at 3") << 0.1875 << 3 << 0.188;
        QTest::newRow("-2.5 own side") << -2.5 << 0 << -2.0;
        QTest::newRow("-0.125 own side") << -0.125 << 2 << -0.12;
        QTest::newRow("plain") << 12.34567 << 1 << 12.3;
    }
    void roundDecimals()
    {
        QFETCH(double, x);
        QFETCH(int, n);
        QFETCH(double, expected);
        QCOMPARE(RoundDecimals(x, n), expected);
    }
};

QTEST_APPLESS_MAIN(TestRounding)
#include "test_rounding.moc"
