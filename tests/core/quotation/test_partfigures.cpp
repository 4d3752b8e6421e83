#include "core/quotation/partfigures.h"
#include <QtTest>

using namespace PartFigures;

// The part-level arithmetic alone, on the two-part gear cover the window tests price through
// the database: rates 5 / 10 / 13, profit on all costs, purchased parts marked up 8 %.
class TestPartFigures : public QObject
{
    Q_OBJECT
private slots:
    void partPrice_data()
    {
        QTest::addColumn<double>("clje");
        QTest::addColumn<double>("jgje");
        QTest::addColumn<double>("rclje");
        QTest::addColumn<double>("bmclje");
        QTest::addColumn<double>("tlje");
        QTest::addColumn<double>("sl");
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<bool>("profitOnAll");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("profit");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<double>("total");
        QTest::newRow("BG-01") << 45.5 << 38.2 << 22.0005 << 6.8 << 1.2 << 2.0 << 13.0 << true << 5.57 << 11.13
                               << 144.641 << 289.282;
        QTest::newRow("BG-02") << 30.25 << 12.6 << 0.0 << 3.5 << 0.35 << 1.0 << 13.0 << true << 2.3 << 4.6 << 59.777
                               << 59.777;
        QTest::newRow("BG-02 untaxed") << 30.25 << 12.6 << 0.0 << 3.5 << 0.35 << 1.0 << 0.0 << true << 2.3 << 4.6
                                       << 52.9 << 52.9;
        // profit on processing, heat, surface and scrap only: 65.8005 × 10 %; 123.4505 × 1.13
        QTest::newRow("BG-01 profit on processing")
            << 45.5 << 38.2 << 22.0005 << 6.8 << 1.2 << 2.0 << 13.0 << false << 5.57 << 6.58 << 139.499 << 278.998;
    }
    void partPrice()
    {
        QFETCH(double, clje);
        QFETCH(double, jgje);
        QFETCH(double, rclje);
        QFETCH(double, bmclje);
        QFETCH(double, tlje);
        QFETCH(double, sl);
        QFETCH(double, taxRate);
        QFETCH(bool, profitOnAll);
        Rates rates;
        rates.tax = taxRate;
        rates.profitOnAll = profitOnAll;
        const Price p = price({clje, jgje, rclje, bmclje, tlje, sl}, rates);
        QTEST(p.fee, "fee");
        QTEST(p.profit, "profit");
        QTEST(p.unitPrice, "unitPrice");
        QTEST(p.total, "total");
    }

    // one rounding: the printed unit price times the quantity is the printed line, and the
    // subtotal is the sum of the printed lines
    void purchasedLinesAddUp()
    {
        const Purchased p = purchased({{1, 12.345, 12.345}, {1, 12.345, 12.345}, {4, 1.2345, 4.938}}, 8);
        QCOMPARE(p.lines.size(), 3);
        QCOMPARE(p.lines[2].unitPrice, 1.333);
        QCOMPARE(p.lines[2].amount, 5.332);
        QCOMPARE(p.amount, 29.628);
        QCOMPARE(p.subtotal, 31.998);
        // an amount typed by hand is marked up as typed
        const Purchased typed = purchased({{3, 10, 25.5}}, 8);
        QCOMPARE(typed.lines[0].amount, 27.54);
    }

    // the summary block adds up to the printed total exactly; without tax no tax is shown and
    // the unit prices' rounding stays with the profit
    void blockAddsUp_data()
    {
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<double>("partsPrice");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("profit");
        QTest::addColumn<double>("total");
        QTest::newRow("13 %") << 13.0 << 349.059 << 40.158 << 26.86 << 481.057;
        QTest::newRow("0 %") << 0.0 << 308.902 << 0.0 << 26.861 << 440.9;
    }
    void blockAddsUp()
    {
        QFETCH(double, taxRate);
        QFETCH(double, partsPrice);
        const Amounts totalRow{121.25, 89, 44.001, 17.1, 2.75, 0};
        const Fees fees{50, 30, 0, 20};
        const Block b = block(totalRow, partsPrice, {{2, 5.57, 11.13}, {1, 2.3, 4.6}}, taxRate, 31.998, fees);
        QCOMPARE(b.direct, 268.601);
        QCOMPARE(b.fee, 13.44);
        QFETCH(double, tax);
        QFETCH(double, profit);
        QVERIFY2(qAbs(b.tax - tax) < 1e-9, qPrintable(QString::number(b.tax, 'f', 12)));
        QVERIFY2(qAbs(b.profit - profit) < 1e-9, qPrintable(QString::number(b.profit, 'f', 12)));
        QVERIFY(qAbs(b.beforeTax + b.tax - partsPrice) < 1e-9);
        QTEST(b.total, "total");
        QVERIFY(qAbs(b.total - (b.beforeTax + b.tax + b.purchased + 100)) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestPartFigures)
#include "test_partfigures.moc"
