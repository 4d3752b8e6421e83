/*
 * Drives the quotation window TFormscbjgl as a user would, through its fields, buttons, menus and
 * dialogs, and checks the fields, the grids, the global settings and the database rows. A test
 * builds a QuoteDesk with the worked example, opens a window, and waits until Timer1 has run the
 * opening computation. Reading before that wait gives the stored header's values, reading after it
 * the computed ones. Closing a fresh quotation stores its header, whereas the history view shows a
 * saved one and leaves the prices alone. The rates in Global are shared state that a computation
 * overwrites.
 */
#include "app/helpers/tlistgrid.h"
#include "core/quotation/partquotestore.h"
#include "core/data/numbertext.h"
#include "core/files/xlsreader.h"
#include "costing/tformplgl.h"
#include "costing/tformwgjcx.h"
#include "partquotedesk.h"
#include "platform/treportpreview.h"
#include "quotation/tformhjgscx.h"
#include "quotation/tformscbjgl.h"
#include "desk.h"
#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

using namespace PartQuoteDesk;

namespace {
QString text(QWidget *w, const char *name) { return child<QLineEdit>(w, name)->text(); }
// setText works on hidden and read-only fields too and emits textChanged, so tests can set values
// that a user could not type.
void type(QWidget *w, const char *name, const QString &t) { child<QLineEdit>(w, name)->setText(t); }
// A real mouse click, for buttons that are on screen. Hidden ones such as BitBtn5 and BitBtn14 are
// pressed through their own click() in the tests.
void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
QStringList texts(QWidget *w, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << requireChild<QLineEdit>(w, n)->text();
    return out;
}
TListGrid *grid(QWidget *w, const char *name) { return child<TListGrid>(w, name); }
QString title(QWidget *w, int column)
{
    return grid(w, "DBGrid1")->model()->headerData(column, Qt::Horizontal).toString();
}

// Reads the stored row instead of the grid, so a price checked with it has really reached the
// database.
QVariant part(QSqlDatabase db, const char *column) { return value(db, Bracket, "ZJ-01", PartQuote::PartFlag, column); }
// Bracket starts with two headers, and closing a fresh window replaces them by one. A count of 2
// therefore means that nothing was stored yet, and 1 that the close went through.
int headers(QSqlDatabase db, const QString &cpbh)
{
    return TestEnv::scalar(db, "SELECT COUNT(*) FROM g_cpbjhzb WHERE cpbh = ?", {cpbh}).toInt();
}

// The worked example's rows, the profit taken on `profitBase`.
struct QuoteDesk : Desk {
    // Tests that vary the profit base pass it twice, here for the settings and as `onAll` to
    // fresh() for the window, so that both agree.
    explicit QuoteDesk(const QString &profitBase = PartQuote::ProfitOnAll) : Desk(Now, fixture)
    {
        settings(profitBase);
    }
};

// A fresh quotation's window on a product, shown; `loaded` waits for its timer.
std::unique_ptr<TFormscbjgl> fresh(const QString &cpbh, const QString &cpmc, const QString &djh, bool onAll = true)
{
    auto w = std::make_unique<TFormscbjgl>(TFormscbjgl::View::Fresh);
    // The fields are filled before the window is shown and keep the loaded values until Timer1
    // fires. workedExample and loadStep read them in that gap.
    w->prepareFresh(listRow(cpbh, cpmc, djh), onAll);
    w->show();
    return w;
}
// To be used inside QTRY_VERIFY, which keeps the event loop running so that the timer can fire. A
// plain QVERIFY straight after fresh() would still find the timer active.
bool loaded(QWidget *w) { return !child<QTimer>(w, "Timer1")->isActive(); }
}

// Qt Test calls a _data slot before the test of the same name and runs that test once for each
// row. Every run builds its own desk, so rows changed by one test are not there for the next.
class TestPartQuoteWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void layout();
    void workedExample_data();
    void workedExample();
    void recomputeStartsFromBaseRows();
    void fieldThatIsNoNumberChangesNothing_data();
    void fieldThatIsNoNumberChangesNothing();
    void emptyProfitRate();
    void closeStoresTheHeader();
    void loadStep_data();
    void loadStep();
    void productWithoutHeaderOrPurchasedParts();
    void historyView();
    void purchasedPartsAndAuxiliaryMaterials();
    void hiddenHeaderWrite();
    void wheelAndExport();
    void printSaveAndSummaryButtons();
    void numbersInGeneralForm();
};

void TestPartQuoteWindow::layout()
{
    QuoteDesk d;
    auto w = fresh(Bracket, QStringLiteral("液压支架"), BracketDjh, false);
    QCOMPARE(w->windowTitle(), QStringLiteral("生成报价管理"));
    // the profit base chosen in the list decides which fee panel holds the figures
    QVERIFY(child<QWidget>(w.get(), "Panel1")->isVisibleTo(child<QWidget>(w.get(), "pnlPrint")));
    // isVisibleTo asks whether the panel would show if pnlPrint did, so the check holds even while
    // pnlPrint itself is not on screen. With `onAll` false it is Panel1 that shows.
    QVERIFY(!child<QWidget>(w.get(), "Panel2")->isVisibleTo(child<QWidget>(w.get(), "pnlPrint")));
    for (const char *hidden : {"BitBtn5", "BitBtn6", "BitBtn14", "Edit5", "edjh", "Edit28", "rb1", "lts2"})
        QVERIFY2(!child<QWidget>(w.get(), hidden)->isVisible(), hidden);
    QVERIFY(child<QAbstractButton>(w.get(), "rb1")->isChecked());
    // every field is named for the screen reader; no button answers Enter
    for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
        if (e->objectName().isEmpty())
            continue;
        // A field counts as named when it has an accessible name of its own or when some label has
        // it as its buddy.
        bool named = !e->accessibleName().isEmpty();
        for (QLabel *l : w->findChildren<QLabel *>())
            named = named || l->buddy() == e;
        QVERIFY2(named, qPrintable(e->objectName()));
    }
    // A QPushButton in a QDialog is autoDefault unless told otherwise, and Enter in a field would
    // then press one. Both properties have to be off, or a user finishing a fee with Enter could
    // start a computation or close the window.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    QCOMPARE(w->findChild<QAbstractButton *>("BitBtn13")->text(), QStringLiteral(">>>"));
    QCOMPARE(grid(w.get(), "DBGrid1")->findChild<QAbstractButton *>()->text(), QStringLiteral("序号"));
    QCOMPARE(title(w.get(), 0), QStringLiteral("零件图号"));
    QCOMPARE(title(w.get(), 12), QStringLiteral("利润"));

    QStringList pop1, pop2;
    for (QAction *a : child<QMenu>(w.get(), "pop1")->actions())
        pop1 << a->objectName() + QLatin1Char('=') + a->text();
    for (QAction *a : child<QMenu>(w.get(), "pop2")->actions())
        pop2 << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
    QCOMPARE(pop1, (QStringList{"N1=打印报价明细表(包括单重和工时)", "N2=打印报价明细表(包括单重)",
                                "N3=打印报价明细表(包括工时)"}));
    QCOMPARE(pop2, (QStringList{"MenuItem1=设计报价明细表(包括单重和工时)", "MenuItem2=设计报价明细表(包括单重)",
                                "MenuItem3=设计报价明细表(包括工时)", "-", "N5=简约报价表设计"}));

    // Enter in a fee field neither computes nor closes
    QTRY_VERIFY(loaded(w.get()));
    child<QLineEdit>(w.get(), "ebz")->setFocus();
    QTest::keyClick(child<QLineEdit>(w.get(), "ebz"), Qt::Key_Return);
    QVERIFY(w->isVisible());
    QCOMPARE(headers(d.db, Bracket), 2);
    QVERIFY(d.env.ui.shown.isEmpty());
}

void TestPartQuoteWindow::workedExample_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("grand");
    // One piece costs 110 material, 190 processing and 13 for the remaining items, 313 in all.
    // Management fee 5% (15.65) and profit 10% (31.3) make 359.95, and 10% tax makes 395.945.
    // Three pieces give 1187.835, and 540 for purchased parts plus fees of 50 + 30 + 0 + 20 give
    // 1827.835.
    QTest::newRow("profit on all costs") << PartQuote::ProfitOnAll << 395.945 << 1187.835 << "1827.835";
    // Here the profit leaves the 110 of material out: 10% of 203 is 20.3. So 313 + 15.65 + 20.3 =
    // 348.95, with tax 383.845, for three pieces 1151.535, and with the same 640 of purchased
    // parts and fees 1791.535.
    QTest::newRow("profit on processing") << PartQuote::ProfitOnProcessing << 383.845 << 1151.535 << "1791.535";
}

void TestPartQuoteWindow::workedExample()
{
    QFETCH(QString, base);
    QFETCH(double, unitPrice);
    QFETCH(double, total);
    QFETCH(QString, grand);
    QuoteDesk d(base);
    auto w = fresh(Bracket, QStringLiteral("液压支架"), BracketDjh, base == PartQuote::ProfitOnAll);
    // These fields are read before the timer fires, so they show the loaded header and no computed
    // value.
    QCOMPARE(texts(w.get(), {"Edit1", "Edit2", "Edit3", "Edit4", "Edit37"}),
             (QStringList{"华东机械厂", Bracket, "液压支架", "DD-24-031", "2024-05-06"}));
    QCOMPARE(texts(w.get(), {"ebz", "eys", "esj", "egz", "egll", "ell", "esl", "Edit42", "Edit29", "Edit30"}),
             (QStringList{"50", "30", "0", "20", "5", "10", "10", "8", "10", "-5"}));
    QCOMPARE(child<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(), QStringLiteral("含包装运输"));
    QTRY_VERIFY(loaded(w.get()));

    // The purchased parts cost 500, and the 8% mark-up from Edit42 makes 540. Only the marked-up
    // sum enters the grand total.
    QCOMPARE(text(w.get(), "ewg"), QStringLiteral("500"));
    QCOMPARE(text(w.get(), "ewgz"), QStringLiteral("540"));
    QCOMPARE(text(w.get(), "ehj"), grand);
    // The mark-ups are already in the stored costs: 100 of material plus 10% is 110, and 200 of
    // processing less 5% is 190.
    QCOMPARE(part(d.db, "clje").toDouble(), 110.0);
    QCOMPARE(part(d.db, "jgje").toDouble(), 190.0);
    QCOMPARE(part(d.db, "hjdj").toDouble(), unitPrice);
    QCOMPARE(part(d.db, "hjje").toDouble(), total);
    QCOMPARE(value(d.db, Bracket, PartQuote::TotalRow, PartQuote::PartFlag, "hjje").toDouble(), total);
    // The total row has no unit price. It has to be NULL and not 0, so that its cell in the grid,
    // row 2 column 13 below, stays empty.
    QVERIFY(value(d.db, Bracket, PartQuote::TotalRow, PartQuote::PartFlag, "hjdj").isNull());
    TListGrid *g = grid(w.get(), "DBGrid1");
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(g->model()->index(0, 14).data().toString(), NumberText(total));
    QCOMPARE(g->model()->index(2, 13).data().toString(), QString());
    QCOMPARE(title(w.get(), 13), QStringLiteral("含税单价"));
    QCOMPARE(title(w.get(), 14), QStringLiteral("含税总价"));
    QCOMPARE(grid(w.get(), "dbgrid2")->rowCount(), 2);
    QCOMPARE(child<QLabel>(w.get(), "lts")->text(), QStringLiteral("厂外报价"));
    QVERIFY(child<QLabel>(w.get(), "lts")->isVisible());
    // The computation copies the rates from the fields into the global settings. The refusal and
    // history tests use this to tell that no computation ran.
    QCOMPARE((QStringList{Global->s_clfd, Global->s_jgfd, Global->s_sl, Global->s_gll, Global->s_ll}),
             (QStringList{"10", "-5", "10", "5", "10"}));
    QVERIFY2(d.env.ui.shown.isEmpty(), qPrintable(d.env.ui.texts().join('\n')));
}

void TestPartQuoteWindow::recomputeStartsFromBaseRows()
{
    // A computation has to start from the base rows and not from its own last result. If it built
    // on the stored 110, a mark-up of 0 would leave 110 in place, and every further click would
    // add the mark-ups again.
    QuoteDesk d;
    auto w = fresh(Bracket, QStringLiteral("液压支架"), BracketDjh);
    QTRY_VERIFY(loaded(w.get()));
    type(w.get(), "Edit29", "0");
    click(w.get(), "BitBtn3");
    // Without the mark-up the material is back at 100, so one piece costs 303. With 5% and 10%
    // that is 348.45, with tax 383.295, for three pieces 1149.885, and with the 640 of purchased
    // parts and fees 1789.885.
    QCOMPARE(part(d.db, "clje").toDouble(), 100.0);
    QCOMPARE(part(d.db, "hjje").toDouble(), 1149.885);
    QCOMPARE(text(w.get(), "ehj"), QStringLiteral("1789.885"));
    // The same input a second time has to give the same figures.
    click(w.get(), "BitBtn15");
    QCOMPARE(part(d.db, "clje").toDouble(), 100.0);
    QCOMPARE(text(w.get(), "ehj"), QStringLiteral("1789.885"));
    // an emptied mark-up counts as none and shows 0
    type(w.get(), "Edit29", "10");
    type(w.get(), "Edit30", "");
    click(w.get(), "BitBtn4");
    QCOMPARE(text(w.get(), "Edit30"), QStringLiteral("0"));
    QCOMPARE(part(d.db, "jgje").toDouble(), 200.0);
    // Back to the loaded mark-ups, which has to bring back exactly the opening figures. The fee
    // esj was 0 before, so emptying it changes only what the field shows.
    type(w.get(), "Edit30", "-5");
    type(w.get(), "esj", "");
    click(w.get(), "BitBtn4");
    QCOMPARE(text(w.get(), "esj"), QStringLiteral("0"));
    QCOMPARE(part(d.db, "hjje").toDouble(), 1187.835);
    QCOMPARE(text(w.get(), "ehj"), QStringLiteral("1827.835"));
    QCOMPARE(grid(w.get(), "DBGrid1")->rowCount(), 3);
    QVERIFY(d.env.ui.shown.isEmpty());
}

void TestPartQuoteWindow::fieldThatIsNoNumberChangesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    // The second character is the letter O, not a zero.
    QTest::newRow("material mark-up") << "Edit29"
                                      << "1O"
                                      << "材料费浮动";
    // An empty tax rate is refused, although an empty mark-up or fee counts as 0 and an empty
    // management or profit rate falls back to a rate of its own.
    QTest::newRow("tax rate empty") << "esl"
                                    << ""
                                    << "税率";
    // A percent sign makes the text unreadable as well: the rate fields take the bare number.
    QTest::newRow("management fee rate") << "egll"
                                         << "5%"
                                         << "管理费率";
    QTest::newRow("profit rate") << "ell"
                                 << "abc"
                                 << "利润率";
    QTest::newRow("packaging") << "ebz"
                               << "五十"
                               << "包装费";
    QTest::newRow("purchased mark-up") << "Edit42"
                                       << "8.0.1"
                                       << "外购件费上浮";
}

void TestPartQuoteWindow::fieldThatIsNoNumberChangesNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    QuoteDesk d;
    auto w = fresh(Bracket, QStringLiteral("液压支架"), BracketDjh);
    QTRY_VERIFY(loaded(w.get()));
    type(w.get(), "Edit30", "0");   // would change the rows if the computation ran
    type(w.get(), qPrintable(field), typed);
    click(w.get(), "BitBtn15");
    // All fields have to be read before the first row is written. Had the computation run with the
    // 0 in Edit30, jgje would be 200 instead of 190 and s_jgfd would no longer be -5.
    QCOMPARE(d.env.ui.shown.size(), 1);
    QVERIFY2(d.env.ui.lastText().contains(caption), qPrintable(d.env.ui.lastText()));
    QCOMPARE(part(d.db, "jgje").toDouble(), 190.0);
    QCOMPARE(part(d.db, "hjje").toDouble(), 1187.835);
    QCOMPARE(Global->s_jgfd, QStringLiteral("-5"));
    QCOMPARE(text(w.get(), "ehj"), QStringLiteral("1827.835"));
    // The refused text stays in the field for the user to correct.
    QCOMPARE(text(w.get(), qPrintable(field)), typed);
}

void TestPartQuoteWindow::emptyProfitRate()
{
    QuoteDesk d;
    auto w = fresh(Bracket, QStringLiteral("液压支架"), BracketDjh);
    QTRY_VERIFY(loaded(w.get()));
    type(w.get(), "ell", "20");
    click(w.get(), "BitBtn15");
    // 20% of the 313 that one piece costs.
    QCOMPARE(part(d.db, "lljez").toDouble(), 62.6);
    QCOMPARE(Global->s_ll, QStringLiteral("20"));
    type(w.get(), "ell", "");
    type(w.get(), "egll", "");
    click(w.get(), "BitBtn15");
    // With both fields empty the computation uses 10 and 5, not the 20 of the run before: 10% of
    // 313 is 31.3 and 5% is 15.65. The settings take these rates, while the fields stay empty.
    QCOMPARE(part(d.db, "lljez").toDouble(), 31.3);
    QCOMPARE(part(d.db, "gljez").toDouble(), 15.65);
    QCOMPARE((QStringList{Global->s_ll, Global->s_gll}), (QStringList{"10", "5"}));
    QCOMPARE(texts(w.get(), {"ell", "egll"}), (QStringList{"", ""}));

    // the header cannot take an empty rate: the close says so and the window stays
    click(w.get(), "BitBtn2");
    QVERIFY(w->isVisible());
    QVERIFY2(d.env.ui.lastText().contains(QStringLiteral("利润率")), qPrintable(d.env.ui.lastText()));
    QCOMPARE(headers(d.db, Bracket), 2);
    // With both rates filled in again the same button closes the window, and the two headers
    // become one.
    type(w.get(), "egll", "5");
    type(w.get(), "ell", "10");
    click(w.get(), "BitBtn2");
    QVERIFY(!w->isVisible());
    QCOMPARE(headers(d.db, Bracket), 1);
}

namespace {
// What the close of the worked example stores, column by column.
void checkBracketHeader(QSqlDatabase db, const QDate &day)
{
    // A failing QCOMPARE returns from this helper only and not from the test that called it. The
    // failure is still recorded, but the caller runs on, so the helper belongs at the end of a
    // test.
    QCOMPARE(headers(db, Bracket), 1);
    const QVariantMap h = PartQuoteStore(db).header(Bracket);
    // the header keeps the document number its auxiliary materials are filed under
    QCOMPARE(h.value("djh").toString(), BracketDjh);
    QCOMPARE(h.value("swje").toDouble(), 0.0);
    QCOMPARE(h.value("zgs").toDouble(), 1.6);
    // The amounts are for all three pieces. 330 + 570 + 30 + 15 less the 6 in tflje is 939; glje
    // 46.95 and llje 93.9 are 5% and 10% of it. Together they make 1079.85, with 10% tax 1187.835,
    // and with 540 and the fees hjje 1827.835.
    const QStringList numbers{"hjje", "llbl",   "llje", "swll", "clje", "jgje", "rclje", "bmclje", "tflje",  "wgjje",
                              "wgll", "wgjhje", "glbl", "glje", "bzje", "ysje", "sjje",  "gzje",   "clfdll", "jgfdll"};
    QStringList got;
    // NumberText turns each value into the form the window shows, so one list comparison covers
    // all twenty columns and names the first that differs.
    for (const QString &c : numbers)
        got << NumberText(h.value(c).toDouble());
    QCOMPARE(got, (QStringList{"1827.835", "10",  "93.9", "10",    "330", "570", "30", "15", "6",  "500",
                               "8",        "540", "5",    "46.95", "50",  "30",  "0",  "20", "10", "-5"}));
    QCOMPARE((QStringList{h.value("cpmc").toString(), h.value("khmc").toString(), h.value("ddh").toString(),
                          h.value("bjdh").toString(), h.value("bzsm").toString(), h.value("yclfbz").toString(),
                          h.value("jgfbz").toString(), h.value("zt").toString()}),
             (QStringList{"液压支架", "华东机械厂", "DD-24-031", "BJD-031", "含包装运输", "厂外价格", "厂内价格", ""}));
    // The date is stored at midnight, since the field holds only a day.
    QCOMPARE(h.value("bjrq").toDateTime(), QDateTime(day, QTime(0, 0)));
    // Replacing Bracket's headers must not touch those of another product.
    QCOMPARE(headers(db, Frame), 1);
}
}

void TestPartQuoteWindow::closeStoresTheHeader()
{
    QuoteDesk d;
    // Both flags start at the value that fails, so a handler that never ran cannot pass for a
    // success.
    bool ran = false, history = true;
    d.env.ui.dialogs << [&](QDialog *dlg) {
        auto *w = qobject_cast<TFormscbjgl *>(dlg);
        // The checks sit in an inner lambda without a result because QVERIFY and QCOMPARE leave a
        // function by a plain `return;`, which the outer handler, returning an int, could not
        // compile. After a failed check the inner lambda ends early and `ran` stays false.
        [&] {
            QVERIFY(w);
            history = w->isHistoryView();
            QTRY_VERIFY(loaded(w));
            QVariantMap h;
            QString why;
            QVERIFY2(w->headerValues(&h, &why), qPrintable(why));
            QCOMPARE(h.value("hjje").toDouble(), 1827.835);
            QCOMPARE(w->fieldTexts().value("Memo1"), QStringLiteral("含包装运输"));
            QCOMPARE(w->fieldTexts().value("Edit11"), QStringLiteral("130"));
            // an unreadable date keeps the window open and the stored header as it was
            type(w, "Edit37", "2024-02-30");
            click(w, "BitBtn2");
            QVERIFY(w->isVisible());
            // 2024 is a leap year, but its February ends on the 29th, so the text has the right
            // pattern and still names no day. The message has to quote it.
            QVERIFY(d.env.ui.lastText().contains("2024-02-30"));
            QCOMPARE(headers(d.db, Bracket), 2);
            // headerValues applies the same check as the close and reports failure instead of
            // giving values with a wrong date.
            QVERIFY(!w->headerValues(&h, &why));
            // the date picker behind ">>>" puts a readable date back
            d.env.ui.dialogs << [](QDialog *picker) {
                // The day is chosen in the calendar and confirmed with OK, and the handler returns
                // the result the picker itself has set. This answer is queued while the handler of
                // the quotation window is still running.
                picker->findChild<QCalendarWidget *>(QStringLiteral("Calendar"))->setSelectedDate(QDate(2024, 5, 8));
                picker->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
                return picker->result();
            };
            child<QPushButton>(w, "BitBtn13")->click();
            QCOMPARE(text(w, "Edit37"), QStringLiteral("2024-05-08"));
            click(w, "BitBtn2");
            ran = !w->isVisible();
            }();
        return dlg->result();
    };
    TFormscbjgl::openFresh(nullptr, listRow(Bracket, QStringLiteral("液压支架"), BracketDjh), true);
    QVERIFY(ran);
    // openFresh must not open the window as a history view, in which the close stores nothing.
    QVERIFY(!history);
    checkBracketHeader(d.db, QDate(2024, 5, 8));
}

void TestPartQuoteWindow::loadStep_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("fees");     // Edit20 … Edit24, Edit32 … Edit36
    QTest::addColumn<QStringList>("totals");   // Edit25, Edit27, Edit28, Edit31
    // The costs in Edit19 are 1000. 5% management fee is 50, giving 1050; 10% profit on that is
    // 105, giving 1155; 13% tax is 150.15, giving 1305.15. The profit here includes the fee,
    // unlike in the computation of the rows.
    QTest::newRow("profit on all costs") << PartQuote::ProfitOnAll
                                         << QStringList{"5", "50", "1050", "10", "105", "0", "", "0", "0", "0"}
                                         << QStringList{"1155", "150.15", "1305.15", "1305.15"};
    // Both rates are taken on 360 here: 5% is 18 and 10% is 36. 1000 + 18 + 36 = 1054, and 13% tax
    // of 137.02 makes 1191.02. The five fields of the other panel stay empty or 0.
    QTest::newRow("profit on processing")
        << PartQuote::ProfitOnProcessing << QStringList{"", "0", "0", "", "", "5", "18", "360", "10", "36"}
        << QStringList{"1054", "137.02", "1191.02", "1191.02"};
}

void TestPartQuoteWindow::loadStep()
{
    QFETCH(QString, base);
    QFETCH(QStringList, fees);
    QFETCH(QStringList, totals);
    QuoteDesk d(base);
    auto w = fresh(Frame, QStringLiteral("焊接机架"), FrameDjh, base == PartQuote::ProfitOnAll);
    // Taken at once, before the timer can fire, so the map holds the result of the load step
    // alone.
    const QHash<QString, QString> f = w->fieldTexts();
    const auto of = [&f](const QStringList &names) {
        QStringList out;
        for (const QString &n : names)
            out << f.value(n, "<none>");
        return out;
    };
    QCOMPARE(of({"Edit6", "Edit7", "Edit8", "Edit9", "Edit39", "Edit40", "Edit41", "Edit10", "Edit11", "Edit12",
                 "Edit13", "Edit14", "Edit15", "Edit38", "Edit16", "Edit17", "Edit18", "Edit19", "Edit26"}),
             (QStringList{"6", "50", "400", "300", "200", "60", "40", "40", "120", "20", "10", "120", "0", "30", "900",
                          "60", "40", "1000", "13"}));
    QCOMPARE(of({"Edit20", "Edit21", "Edit22", "Edit23", "Edit24", "Edit32", "Edit33", "Edit34", "Edit35", "Edit36"}), fees);
    QCOMPARE(of({"Edit25", "Edit27", "Edit28", "Edit31"}), totals);
    // the header's empty numbers show as 0
    QCOMPARE(of({"esj", "egz", "Edit42", "Edit29"}), (QStringList{"0", "0", "0", "0"}));
    QTRY_VERIFY(loaded(w.get()));
    // the computation leaves the summary as loaded; the final price follows the total
    QCOMPARE(w->fieldTexts().value("Edit28"), totals[2]);
    // Edit28 is hidden, so its text is set directly. Edit31 has to follow the change without a
    // button being pressed.
    type(w.get(), "Edit28", "1400");
    QCOMPARE(text(w.get(), "Edit31"), QStringLiteral("1400"));
    // no base rows: nothing to price, the total is the fees and purchased parts
    QCOMPARE(text(w.get(), "ehj"), QStringLiteral("220"));
    // The stored part keeps its price: with no base rows to start from, the computation must not
    // clear or overwrite what is there.
    QCOMPARE(value(d.db, Frame, "JJ-01", PartQuote::PartFlag, "hjje").toDouble(), 555.5);
}

void TestPartQuoteWindow::productWithoutHeaderOrPurchasedParts()
{
    QuoteDesk d;
    // Plays the rate left by an earlier computation. If the window took its titles from here, they
    // would say 含税 for a quotation without tax.
    Global->s_sl = QStringLiteral("13");
    auto w = fresh(Cover, QStringLiteral("端盖"), QString());
    // the quotation's own rate (none), not what the last computation left
    QCOMPARE(title(w.get(), 13), QStringLiteral("不含税单价"));
    QCOMPARE(texts(w.get(), {"ebz", "eys", "esj", "egz", "egll", "ell", "esl", "Edit29", "Edit30", "Edit42", "Edit37"}),
             (QStringList{"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", ""}));
    QTRY_VERIFY(loaded(w.get()));
    QCOMPARE(grid(w.get(), "dbgrid2")->rowCount(), 0);
    QCOMPARE(grid(w.get(), "DBGrid1")->rowCount(), 0);
    // With no rows at all the sums have to show as 0 and not as empty fields.
    QCOMPARE(texts(w.get(), {"ewg", "Edit14", "ewgz", "ehj"}), (QStringList{"0", "0", "0", "0"}));
    // the rates of 0 went into the settings, and the titles follow the tax rate
    QCOMPARE((QStringList{Global->s_sl, Global->s_gll, Global->s_ll}), (QStringList{"0", "0", "0"}));
    QCOMPARE(title(w.get(), 13), QStringLiteral("不含税单价"));
    QCOMPARE(title(w.get(), 14), QStringLiteral("不含税总价"));
    // an empty date is stored as today's
    click(w.get(), "BitBtn2");
    QVERIFY(!w->isVisible());
    // The product had no header, so here the close adds one instead of replacing it.
    QCOMPARE(headers(d.db, Cover), 1);
    const QVariantMap h = PartQuoteStore(d.db).header(Cover);
    QCOMPARE(h.value("bjrq").toDateTime(), QDateTime(Now.date(), QTime(0, 0)));
    QCOMPARE(h.value("hjje").toDouble(), 0.0);
    QCOMPARE(h.value("zgs").toDouble(), 0.0);
    QVERIFY(d.env.ui.shown.isEmpty());
}

void TestPartQuoteWindow::historyView()
{
    QuoteDesk d;
    // Neither the saved 1900.5 nor a computation from the base rows would lead to 1000, so the
    // total below shows which rows it was taken from.
    QVERIFY(TestEnv::exec(d.db, "UPDATE g_cpbjmxb SET hjje = 1000 WHERE cpbh = ? AND ljbz = ?",
                          {Bracket, PartQuote::PartFlag}));
    // The null in ysje has to show as 0, and the time of day in bjrq has to stay in the date
    // field, unlike the bare day of a fresh quotation.
    const QVariantMap saved{{"khmc", QStringLiteral("华东机械厂")},
                            {"cpbh", Bracket},
                            {"cpmc", QStringLiteral("液压支架")},
                            {"ddh", "DD-2024-031"},
                            {"bjdh", "BJD-031"},
                            {"djh", QString()},
                            {"bzje", 55.0},
                            {"ysje", QVariant()},
                            {"sjje", 12.5},
                            {"gzje", 0.0},
                            {"glbl", 6.0},
                            {"llbl", 12.0},
                            {"swll", 13.0},
                            {"clfdll", 3.0},
                            {"jgfdll", 0.0},
                            {"wgjje", 500.0},
                            {"wgll", 8.0},
                            {"wgjhje", 540.0},
                            {"hjje", 1900.5},
                            {"bzsm", QStringLiteral("历史报价")},
                            {"bjrq", QDateTime(QDate(2024, 4, 1), QTime(9, 30))},
                            {"yclfbz", PartQuote::InsidePrice},
                            {"jgfbz", PartQuote::OutsidePrice}};
    bool ran = false, history = false;
    d.env.ui.dialogs << [&](QDialog *dlg) {
        [&] {
            auto *w = qobject_cast<TFormscbjgl *>(dlg);
            QVERIFY(w);
            history = w->isHistoryView();
            // Before the timer fires the total is the saved 1900.5; afterwards it is worked out
            // from the rows.
            QCOMPARE(texts(dlg, {"Edit1", "Edit2", "ebz", "eys", "esj", "egll", "ell", "esl", "Edit29", "ehj", "Edit37"}),
                     (QStringList{"华东机械厂", Bracket, "55", "0", "12.5", "6", "12", "13", "3", "1900.5",
                                  "2024-04-01 9:30:00"}));
            QTRY_VERIFY(loaded(dlg));
            QVERIFY(child<QLabel>(dlg, "lts2")->isVisible());
            QVERIFY(!child<QLabel>(dlg, "lts")->isVisible());
            QCOMPARE(child<QLabel>(dlg, "lts2")->text(), QStringLiteral("材料费:厂内价格;加工费:厂外价格"));
            // the total its saved rows, fees and purchased parts make, as its prints show it:
            // 1000 + 55 + 12.5 + 540 (saved before its purchased lines were kept)
            QCOMPARE(text(dlg, "ehj"), QStringLiteral("1607.5"));
            // Both buttons compute in a fresh quotation and have to leave everything alone here:
            // the row keeps its 1000, and s_gll stays at 5 although the field shows 6.
            click(dlg, "BitBtn3");
            click(dlg, "BitBtn15");
            QCOMPARE(text(dlg, "ehj"), QStringLiteral("1607.5"));
            QCOMPARE(part(d.db, "hjje").toDouble(), 1000.0);
            QCOMPARE(Global->s_gll, QStringLiteral("5"));
            click(dlg, "BitBtn2");
            ran = !dlg->isVisible();
            }();
        return dlg->result();
    };
    TFormscbjgl::openHistory(nullptr, saved);
    QVERIFY(ran);
    QVERIFY(history);
    // Still two headers, so closing the history view stored nothing.
    QCOMPARE(headers(d.db, Bracket), 2);
    QVERIFY(d.env.ui.shown.isEmpty());
}

void TestPartQuoteWindow::purchasedPartsAndAuxiliaryMaterials()
{
    QuoteDesk d;
    auto w = fresh(Bracket, QStringLiteral("液压支架"), BracketDjh);
    QTRY_VERIFY(loaded(w.get()));
    QString product;
    // The handler adds a part while the dialog is open, as if the user had entered it there. The
    // window has to read the parts again once the dialog has closed: 500 + 2 × 30 = 560.
    d.env.ui.dialogs << [&](QDialog *dlg) {
        product = qobject_cast<TFormwgjcx *>(dlg) ? text(dlg, "Edit2") : QString();
        purchased(d.db, Bracket, "WG-103", QStringLiteral("压力表"), 2, 30);
        return int(QDialog::Rejected);
    };
    click(w.get(), "BitBtn10");
    QCOMPARE(product, Bracket);
    QCOMPARE(grid(w.get(), "dbgrid2")->rowCount(), 3);
    QCOMPARE(text(w.get(), "ewg"), QStringLiteral("560"));
    // the mark-up and the total wait for the next computation
    QCOMPARE(texts(w.get(), {"ewgz", "ehj"}), (QStringList{"540", "1827.835"}));
    click(w.get(), "BitBtn3");
    // 560 plus 8% is 604.8, and 1187.835 + 604.8 + 100 of fees is 1892.635.
    QCOMPARE(texts(w.get(), {"ewgz", "ehj"}), (QStringList{"604.8", "1892.635"}));

    QString document;
    d.env.ui.dialogs << [&](QDialog *dlg) {
        document = qobject_cast<TFormplgl *>(dlg) ? text(dlg, "edjh") : QString();
        // Written under the document number that the dialog was opened with, so Edit38 can only
        // show 45.5 if the window sums up the materials of the same document.
        insert(d.db, QStringLiteral("g_plmxb"), {{"djh", BracketDjh}, {"wlmc", QStringLiteral("液压油")}, {"je", 45.5}});
        return int(QDialog::Rejected);
    };
    child<QPushButton>(w.get(), "BitBtn14")->click();
    QCOMPARE(document, BracketDjh);
    QCOMPARE(text(w.get(), "Edit38"), QStringLiteral("45.5"));
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

void TestPartQuoteWindow::hiddenHeaderWrite()
{
    QuoteDesk d;
    // A header with an empty document number. A write that went by an empty number would hit this
    // row, so the first click below has to be refused.
    insert(d.db, QStringLiteral("g_cpbjhzb"), {{"djh", QString()}, {"cpbh", Cover}, {"cpmc", QStringLiteral("端盖")}});
    auto w = fresh(Bracket, QStringLiteral("液压支架"), QString());
    QTRY_VERIFY(loaded(w.get()));
    auto *write = child<QPushButton>(w.get(), "BitBtn5");
    write->click();
    QCOMPARE(d.env.ui.shown.size(), 1);
    // Bracket's two headers, the one of Frame and the row inserted above: the refused write
    // neither added nor removed any.
    QCOMPARE(TestEnv::scalar(d.db, "SELECT COUNT(*) FROM g_cpbjhzb").toInt(), 4);

    type(w.get(), "edjh", BracketDjh);
    type(w.get(), "Edit37", "");
    type(w.get(), "Edit28", "1500.25");
    write->click();
    QCOMPARE(d.env.ui.shown.size(), 1);
    QCOMPARE(TestEnv::scalar(d.db, "SELECT COUNT(*) FROM g_cpbjhzb").toInt(), 4);
    // This write goes by document number, not by product as the close does. Both hjje and dwje
    // take the final price typed into Edit28, not the computed total in ehj.
    const QSqlRecord r =
        TestEnv::record(d.db, "SELECT hjje, dwje, tjbz, clfd, jgfd, zgs, bjrq FROM g_cpbjhzb WHERE djh = ?", {BracketDjh});
    QCOMPARE(r.value("hjje").toDouble(), 1500.25);
    QCOMPARE(r.value("dwje").toDouble(), 1500.25);
    QCOMPARE(r.value("tjbz").toString(), QStringLiteral("软件统计"));
    QCOMPARE(r.value("clfd").toDouble(), 10.0);
    QCOMPARE(r.value("jgfd").toDouble(), -5.0);
    // The loaded value of Edit11, where the close stores the computed 1.6 in the same column.
    QCOMPARE(r.value("zgs").toDouble(), 130.0);
    QCOMPARE(text(w.get(), "Edit37"), QStringLiteral("2024-05-06"));
    QCOMPARE(headers(d.db, Bracket), 2);   // the other document's header stays
}

void TestPartQuoteWindow::wheelAndExport()
{
    QuoteDesk d;
    auto w = fresh(Bracket, QStringLiteral("液压支架"), BracketDjh);
    QTRY_VERIFY(loaded(w.get()));
    TListGrid *g = grid(w.get(), "DBGrid1");
    // A widget can only get the keyboard focus in the active window, and the wheel moves the row
    // only while the grid has it.
    QApplication::setActiveWindow(w.get());
    g->setFocus();
    QTRY_VERIFY(g->hasFocus());
    QCOMPARE(g->currentRowIndex(), 0);
    // the wheel turned anywhere moves the grid's row while the grid has the focus
    auto wheel = [&](QWidget *target, int delta) {
        // An angle delta of 120 is one notch of a usual wheel. Negative values turn it towards the
        // user, which moves one row down.
        QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so the current row can be checked right
        // after.
        QApplication::sendEvent(target, &e);
    };
    wheel(child<QWidget>(w.get(), "ebz"), -120);
    QCOMPARE(g->currentRowIndex(), 1);
    wheel(g->viewport(), -120);
    QCOMPARE(g->currentRowIndex(), 2);
    wheel(g->viewport(), 120);
    QCOMPARE(g->currentRowIndex(), 1);

    const QString path = d.env.path(QStringLiteral("报价明细.xls"));
    // Answers the file dialog that the export button opens.
    d.env.ui.fileNames << path;
    click(w.get(), "BitBtn9");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    XlsBiff2Sheet sheet;
    QVERIFY(sheet.parse(f.readAll()));
    // The title row and the grid's three rows.
    QCOMPARE(sheet.rowCount(), 4);
    // the row-number column keeps the first sheet column empty
    QCOMPARE(sheet.cellText(0, 0), QString());
    QCOMPARE(sheet.cellText(0, 1), QStringLiteral("零件图号"));
    QCOMPARE(sheet.cellText(1, 1), QStringLiteral("ZJ-01"));
    // The grid's column 14, the total price, moved one to the right by the empty first column.
    QCOMPARE(sheet.cellText(1, 15), QStringLiteral("1187.835"));
}

// The bottom row reaches the prints, the designer, the saved copy and the summaries.
void TestPartQuoteWindow::printSaveAndSummaryButtons()
{
    QuoteDesk d;
    // QFile::copy does not create folders, so the report folder has to exist before the template
    // is copied into it.
    QDir().mkpath(d.env.path(QStringLiteral("report")));
    QVERIFY(QFile::copy(QStringLiteral(QM_RESOURCES_DIR "/report/sdg_2.rmf"),
                        d.env.path(QStringLiteral("report/sdg_2.rmf"))));
    auto w = fresh(Bracket, QStringLiteral("液压支架"), BracketDjh);
    QTRY_VERIFY(loaded(w.get()));
    // An emptied mark-up counts as 0 for the print too, and the field shows that 0 afterwards.
    type(w.get(), "Edit42", QString());

    int previews = 0;
    d.env.ui.dialogs << [&previews](QDialog *dlg) {
        previews += qobject_cast<TReportPreview *>(dlg) ? 1 : 0;
        return int(QDialog::Rejected);
    };
    w->findChild<QAction *>(QStringLiteral("N2"))->trigger();
    QCOMPARE(previews, 1);
    // In descending ixh order the first row is the last line of the print, which has to be the
    // grand total.
    QCOMPARE(TestEnv::scalar(d.env.local(), "SELECT ljbh FROM g_mxb ORDER BY ixh DESC").toString(),
             QStringLiteral("报价总计(元)"));
    QCOMPARE(text(w.get(), "Edit42"), QStringLiteral("0"));

    // "保存报价单以备查用": one saved copy of the header and the three detail rows
    click(w.get(), "BitBtn1");
    QCOMPARE(d.env.ui.texts().last(), QStringLiteral("保存成功！"));
    QCOMPARE(TestEnv::scalar(d.db, "SELECT COUNT(*) FROM g_cpbjhzbbak WHERE cpbh = ?", {Bracket}).toInt(), 1);
    // The three rows of DBGrid1, the total row among them.
    QCOMPARE(TestEnv::scalar(d.db, "SELECT COUNT(*) FROM g_cpbjmxbbakz WHERE cpbh = ?", {Bracket}).toInt(), 3);

    // the product has no part processes to summarise
    click(w.get(), "BitBtn7");
    QCOMPARE(d.env.ui.texts().last(), QStringLiteral("没有汇总到您需要的记录！"));
    QVERIFY2(d.env.ui.unexpected.isEmpty(), qPrintable(d.env.ui.unexpected.join('\n')));
}

// The window writes numbers in the general form: the grid, the purchased-part sum and the
// fee fields; the header stores what the fields show.
void TestPartQuoteWindow::numbersInGeneralForm()
{
    QuoteDesk d;
    detail(d.db,
           {{"cpbh", Cover}, {"ljbh", PartQuote::TotalRow}, {"sl", 2.0}, {"hjje", 82.8 + 41.4}, {"ljbz", PartQuote::PartFlag}},
           false);
    purchased(d.db, Cover, "WG-401", QStringLiteral("垫圈"), 1, 0.1);
    purchased(d.db, Cover, "WG-402", QStringLiteral("弹簧垫圈"), 1, 0.2);
    // The fees cover the edges of the number format: a sum with a binary rounding error, a large
    // and a tiny value that must not turn into exponent notation, and a negative zero that must
    // show as "0" without a sign.
    insert(d.db, QStringLiteral("g_cpbjhzb"),
           header(d.db, QStringLiteral("BJ2024-033"), Cover, QStringLiteral("端盖"),
                  {{"bzje", 82.8 + 41.4},
                   {"ysje", 1e15},
                   {"sjje", 0.0000001},
                   {"gzje", -0.0},
                   {"glbl", 5.0},
                   {"llbl", 10.0},
                   {"swll", 0.0}}));
    auto w = fresh(Cover, QStringLiteral("端盖"), QStringLiteral("BJ2024-033"));
    QTRY_VERIFY(loaded(w.get()));
    QCOMPARE(grid(w.get(), "DBGrid1")->model()->index(0, 14).data().toString(), QStringLiteral("124.2"));
    QCOMPARE(texts(w.get(), {"ewg", "ebz", "eys", "esj", "egz"}),
             (QStringList{"0.3", "124.2", "1000000000000000", "0.0000001", "0"}));
    // Closing the window directly stores the header just as the button BitBtn2 does.
    w->close();
    // exactly the shown values, not 124.19999999999999 and 0.30000000000000004
    QVERIFY(TestEnv::scalar(d.db, "SELECT bzje FROM g_cpbjhzb WHERE cpbh = ?", {Cover}).toDouble() == 124.2);
    // Compared with == on purpose: QCOMPARE treats doubles as equal when they are nearly so and
    // would accept 0.30000000000000004 as well.
    QVERIFY(TestEnv::scalar(d.db, "SELECT wgjje FROM g_cpbjhzb WHERE cpbh = ?", {Cover}).toDouble() == 0.3);
    QVERIFY2(d.env.ui.shown.isEmpty(), qPrintable(d.env.ui.texts().join('\n')));
}

QTEST_MAIN(TestPartQuoteWindow)
#include "test_db_partquotewindow.moc"
