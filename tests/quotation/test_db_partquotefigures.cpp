// The part-level quotation as a customer receives it: every printed form, from a fresh
// quotation and from a saved one, shows the window's one total, purchased lines that add up
// to their subtotal, a summary block that adds up to the total, and the quotation's own tax
// status; and nothing stores a total without the fees typed beside it.
#include "app/helpers/tlistgrid.h"
#include "core/quotation/partquotehistory.h"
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
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace PartQuoteDesk;

namespace {
// 齿轮泵盖 (CP-2024-140): two parts, rolled up without mark-ups, rates 5 / 10 / 13, profit on
// all costs.
//   BG-01 ×2: clje 45.5, jgje 38.2, rclje 22.0005, bmclje 6.8, tlje 1.2 → D 111.3005,
//     fee 5.57, profit 11.13, tax 127.995 × 13 % = 16.640065, unit 144.641, total 289.282
//   BG-02 ×1: clje 30.25, jgje 12.6, bmclje 3.5, tlje 0.35 → D 46, fee 2.3, profit 4.6,
//     tax 6.877, unit 59.777, total 59.777
//   total row: clje 121.25, jgje 89, rclje 44.001, bmclje 17.1, tlje 2.75, hjje 349.059
// Purchased parts, mark-up 8 %: 1 × 12.345, 1 × 12.345, 4 × 1.2345 (je 29.628); unit prices
//   13.333, 13.333, 1.333; lines 13.333 + 13.333 + 5.332 = 31.998 (外购件费(含上浮)).
// 合计金额 349.059 + 50 + 30 + 0 + 20 + 31.998 = 481.057.
// Summary block: direct 121.25 + 89 + 44.001 + 17.1 − 2.75 = 268.601; fee 2 × 5.57 + 2.3 =
//   13.44; profit 2 × 11.13 + 4.6 = 26.86; tax 349.059 − 308.901 = 40.158; with 31.998 and
//   the fees 100 it makes 481.057.
const QString Gear = QStringLiteral("CP-2024-140");
const QString GearDjh = QStringLiteral("BJ2024-140");
const QString Other = QStringLiteral("CP-2024-141");   // computed at 0 % in between
const QString Total = QStringLiteral("481.057");

// Seeds both products and is handed to Desk as the function that fills its database. The rows hold
// costs but no fee, profit, tax or hjje per part, so the expected figures have to come from the
// window's own computation.
void gearCover(QSqlDatabase db)
{
    // rclje 22.0005 and zzl 1.3335 have four decimals on purpose: checkPage looks for these exact
    // digits, which a form that rounds to two or three places would lose.
    detail(db,
           with(partRow(Gear, "BG-01", "LJ2024-1401", 2), {{"ljmc", QStringLiteral("泵盖")},
                                                           {"zzl", 1.3335},
                                                           {"zs", 40.0},
                                                           {"clje", 45.5},
                                                           {"jgje", 38.2},
                                                           {"rclje", 22.0005},
                                                           {"bmclje", 6.8},
                                                           {"tlje", 1.2}}),
           true);
    detail(db,
           {{"cpbh", Gear},
            {"ljbh", "BG-01"},
            {"ljmc", QStringLiteral("泵盖")},
            {"clbh", "C-HT250"},
            {"clmc", QStringLiteral("灰铸铁")},
            {"sl", 2.0},
            {"zzl", 1.3335},
            {"clje", 45.5},
            {"ljbz", PartQuote::MaterialFlag},
            {"ljbh_djh", "LJ2024-1401"}},
           true);
    detail(db,
           with(partRow(Gear, "BG-02", "LJ2024-1402", 1), {{"ljmc", QStringLiteral("压盖")},
                                                           {"zzl", 0.62},
                                                           {"zs", 25.0},
                                                           {"clje", 30.25},
                                                           {"jgje", 12.6},
                                                           {"rclje", 0.0},
                                                           {"bmclje", 3.5},
                                                           {"tlje", 0.35}}),
           true);
    // Quantities weight the sums: zzl 1.3335 × 2 + 0.62 = 3.287, zs 40 × 2 + 25 = 105. Change a
    // part row and this row must follow.
    detail(db,
           {{"cpbh", Gear},
            {"ljbh", PartQuote::TotalRow},
            {"ljmc", "  "},
            {"clbh", "  "},
            {"clmc", "  "},
            {"sl", 3.0},
            {"zzl", 3.287},
            {"zs", 105.0},
            {"clje", 121.25},
            {"jgje", 89.0},
            {"rclje", 44.001},
            {"bmclje", 17.1},
            {"tlje", 2.75},
            {"ljbz", PartQuote::PartFlag},
            {"ljbh_djh", "     "}},
           true);
    // The prices make the place of rounding visible. The marked-up unit price is rounded first:
    // 1.2345 × 1.08 = 1.33326 becomes 1.333, times 4 is 5.332. Rounding the line amount instead
    // gives 5.333, and the subtotal would be 31.999 rather than 31.998.
    purchased(db, Gear, "WG-501", QStringLiteral("骨架油封"), 1, 12.345);
    purchased(db, Gear, "WG-502", QStringLiteral("耐油油封"), 1, 12.345);
    purchased(db, Gear, "WG-503", QStringLiteral("弹簧垫圈"), 4, 1.2345);
    // wgjje is the purchased parts before mark-up, 12.345 + 12.345 + 4.938 = 29.628. hjje already
    // equals Total, so a header left untouched by a refused close can be recognised by it.
    const QVariantMap numbers{{"bzje", 50.0}, {"ysje", 30.0},  {"sjje", 0.0},   {"gzje", 20.0},
                              {"glbl", 5.0},  {"llbl", 10.0},  {"swll", 13.0},  {"wgjje", 29.628},
                              {"wgll", 8.0},  {"clfdll", 0.0}, {"jgfdll", 0.0}, {"hjje", 481.057}};
    insert(db, QStringLiteral("g_cpbjhzb"), header(db, GearDjh, Gear, QStringLiteral("齿轮泵盖"), numbers));

    // another product, quoted without an invoice
    detail(db, with(partRow(Other, "YG-01", "LJ2024-1411", 1), {{"clje", 15.8}, {"jgje", 20.0}}), true);
    detail(db,
           {{"cpbh", Other},
            {"ljbh", PartQuote::TotalRow},
            {"sl", 1.0},
            {"clje", 15.8},
            {"jgje", 20.0},
            {"ljbz", PartQuote::PartFlag},
            {"ljbh_djh", "     "}},
           true);
    // swll 0 is what sets this product apart: computing it switches the shared tax rate and the
    // price column titles to untaxed.
    insert(db, QStringLiteral("g_cpbjhzb"),
           header(db, QStringLiteral("BJ2024-141"), Other, QStringLiteral("油箱盖"),
                  {{"glbl", 5.0}, {"llbl", 10.0}, {"swll", 0.0}}));
}

QString text(QWidget *w, const char *name) { return child<QLineEdit>(w, name)->text(); }
// setText bypasses a read-only field and sends no key events; where the lock itself is under test,
// real key clicks are used instead.
void type(QWidget *w, const char *name, const QString &t) { child<QLineEdit>(w, name)->setText(t); }
void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
// Waits up to five seconds for Timer1 to stop, and returns false if it is still running then. A
// timer that has not been started passes at once, so this belongs after show(), and figures are
// read after it returns true.
bool loaded(QWidget *w)
{
    return QTest::qWaitFor([w] { return !child<QTimer>(w, "Timer1")->isActive(); }, 5000);
}
QString title(QWidget *w, int column)
{
    return child<TListGrid>(w, "DBGrid1")->model()->headerData(column, Qt::Horizontal).toString();
}

// prepareFresh has to come before show(), so that the window has its product when its timer starts
// the work. The caller owns the window and still has to wait with loaded().
std::unique_ptr<TFormscbjgl> fresh(const QString &cpbh, const QString &cpmc, const QString &djh)
{
    auto w = std::make_unique<TFormscbjgl>(TFormscbjgl::View::Fresh);
    w->prepareFresh(listRow(cpbh, cpmc, djh), true);
    w->show();
    return w;
}

// The saved quotation reopened as the history window reopens it.
std::unique_ptr<TFormscbjgl> reopened(QSqlDatabase db, const QString &cpbh)
{
    PartQuoteHistory h(db);
    // Takes the copy by product code without an ordering, which is definite as long as a test
    // saves each product no more than once.
    const int iid = TestEnv::scalar(db, "SELECT iid FROM g_cpbjhzbbak WHERE cpbh = ?", {cpbh}).toInt();
    const QVariantMap saved = h.savedHeader(iid);
    // Without a saved header or its rows the result is a null pointer, so callers check it before
    // use.
    if (saved.isEmpty() || !h.load(cpbh))
        return {};
    auto w = std::make_unique<TFormscbjgl>(TFormscbjgl::View::History);
    w->prepareHistory(saved);
    w->show();
    return w;
}

// A printed amount in millionths, exactly as printed; -1 when it is no plain decimal.
qint64 micro(const QString &s)
{
    // Accepts up to six decimals and no thousands separators. Group 3 is empty for a whole number
    // and is then padded to six zeros.
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d{1,6}))?$"));
    const QRegularExpressionMatch m = number.match(s);
    if (!m.hasMatch())
        return -1;
    // Integers keep sums exact where doubles would drift. For "22.0005" the fraction is padded to
    // "000500", giving 22 × 1000000 + 500 = 22000500.
    const qint64 whole =
        m.captured(2).toLongLong() * 1000000 + m.captured(3).leftJustified(6, QLatin1Char('0')).toLongLong();
    return m.captured(1).isEmpty() ? whole : -whole;
}

// The plain numbers of a printed line, left to right.
QList<qint64> numbers(const QString &line)
{
    QList<qint64> out;
    // Tokens such as "WG-501" or a part name give -1 and are dropped, so what remains is indexed
    // by position in checkPage.
    for (const QString &t : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (const qint64 v = micro(t); v != -1)
            out << v;
    return out;
}

QString printed(const QString &pdf)
{
    QProcess p;
    // -layout keeps the cells of a table row on one text line, which checkPage relies on, and "-"
    // sends the text to standard output. If the tool cannot be started the text is empty and the
    // first check on the page fails.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The figure after `label` in the summary block.
qint64 figure(const QString &page, const QString &label)
{
    // Uses the first occurrence of the label, and the number must follow it without a space.
    // "管理费：13.44" gives 13440000; a missing label or a gap gives -1.
    const int at = page.indexOf(label);
    if (at < 0)
        return -1;
    const QString rest = page.mid(at + label.size());
    return micro(rest.section(QRegularExpression(QStringLiteral("\\s")), 0, 0));
}

// brief marks the form without a summary block, and it also selects how the form is opened: by a
// button when true, by a menu action when false. weight tells whether the form prints the part
// weight.
struct Form {
    const char *action, *file;
    bool brief, weight;
};
const Form Forms[] = {{"N1", "sdg.rmf", false, true},
                      {"N2", "sdg_2.rmf", false, true},
                      {"N3", "sdg_3.rmf", false, false},
                      {"BitBtn16", "sdg_4.rmf", true, false}};

// One printed form against the window: its one total, purchased lines that add up, the
// summary block that adds up, the tax status and the digits the window shows.
void checkPage(const QString &page, const Form &f, const QString &total, const QString &status)
{
    // A failed check leaves this function alone, so the caller has to ask currentTestFailed()
    // afterwards. The totals start at -1, which no expected figure equals, so a row that is absent
    // from the page fails its comparison.
    QVERIFY2(page.contains(QStringLiteral("报价合计：%1（%2）").arg(total, status)), qPrintable(page));
    qint64 lines = 0, subtotal = -1, grand = -1;
    int purchasedLines = 0;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        const QList<qint64> n = numbers(line);
        if (line.contains(QStringLiteral("WG-50"))) {
            // row number, then unit price and quantity (either order), then the amount
            QCOMPARE(n.size(), 4);
            // Both factors are in millionths, so the product is divided once by a million: 1333000
            // × 4000000 / 1000000 = 5332000, or 5.332. Multiplication makes the order of price and
            // quantity irrelevant.
            QCOMPARE(n[1] * n[2] / 1000000, n[3]);
            lines += n[3];
            ++purchasedLines;
        } else if (line.contains(QStringLiteral("外购件费用合计"))) {
            subtotal = n.last();
        } else if (line.contains(QStringLiteral("报价总计(元)"))) {
            grand = n.last();
        }
    }
    // Guards the sum below: a line that is lost in print would otherwise show up just as a wrong
    // subtotal.
    QCOMPARE(purchasedLines, 3);
    QCOMPARE(lines, subtotal);
    QCOMPARE(subtotal, micro(QStringLiteral("31.998")));
    QCOMPARE(grand, micro(total));
    if (f.brief)
        return;
    // the summary block adds up to the printed total, to the last printed digit
    qint64 sum = 0;
    // Worked through, the thirteen figures add up to 483.807, with outsourcing and design fee at
    // 0; less the scrap credit of 2.75 that is 481.057.
    for (const char *label : {"材料费：", "加工费：", "热处理费：", "表面处理费：", "外协：", "管理费：", "利润：",
                              "税费：", "外购件(含上浮)：", "包装费：", "运输费：", "设计费：", "工装费："}) {
        const qint64 v = figure(page, QString::fromUtf8(label));
        // figure() returns -1 for a missing label. Stopping here names that label, where the sum
        // would be off without saying why.
        QVERIFY2(v >= 0, label);
        sum += v;
    }
    sum -= figure(page, QStringLiteral("减退废料："));
    QCOMPARE(sum, micro(total));
    QCOMPARE(figure(page, QStringLiteral("外购件(含上浮)：")), subtotal);
    QCOMPARE(figure(page, QStringLiteral("单价：")), micro(total));
    // The fee is rounded per part and then added: 2 × 5.57 + 2.3 = 13.44. Taken at once on the
    // direct cost, 268.601 × 5 % would round to 13.43.
    QCOMPARE(figure(page, QStringLiteral("管理费：")), micro(QStringLiteral("13.44")));
    // the digits the window shows
    QVERIFY2(page.contains(QStringLiteral("22.0005")), qPrintable(page));
    if (f.weight)
        QVERIFY2(page.contains(QStringLiteral("1.3335")), qPrintable(page));
}
}

// Each test function is run once per row of the _data function that bears its name. Every run
// builds its own Desk, so database changes do not carry over, while the settings in Global do and
// are set again at the start.
class TestPartQuoteFigures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void printsAreTheWindow_data();
    void printsAreTheWindow();
    void storedTotalCarriesItsFees_data();
    void storedTotalCarriesItsFees();
};

// Passed through the data table as int. All but Fresh first save a quotation, close it and print
// from the reopened copy.
enum Scenario { Fresh, HistoryTypedFee, HistoryLineDeleted, HistoryAfterUntaxed };

void TestPartQuoteFigures::printsAreTheWindow_data()
{
    QTest::addColumn<int>("scenario");
    QTest::newRow("fresh") << int(Fresh);
    QTest::newRow("history, a fee typed") << int(HistoryTypedFee);
    QTest::newRow("history, a purchased line deleted since") << int(HistoryLineDeleted);
    QTest::newRow("13 % reopened after a 0 % computation") << int(HistoryAfterUntaxed);
}

// Whatever the scenario, the window must end up with the same total, subtotal and column titles;
// then the four forms are printed from that one window and compared with it.
void TestPartQuoteFigures::printsAreTheWindow()
{
    QFETCH(int, scenario);
    Desk d(Now, gearCover);
    settings(PartQuote::ProfitOnAll);
    // Global state that a computation can change: quoting the 0 % product below leaves "0" here,
    // and the reopened 13 % quotation must still print as taxed.
    Global->s_sl = QStringLiteral("13");
    QDir().mkpath(d.env.path(QStringLiteral("report")));
    for (const Form &f : Forms) {
        const QString tpl = d.env.path(QStringLiteral("report/") + QLatin1String(f.file));
        // QFile::copy does not overwrite, so an existing template has to go first. The result is
        // ignored because the file may not be there.
        QFile::remove(tpl);
        QVERIFY(QFile::copy(QStringLiteral(QM_RESOURCES_DIR "/report/") + QLatin1String(f.file), tpl));
    }

    std::unique_ptr<TFormscbjgl> w;
    if (scenario == Fresh) {
        w = fresh(Gear, QStringLiteral("齿轮泵盖"), GearDjh);
        QVERIFY(loaded(w.get()));
    } else {
        {
            // Lives in its own block so that it is destroyed before the reopening, which leaves
            // the database as the source of what the reopened window shows.
            auto saving = fresh(Gear, QStringLiteral("齿轮泵盖"), GearDjh);
            QVERIFY(loaded(saving.get()));
            QCOMPARE(text(saving.get(), "ehj"), Total);
            click(saving.get(), "BitBtn1");
            QCOMPARE(d.env.ui.texts(), QStringList{QStringLiteral("保存成功！")});
            click(saving.get(), "BitBtn2");
            QVERIFY(!saving->isVisible());
        }
        // Changes the live purchased list after the save. A window that read it again would show
        // two lines and 24.69, not the three lines and 29.628 checked below.
        if (scenario == HistoryLineDeleted)
            QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_wgjmxb WHERE wlbh = 'WG-503'"));
        if (scenario == HistoryAfterUntaxed) {
            // Computed between save and reopening to leave the untaxed rate behind; the two
            // comparisons prove that this state was really reached.
            auto other = fresh(Other, QStringLiteral("油箱盖"), QStringLiteral("BJ2024-141"));
            QVERIFY(loaded(other.get()));
            QCOMPARE(Global->s_sl, QStringLiteral("0"));
            QCOMPARE(title(other.get(), 13), QStringLiteral("不含税单价"));
            click(other.get(), "BitBtn2");
        }
        w = reopened(d.db, Gear);
        QVERIFY(w);
        QVERIFY(loaded(w.get()));
        if (scenario == HistoryTypedFee) {
            // Keys are sent as a user would type them. The field is read-only in a reopened
            // quotation, so "80" must leave the saved 50 in place.
            auto *fee = child<QLineEdit>(w.get(), "ebz");
            fee->setFocus();
            fee->selectAll();
            QTest::keyClicks(fee, QStringLiteral("80"));
            QVERIFY(fee->isReadOnly());
            QCOMPARE(fee->text(), QStringLiteral("50"));
        }
        // what was saved: its purchased lines, its fees and rates
        QCOMPARE(child<TListGrid>(w.get(), "dbgrid2")->rowCount(), 3);
        QCOMPARE(text(w.get(), "ewg"), QStringLiteral("29.628"));
    }
    QCOMPARE(text(w.get(), "ehj"), Total);
    QCOMPARE(text(w.get(), "ewgz"), QStringLiteral("31.998"));
    QCOMPARE(title(w.get(), 13), QStringLiteral("含税单价"));
    QCOMPARE(title(w.get(), 14), QStringLiteral("含税总价"));
    // Drops the messages of the set-up, so that any message found in the loop comes from printing.
    d.env.ui.clear();

    for (const Form &f : Forms) {
        // Queued before the trigger because the preview is modal: the handler closes it at once,
        // and one is needed for each form.
        d.env.ui.dialogs << [](QDialog *) { return int(QDialog::Rejected); };   // the preview
        if (f.brief)
            click(w.get(), f.action);
        else
            w->findChild<QAction *>(QLatin1String(f.action))->trigger();
        QVERIFY2(d.env.ui.shown.isEmpty(), qPrintable(d.env.ui.texts().join('\n')));
        // Printing fills g_khb in the local database, so it is read again after each form to see
        // what that form was given.
        const QSqlRecord h = TestEnv::record(d.env.local(), QStringLiteral("SELECT * FROM g_khb"));
        QCOMPARE(h.value("fplx").toString(), QStringLiteral("含税"));
        QCOMPARE(h.value("hjje").toDouble(), Total.toDouble());

        // The preview was dismissed, so the same template is rendered a second time into a PDF
        // whose text can be read. Each round overwrites the file.
        ReportEngine e;
        QVERIFY(e.load(d.env.path(QStringLiteral("report/") + QLatin1String(f.file))));
        const QString pdf = d.env.path(QStringLiteral("print.pdf"));
        QVERIFY(e.exportPdf(pdf));
        checkPage(printed(pdf), f, Total, QStringLiteral("含税"));
        // checkPage has returned to here even if it failed; this stops the loop and names the form
        // concerned.
        if (QTest::currentTestFailed())
            QFAIL(f.file);
    }
    // g_khb carries the block's figures: a form designed from them adds up too
    const QSqlRecord h = TestEnv::record(d.env.local(), QStringLiteral("SELECT * FROM g_khb"));
    // The scrap credit enters as a negative start value, like the subtraction in checkPage.
    double sum = -h.value("tflje").toDouble();
    for (const char *c :
         {"clje", "jgje", "rclje", "bmclje", "wwtje", "glje", "llje", "swje", "wgjhje", "bzje", "ysje", "sjje", "gzje"})
        sum += h.value(c).toDouble();
    // Compared as text with six decimals: adding doubles leaves tiny binary remainders, while a
    // difference of one millionth still shows.
    QCOMPARE(QString::number(sum, 'f', 6), QString::number(Total.toDouble(), 'f', 6));
    QVERIFY2(d.env.ui.unexpected.isEmpty(), qPrintable(d.env.ui.unexpected.join('\n')));
}

void TestPartQuoteFigures::storedTotalCarriesItsFees_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saveFirst");   // "保存报价单以备查用", then "退出"; else "退出" alone
    QTest::addColumn<QString>("stored");   // the total stored; empty: refused
    // The fee goes from 50 to 80, so the total rises by 30: 481.057 + 30 = 511.057.
    QTest::newRow("saved and closed") << "80" << true << "511.057";
    QTest::newRow("closed") << "80" << false << "511.057";
    QTest::newRow("no number") << "八十" << true << "";
}

// Types a packaging fee without recalculating and follows the total into both places it is stored:
// the saved copy (g_cpbjhzbbak) and the header written on closing (g_cpbjhzb). Fee and total must
// change together or not at all.
void TestPartQuoteFigures::storedTotalCarriesItsFees()
{
    QFETCH(QString, typed);
    QFETCH(bool, saveFirst);
    QFETCH(QString, stored);
    Desk d(Now, gearCover);
    settings(PartQuote::ProfitOnAll);
    auto w = fresh(Gear, QStringLiteral("齿轮泵盖"), GearDjh);
    QVERIFY(loaded(w.get()));
    QCOMPARE(text(w.get(), "ehj"), Total);
    type(w.get(), "ebz", typed);   // and no "重计算报价单"
    // Lambdas, so that each call queries the database again and sees its state at that point.
    const auto savedTotal = [&] { return TestEnv::scalar(d.db, "SELECT hjje FROM g_cpbjhzbbak WHERE cpbh = ?", {Gear}); };
    const auto headerTotal = [&] { return TestEnv::scalar(d.db, "SELECT hjje FROM g_cpbjhzb WHERE cpbh = ?", {Gear}); };
    if (saveFirst) {
        click(w.get(), "BitBtn1");
        if (stored.isEmpty()) {
            QCOMPARE(d.env.ui.texts(), QStringList{QStringLiteral("“包装费”不是有效的数字：八十")});
            // Null means that no copy was written, not even one with the old fee.
            QVERIFY(savedTotal().isNull());
        } else {
            QCOMPARE(d.env.ui.texts(), QStringList{QStringLiteral("保存成功！")});
            QCOMPARE(savedTotal().toDouble(), stored.toDouble());
            QCOMPARE(TestEnv::scalar(d.db, "SELECT bzje FROM g_cpbjhzbbak WHERE cpbh = ?", {Gear}).toDouble(), 80.0);
            // Saving has also brought the displayed total up to date, although no recalculation
            // was asked for.
            QCOMPARE(text(w.get(), "ehj"), stored);
        }
    }
    // Cleared so that the texts checked next stem from closing and not from the save before.
    d.env.ui.clear();
    click(w.get(), "BitBtn2");
    if (stored.isEmpty()) {
        // the close refuses too, says why, and the header keeps what it had
        QVERIFY(w->isVisible());
        QCOMPARE(d.env.ui.texts(), QStringList{QStringLiteral("“包装费”不是有效的数字：八十")});
        QCOMPARE(headerTotal().toDouble(), Total.toDouble());
        // A valid fee has to be put back before the window agrees to close; with 50 the total is
        // the original 481.057 again.
        type(w.get(), "ebz", QStringLiteral("50"));
        click(w.get(), "BitBtn2");
    }
    QVERIFY(!w->isVisible());
    QCOMPARE(headerTotal().toDouble(), stored.isEmpty() ? Total.toDouble() : stored.toDouble());
    QCOMPARE(TestEnv::scalar(d.db, "SELECT bzje FROM g_cpbjhzb WHERE cpbh = ?", {Gear}).toDouble(),
             stored.isEmpty() ? 50.0 : 80.0);
    // reopened, the saved quotation shows the total it was stored with
    if (saveFirst && !stored.isEmpty()) {
        // The first window is closed by now, and the total shown here has to come from the stored
        // copy, with the fee of 80 in it.
        auto again = reopened(d.db, Gear);
        QVERIFY(again && loaded(again.get()));
        QCOMPARE(text(again.get(), "ehj"), stored);
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestPartQuoteFigures)
#include "test_db_partquotefigures.moc"
