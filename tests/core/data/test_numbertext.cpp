/*
 * Checks that numbers turn into plain decimal text and that typed text turns back into numbers.
 * Each _data slot fills a table, and QtTest runs the slot of the same name once per row.
 */
#include "core/data/numbertext.h"
#include <QtTest>

// Every field, grid, export and print shows numbers through these: the general form.
class TestNumberText : public QObject
{
    Q_OBJECT
private slots:
    void general_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // 0.1 + 0.2 is stored as 0.30000000000000004; at 15 significant digits the stray tail is
        // gone and 0.3 is left.
        QTest::newRow("binary noise") << 0.1 + 0.2 << QStringLiteral("0.3");
        QTest::newRow("sum of amounts") << 82.8 + 41.4 << QStringLiteral("124.2");
        QTest::newRow("trailing zeros") << 15800.250 << QStringLiteral("15800.25");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
        QTest::newRow("whole") << 481.0 << QStringLiteral("481");
        QTest::newRow("small, no exponent") << 0.0000001 << QStringLiteral("0.0000001");
        QTest::newRow("large, no exponent") << 13812345678.0 << QStringLiteral("13812345678");
        QTest::newRow("negative") << -2.75 << QStringLiteral("-2.75");
        // Four digits before the point leave eleven after it, so the value is rounded at the
        // eleventh decimal.
        QTest::newRow("15 significant digits") << 1234.56789012345678 << QStringLiteral("1234.56789012346");
    }
    void general()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(NumberText(value), shown);
        QCOMPARE(GeneralNumberText(value), shown);
        // what an export writes is what the screen shows
        QCOMPARE(NumberText(NumberAsShown(value)), shown);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("amount") << QStringLiteral("15800.25") << true << 15800.25;
        QTest::newRow("blanks around") << QStringLiteral("  -2.75 ") << true << -2.75;
        // Rows that must be refused carry 0.0 only to fill the column; parse() does not compare
        // it.
        QTest::newRow("two points") << QStringLiteral("1.2.3") << false << 0.0;
        QTest::newRow("minus after") << QStringLiteral("5-") << false << 0.0;
        QTest::newRow("exponent") << QStringLiteral("1e5") << false << 0.0;
        QTest::newRow("thousands comma") << QStringLiteral("1,000") << false << 0.0;
        QTest::newRow("words") << QStringLiteral("八十") << false << 0.0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // -1 is no row's expected value, so a parser that returned true without setting v would
        // fail the comparison below.
        double v = -1;
        QCOMPARE(ParseNumberText(text, &v), ok);
        if (ok)
            QCOMPARE(v, value);
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "test_numbertext.moc"
