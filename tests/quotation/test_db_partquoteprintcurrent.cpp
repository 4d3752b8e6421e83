#include "app/helpers/tlistgrid.h"
#include "core/data/numbertext.h"
#include "partquotedesk.h"
#include "platform/reportengine.h"
#include "quotation/tformscbjgl.h"
#include "desk.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace PartQuoteDesk;

// The part-level print after a fee or rate was changed and the quotation recomputed: the
// staged header and lines, and the printed page, describe the quotation the window shows.
namespace {
QString text(QWidget *w, const char *name) { return child<QLineEdit>(w, name)->text(); }
void type(QWidget *w, const char *name, const QString &t) { child<QLineEdit>(w, name)->setText(t); }
void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }

std::unique_ptr<TFormscbjgl> fresh(const QString &cpbh, const QString &cpmc, const QString &djh)
{
    auto w = std::make_unique<TFormscbjgl>(TFormscbjgl::View::Fresh);
    w->prepareFresh(listRow(cpbh, cpmc, djh), true);
    w->show();
    return w;
}
bool loaded(QWidget *w) { return !child<QTimer>(w, "Timer1")->isActive(); }
}

class TestPartQuotePrintCurrent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void printFollowsRecomputation_data();
    void printFollowsRecomputation();
};

namespace {
// 液压泵座 (CP-2024-088): two parts and a material row, rolled up without mark-ups.
//   PB-01 ×2: clje 15800.25, jgje 3620.4, rclje 120.5, bmclje 86.75, tlje 45.6 (D 19582.3)
//   PB-02 ×3: clje 412.38, jgje 265.7, rclje 0, bmclje 18.2, tlje 3.15 (D 693.13)
//   total row: clje 32837.64, jgje 8037.9, rclje 241, bmclje 228.1, tlje 100.65
//   purchased 4 × 12.5 + 16 × 0.85 = 63.6; header: packaging 150.5, transport 80.25, tooling 35,
//   mark-up 8 %, rates 5 / 10 / 13.
const QString Pump = QStringLiteral("CP-2024-088");
void pumpSeat(QSqlDatabase db)
{
    detail(db,
           with(partRow(Pump, "PB-01", "LJ2024-0101", 2), {{"ljmc", QStringLiteral("泵座")},
                                                           {"zzl", 38.5},
                                                           {"zs", 240.0},
                                                           {"clje", 15800.25},
                                                           {"jgje", 3620.4},
                                                           {"rclje", 120.5},
                                                           {"bmclje", 86.75},
                                                           {"tlje", 45.6}}),
           true);
    detail(db,
           {{"cpbh", Pump},
            {"ljbh", "PB-01"},
            {"ljmc", QStringLiteral("泵座")},
            {"clbh", "C-QT450"},
            {"clmc", QStringLiteral("QT450铸铁")},
            {"sl", 2.0},
            {"zzl", 38.5},
            {"clje", 15800.25},
            {"ljbz", PartQuote::MaterialFlag},
            {"ljbh_djh", "LJ2024-0101"}},
           true);
    detail(db,
           with(partRow(Pump, "PB-02", "LJ2024-0102", 3), {{"ljmc", QStringLiteral("端盖")},
                                                           {"zzl", 2.4},
                                                           {"zs", 35.0},
                                                           {"clje", 412.38},
                                                           {"jgje", 265.7},
                                                           {"rclje", 0.0},
                                                           {"bmclje", 18.2},
                                                           {"tlje", 3.15}}),
           true);
    detail(db,
           {{"cpbh", Pump},
            {"ljbh", PartQuote::TotalRow},
            {"ljmc", "  "},
            {"clbh", "  "},
            {"clmc", "  "},
            {"sl", 5.0},
            {"zzl", 84.2},
            {"zs", 585.0},
            {"clje", 32837.64},
            {"jgje", 8037.9},
            {"rclje", 241.0},
            {"bmclje", 228.1},
            {"tlje", 100.65},
            {"ljbz", PartQuote::PartFlag},
            {"ljbh_djh", "     "}},
           true);
    purchased(db, Pump, "WG-301", QStringLiteral("组合密封圈"), 4, 12.5);
    purchased(db, Pump, "WG-302", QStringLiteral("内六角螺钉 M8×25"), 16, 0.85);
    insert(db, QStringLiteral("g_cpbjhzb"),
           header(db, QStringLiteral("BJ2024-088"), Pump, QStringLiteral("液压泵座"),
                  {{"bzje", 150.5},
                   {"ysje", 80.25},
                   {"sjje", 0.0},
                   {"gzje", 35.0},
                   {"glbl", 5.0},
                   {"llbl", 10.0},
                   {"swll", 13.0},
                   {"wgjje", 63.6},
                   {"wgll", 8.0},
                   {"clfdll", 0.0},
                   {"jgfdll", 0.0}}));
}

// Worked by hand (profit on all costs; RoundDecimals where the computation names it):
// at the load's rates 5 / 10 / 13, PB-01: D 19582.3, fee 979.115 → 979.12, profit 1958.23,
//   tax (19582.3 + 979.12 + 1958.23) × 13 % = 2927.5545, unit 25447.204, × 2 = 50894.408;
//   PB-02: D 693.13, fee 34.66, profit 69.31, tax 103.5727, unit 900.723, × 3 = 2702.169;
//   parts 53596.577; purchased 63.6 × 1.08 = 68.688; 合计金额 53596.577 + 150.5 + 80.25 + 0 +
//   35 + 68.688 = 53931.015.
// The header's summary block: the direct costs of the total row (32837.64 + 8037.9 + 241 +
//   228.1 − 100.65 = 41243.99), fee and profit summed over the parts (2 × 979.12 + 3 × 34.66 =
//   2062.22; 2 × 1958.23 + 3 × 69.31 = 4124.39) and the tax that makes the parts' price
//   (53596.577 − 47430.6 = 6165.977).
// 管理费率 20: PB-01 fee 3916.46, unit 28766.399 (57532.798); PB-02 fee 138.63, unit 1018.209
//   (3054.627); parts 60587.425; 合计金额 60921.863; block fee 8248.81, tax 6970.235.
// 利润率 15: profits 2937.35 and 103.97, units 26553.61 and 939.889, parts 55926.887,
//   合计金额 56261.325; block profit 6186.61, tax 6434.067.
// 税率 0: units 22519.65 and 797.1, parts 47430.6, 合计金额 47765.038; block tax 0.
// 包装费 230.75: parts unchanged, 合计金额 54011.265; block as at the load.
// 运输费 95.5: 合计金额 53946.265; block as at the load.
}

void TestPartQuotePrintCurrent::printFollowsRecomputation_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("total");
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("profit");
    QTest::addColumn<double>("tax");
    QTest::newRow("管理费率") << "egll"
                              << "20"
                              << "60921.863" << 8248.81 << 4124.39 << 6970.235;
    QTest::newRow("利润率") << "ell"
                            << "15"
                            << "56261.325" << 2062.22 << 6186.61 << 6434.067;
    QTest::newRow("税率") << "esl"
                          << "0"
                          << "47765.038" << 2062.22 << 4124.39 << 0.0;
    QTest::newRow("包装费") << "ebz"
                            << "230.75"
                            << "54011.265" << 2062.22 << 4124.39 << 6165.977;
    QTest::newRow("运输费") << "eys"
                            << "95.5"
                            << "53946.265" << 2062.22 << 4124.39 << 6165.977;
}

void TestPartQuotePrintCurrent::printFollowsRecomputation()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, total);
    Desk d(Now);
    settings(PartQuote::ProfitOnAll);
    Global->s_sl = QStringLiteral("13");
    pumpSeat(d.db);
    QDir().mkpath(d.env.path(QStringLiteral("report")));
    const QString tpl = d.env.path(QStringLiteral("report/sdg.rmf"));
    QFile::remove(tpl);
    QVERIFY(QFile::copy(QStringLiteral(QM_RESOURCES_DIR "/report/sdg.rmf"), tpl));
    auto w = fresh(Pump, QStringLiteral("液压泵座"), QStringLiteral("BJ2024-088"));
    QTRY_VERIFY(loaded(w.get()));
    QCOMPARE(text(w.get(), "ehj"), QStringLiteral("53931.015"));

    type(w.get(), qPrintable(field), typed);
    click(w.get(), "BitBtn15");
    QCOMPARE(text(w.get(), "ehj"), total);
    d.env.ui.dialogs << [](QDialog *) { return int(QDialog::Rejected); };
    w->findChild<QAction *>(QStringLiteral("N1"))->trigger();
    QVERIFY2(d.env.ui.shown.isEmpty(), qPrintable(d.env.ui.texts().join('\n')));

    // the staged header: the rates and fees as typed, the summary block that makes the
    // window's one total, and that total
    const QSqlRecord h = TestEnv::record(d.env.local(), QStringLiteral("SELECT * FROM g_khb"));
    const auto rate = [&](const char *name) { return text(w.get(), name).toDouble(); };
    QCOMPARE(h.value("glbl").toDouble(), rate("egll"));
    QCOMPARE(h.value("llbl").toDouble(), rate("ell"));
    QCOMPARE(h.value("swll").toDouble(), rate("esl"));
    QCOMPARE(h.value("bzje").toDouble(), rate("ebz"));
    QCOMPARE(h.value("ysje").toDouble(), rate("eys"));
    QTEST(h.value("glje").toDouble(), "fee");
    QTEST(h.value("llje").toDouble(), "profit");
    QTEST(h.value("swje").toDouble(), "tax");
    QCOMPARE(h.value("hjje").toDouble(), total.toDouble());
    QCOMPARE(h.value("dwje").toDouble(), total.toDouble());

    // the staged lines add up: parts to the total row, the total row, purchased parts and
    // fees to the grand total, which is the header's
    QSqlQuery q(d.env.local());
    QVERIFY(q.exec(QStringLiteral("SELECT ljbh, ljbz, hjje FROM g_mxb ORDER BY ixh")));
    double parts = 0, totalRow = -1, purchasedLines = 0, purchasedTotal = -1, grand = -1, fees = 0;
    bool inPurchased = false;
    while (q.next()) {
        const QString ljbh = q.value(0).toString();
        const double v = q.value(2).toDouble();
        if (ljbh == PartQuote::TotalRow)
            totalRow = v;
        else if (ljbh == QStringLiteral("外购件明细"))
            inPurchased = true;
        else if (ljbh == QStringLiteral("外购件费用合计"))
            purchasedTotal = v, inPurchased = false;
        else if (ljbh == QStringLiteral("报价总计(元)"))
            grand = v;
        else if (QStringList{"包装费", "运输费", "设计费", "工装费"}.contains(ljbh))
            fees += v;
        else if (inPurchased && ljbh != QStringLiteral("名称"))
            purchasedLines += v;
        else if (!inPurchased && q.value(1).toString() == PartQuote::PartFlag)
            parts += v;
    }
    QCOMPARE(totalRow, parts);
    QCOMPARE(purchasedLines, purchasedTotal);
    QCOMPARE(purchasedTotal, 68.688);
    QCOMPARE(grand, totalRow + purchasedTotal + fees);
    QCOMPARE(grand, total.toDouble());

    // the printed page says the same
    ReportEngine e;
    QVERIFY(e.load(tpl));
    const QString pdf = d.env.path(QStringLiteral("print.pdf"));
    QVERIFY(e.exportPdf(pdf));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString page = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(page.contains(QStringLiteral("报价合计：") + total), qPrintable(page));
    QCOMPARE(page.count(total), 3);   // the footer, the grand-total line and the block's unit price
    QVERIFY2(!page.contains(QStringLiteral("53931.015")), qPrintable(page));
    QVERIFY2(page.contains(QStringLiteral("管理费：") + NumberText(h.value("glje").toDouble())), qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("68.688")));
}

QTEST_MAIN(TestPartQuotePrintCurrent)
#include "test_db_partquoteprintcurrent.moc"
