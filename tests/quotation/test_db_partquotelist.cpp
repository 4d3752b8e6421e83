// The part-level quotation list "产品报价管理" that runs the roll-up.
#include "tests/core/quotation/rollupdesk.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/tglobal.h"
#include "program/tformmain.h"
#include "quotation/tformbjhzb.h"
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace TwoPartProduct;

class TestDbPartQuoteList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void listWindow();
    void hiddenEntriesOpenTheList();
};

// The list window: search, choices from and into the settings, the roll-up opening the
// quotation window with the chosen row, a rate that is no number changing nothing.
void TestDbPartQuoteList::listWindow()
{
    RollUpDesk d;
    // Adds a second quotation, for Housing, beside the desk's Bracket, so that searches have
    // something to leave out.
    QVERIFY(TestEnv::exec(d.db,
                          "INSERT INTO g_cpbjhzb (djh, cpbh, cpmc, khmc, ddh, hjje) "
                          "VALUES ('BJ0070000001', ?, '电机壳体', '南方模具', 'DD-2406', 980.5)",
                          {Housing}));
    Global->strljzlbz = PartQuote::PrintTotalWeight;
    Global->strcljgbz = PartQuote::InsidePrice;
    Global->strjgjgbz = PartQuote::OutsidePrice;
    Global->strllbz = PartQuote::ProfitOnProcessing;
    // Both rates start empty, and after the roll-up they read 10 and 5. A rate that already holds
    // text is kept, which the later runs with 1O and 12 rely on.
    Global->s_ll.clear();
    Global->s_gll.clear();
    struct Call {
        QVariantMap row;
        bool onAll;
        int detailRows;
    };
    QList<Call> calls;
    // The opener stands in for the quotation window and counts the detail rows while it is being
    // called, so the count shows whether the roll-up had already written them.
    TFormbjhzb::setQuotationOpener([&](QWidget *, const QVariantMap &row, bool onAll) {
        calls << Call{row, onAll, d.count("SELECT COUNT(*) FROM g_cpbjmxb WHERE cpbh = ?", {row.value("cpbh")})};
    });
    int histories = 0;
    TFormbjhzb::setHistoryOpener([&](QWidget *) { ++histories; });

    TFormbjhzb w;
    w.show();
    for (const char *name : {"rb1", "rb4", "rb5", "rb8"})
        QVERIFY2(child<QRadioButton>(&w, name)->isChecked(), name);
    auto *list = child<TListGrid>(&w, "dbgrid1");
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->value(0, "cpbh").toString(), Bracket);
    QCOMPARE(list->value(1, "hjje").toDouble(), 980.5);
    // Sets all three fields on each call, so no condition carries over from the search before.
    const auto search = [&](const QString &codeOrName, const QString &customer, const QString &order) {
        child<QLineEdit>(&w, "Edit1")->setText(codeOrName);
        child<QLineEdit>(&w, "Edit2")->setText(customer);
        child<QLineEdit>(&w, "Edit3")->setText(order);
        child<QPushButton>(&w, "BitBtn1")->click();
        QStringList codes;
        for (int r = 0; r < list->rowCount(); ++r)
            codes << list->value(r, "cpbh").toString();
        return codes;
    };
    QCOMPARE(search("电机", "", ""), QStringList{Housing});
    QCOMPARE(search("0073", "华东", ""), QStringList{Bracket});
    // The order number has to match in full: DD-240 begins both DD-2405 and DD-2406 yet finds
    // neither. The name, code and customer searches above succeed with fragments.
    QCOMPARE(search("", "", "DD-240"), QStringList{});
    // an empty list: the roll-up does nothing and says nothing
    d.env.ui.shown.clear();
    child<QPushButton>(&w, "BitBtn2")->click();
    QVERIFY(d.env.ui.shown.isEmpty() && calls.isEmpty());

    QCOMPARE(search("", "", "DD-2405"), QStringList{Bracket});
    child<QRadioButton>(&w, "rb3")->setChecked(true);
    child<QRadioButton>(&w, "rb6")->setChecked(true);
    child<QRadioButton>(&w, "rb7")->setChecked(true);
    // while it runs, the window neither closes nor starts a second roll-up
    bool closed = true;
    // The zero timer fires once events are processed during the roll-up, which click() below
    // starts and waits for. As closed begins as true, the test also fails if the timer never ran
    // in that time. One recorded call shows that the nested click started nothing.
    QTimer::singleShot(0, &w, [&] {
        closed = w.close();
        child<QPushButton>(&w, "BitBtn2")->click();
    });
    child<QPushButton>(&w, "BitBtn2")->click();
    QVERIFY(!closed && w.isVisible());
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].row.value("cpbh").toString(), Bracket);
    QCOMPARE(calls[0].row.value("khmc").toString(), QString("华东机械厂"));
    QCOMPARE(calls[0].row.value("ddh").toString(), QString("DD-2405"));
    QCOMPARE(calls[0].row.value("bjdh").toString(), QString("BJ-17"));
    QVERIFY(calls[0].row.contains("djh") && calls[0].row.contains("bjrq") && calls[0].row.contains("cpmc"));
    QVERIFY(calls[0].onAll);
    QCOMPARE(calls[0].detailRows, 6);   // written before the window opens
    // The choices reach Global through the roll-up. No line here touches rb1, yet the weight
    // setting has moved from PrintTotalWeight to PrintUnitWeight.
    QCOMPARE(Global->strljzlbz, PartQuote::PrintUnitWeight);
    QCOMPARE(Global->strcljgbz, PartQuote::OutsidePrice);
    QCOMPARE(Global->strjgjgbz, PartQuote::InsidePrice);
    QCOMPARE(Global->strllbz, PartQuote::ProfitOnAll);
    QCOMPARE(Global->s_ll, QString("10"));
    QCOMPARE(Global->s_gll, QString("5"));
    QCOMPARE(rows(d.db, "SELECT clje, jgje, hjje FROM g_cpbjmxb WHERE cpbh = ? AND ljbh = 'LJ-07' AND ljbz = '是'",
                  {Bracket}),
             QStringList{"27.82|50.4|227.28"});

    // a profit rate that is no number: our message, rows and settings as they were
    Global->s_ll = QStringLiteral("1O");
    // The rate ends in the letter O, not a zero. Switching to rb8 as well shows that a refused run
    // does not store the new choice: strllbz stays ProfitOnAll and the six rows remain.
    child<QRadioButton>(&w, "rb8")->setChecked(true);
    child<QPushButton>(&w, "BitBtn2")->click();
    QVERIFY2(d.env.ui.lastText().contains("1O"), qPrintable(d.env.ui.lastText()));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(Global->strllbz, PartQuote::ProfitOnAll);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxb WHERE cpbh = ?", {Bracket}), 6);

    // a double click on a row is "生成报价单"
    Global->s_ll = QStringLiteral("12");
    const QModelIndex cell = list->model()->index(0, 1);
    const QPoint at = list->visualRect(cell).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(calls.size(), 2);
    // rb8 is still checked from the refused run, so the double click now rolls up with profit on
    // processing only.
    QVERIFY(!calls[1].onAll);
    QCOMPARE(rows(d.db, "SELECT lljez FROM g_cpbjmxb WHERE cpbh = ? AND ljbh = 'LJ-07' AND ljbz = '是'", {Bracket}),
             QStringList{"8.52"});   // 12% of the processing base 57.6 + 8.5 + 6.25 - 1.35 = 71

    child<QPushButton>(&w, "BitBtn3")->click();
    QCOMPARE(histories, 1);
    // The openers are static and hold references to this function's locals, so they are reset
    // before those locals go out of scope.
    TFormbjhzb::setQuotationOpener({});
    TFormbjhzb::setHistoryOpener({});
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

// The menu item and the tool button stay hidden, and each opens the list.
void TestDbPartQuoteList::hiddenEntriesOpenTheList()
{
    // Declared before the main window, so the desk is destroyed after it.
    RollUpDesk d;
    TFormmain m;
    m.show();
    // Stopped straight away so that it cannot fire in the middle of the test.
    m.loginTimer()->stop();
    QVERIFY(!m.menuItem("N15")->isVisible());
    // A hidden item cannot be clicked with the mouse, so the action is triggered in code; the
    // hidden button below is handled the same way with click().
    m.menuItem("N15")->trigger();
    QVERIFY(TFormmain::instance<TFormbjhzb>());
    QCOMPARE(TFormmain::instance<TFormbjhzb>()->windowTitle(), QString("产品报价管理"));
    m.CloseAllChildren();
    // The window goes away only after events are processed, hence the polling. It must be gone
    // before the button is tried, or the old instance would satisfy the next check.
    QTRY_VERIFY(!TFormmain::instance<TFormbjhzb>());
    auto *button = child<QPushButton>(&m, "spSkinButton11");
    // isVisibleTo() asks whether the button itself is hidden within the main window, whatever the
    // state of that window on screen.
    QVERIFY(!button->isVisibleTo(&m));
    button->click();
    QVERIFY(TFormmain::instance<TFormbjhzb>());
    m.CloseAllChildren();
    QTRY_VERIFY(m.mdiArea()->subWindowList().isEmpty());
}

QTEST_MAIN(TestDbPartQuoteList)
#include "test_db_partquotelist.moc"
