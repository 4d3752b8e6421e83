/*
 * Drives the saving of quotations and the hours, material and history windows through their real
 * widgets, against a test database. Each test builds its own Desk with rows() as the seeding
 * callback, then compares what the widgets show, what the tables hold and which messages were
 * recorded. Answers, file names and dialog handlers are queued on d.env.ui before the click or
 * call that uses them. The two price settings live in the shared Global object, so rows() sets
 * them anew for each test.
 */
#include "app/helpers/tlistgrid.h"
#include "core/quotation/partquotehistory.h"
#include "core/data/tglobal.h"
#include "partquotefixture.h"
#include "quotation/partquotehistoryui.h"
#include "quotation/tformhjgscx.h"
#include "quotation/tformlsbjcx.h"
#include "quotation/tformzztj.h"
#include "desk.h"
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace PartQuoteFixture;

namespace {
void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
QString text(QWidget *w, const char *name) { return child<QLabel>(w, name)->text(); }

// the working and part rows, both prices the outside ones
void rows(QSqlDatabase db)
{
    workingRows(db);
    partRows(db);
    Global->strcljgbz = PartQuote::OutsidePrice;
    Global->strjgjgbz = PartQuote::OutsidePrice;
}

QList<double> column(TListGrid *g, const QString &field)
{
    // Reads the values in the order the grid shows them, so comparing the list checks the sorting
    // as well as the numbers.
    QList<double> out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->value(r, field).toDouble();
    return out;
}

// Clicks a column title as the operator would.
void clickTitle(TListGrid *g, int column)
{
    // The header's viewport receives the mouse events, and sectionViewportPosition() allows for
    // scrolling. Five pixels in from the left edge lands inside the title instead of on its
    // border.
    QHeaderView *h = g->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
}

// Every field of a window has a label naming it.
void everyFieldNamed(QWidget *w)
{
    // A line edit passes only if some label has it as its buddy; otherwise the check fails with
    // the edit's object name. Grids need an accessible name instead.
    QSet<QWidget *> buddies;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->buddy())
            buddies.insert(l->buddy());
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        QVERIFY2(buddies.contains(e), qPrintable(e->objectName()));
    for (TListGrid *g : w->findChildren<TListGrid *>())
        QVERIFY(!g->accessibleName().isEmpty());
    // Inside a QDialog a push button is autoDefault unless told otherwise, and Enter in a line
    // edit would then press it. Each button must therefore have both properties off.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        QVERIFY2(!b->autoDefault() && !b->isDefault(), qPrintable(b->objectName()));
}
}

class TestPartQuoteHistoryWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void saveChecksThenSaves();
    void hoursWindow();
    void materialWindow();
    void historyWindow();
};

void TestPartQuoteHistoryWindows::saveChecksThenSaves()
{
    Desk d(Now, rows);
    // A customer name made only of blanks counts as missing, and this check is reported before
    // anything is written, as the count of 0 below confirms.
    QVERIFY(!PartQuoteHistoryUi::saveFrom(nullptr, "  ", P, headerP()));
    QCOMPARE(d.env.ui.lastText(), PartQuoteText::NoCustomer);
    QVERIFY(!PartQuoteHistoryUi::saveFrom(nullptr, "华东机械厂", "", headerP()));
    QCOMPARE(d.env.ui.lastText(), PartQuoteText::NoProduct);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjhzbbak"), 0);

    // an empty quotation date is saved as today
    QVariantMap h = headerP();
    // The key stays in the map but holds a null QDateTime, so this covers a date that is present
    // and empty, not one left out.
    h["bjrq"] = QVariant(QMetaType(QMetaType::QDateTime));
    QVERIFY(PartQuoteHistoryUi::saveFrom(nullptr, "华东机械厂", P, h));
    QCOMPARE(d.env.ui.lastText(), PartQuoteText::Saved);
    PartQuoteHistory history(d.db);
    // The query needs no condition because the two refused calls wrote nothing, which leaves
    // exactly one saved header.
    const int iid = TestEnv::scalar(d.db, "SELECT iid FROM g_cpbjhzbbak").toInt();
    QCOMPARE(history.savedHeader(iid).value("bjrq").toDateTime(), QDateTime(Now.date(), QTime(0, 0)));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxbbakz"), 4);

    // a failed save says why in our words and leaves the saved copy as it was
    h["khmc"] = QString(101, QChar(0x6c5f));
    // The customer argument is valid, so the earlier blank check passes and the refusal comes from
    // the 101-character khmc inside the header map. The same iid must still give the old name
    // afterwards.
    QVERIFY(!PartQuoteHistoryUi::saveFrom(nullptr, "华东机械厂", P, h));
    QVERIFY(d.env.ui.lastText().startsWith("保存报价单失败"));
    QVERIFY(d.env.ui.lastText().contains("客户名称"));
    QCOMPARE(history.savedHeader(iid).value("khmc").toString(), QString("华东机械厂"));
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

void TestPartQuoteHistoryWindows::hoursWindow()
{
    Desk d(Now, rows);
    const QString file = d.env.path("hours.xls");
    d.env.ui.fileNames << file;
    bool seen = false;
    // QCOMPARE and QVERIFY leave the enclosing function with a bare return, so the checks sit in a
    // lambda without a result, and the queued handler that must return an int calls it. A failed
    // check leaves only this lambda, so seen turns true only when it ran to its end.
    auto check = [&](QDialog *w) {
        w->show();
        QCOMPARE(w->windowTitle(), QString("合计工时和加工费汇总"));
        everyFieldNamed(w);
        QCOMPARE(text(w, "lts"), QString("厂外价格"));
        TListGrid *g = child<TListGrid>(w, "dbgrid3");
        QCOMPARE(g->columnCaption(0), QString("工序名称"));
        QCOMPARE(g->columnCaption(1), QString("合计工时(小时)厂外"));
        QCOMPARE(g->columnCaption(2), QString("加工费合计厂外"));
        // The four amounts add up to the total in the last panel: 120 + 50 + 18 + 25 = 213.
        QCOMPARE(column(g, "hjje"), (QList<double>{120, 50, 18, 25}));
        QCOMPARE((QStringList{text(w, "sb1Panel1"), text(w, "sb1Panel2"), text(w, "sb1Panel3"), text(w, "sb1Panel4")}),
                 (QStringList{"合计工时", "11.51", "总加工金额", "213"}));
        // sorted by a title click, in the database
        clickTitle(g, 2);
        QList<double> sorted = column(g, "hjje");
        // Either direction is accepted, but the order must be numeric. Sorted as text, the amounts
        // would run 120, 18, 25, 50, which matches neither list.
        QVERIFY(sorted == (QList<double>{18, 25, 50, 120}) || sorted == (QList<double>{120, 50, 25, 18}));
        click(w, "BitBtn1");
        QVERIFY(QFile::exists(file));
        QCOMPARE(d.env.ui.lastText(), QString("数据导出完毕！"));
        click(w, "BitBtn2");
        QVERIFY(!w->isVisible());
        seen = true;
    };
    d.env.ui.dialogs << [&](QDialog *w) {
        check(w);
        return int(QDialog::Rejected);
    };
    TFormhjgscx::showFor(nullptr, P);
    // Without this flag the test could pass although no dialog was opened and no check ran.
    QVERIFY(seen);

    // nothing to sum: said, and no window
    TFormhjgscx::showFor(nullptr, "CP-2024-099");
    QCOMPARE(d.env.ui.lastText(), PartQuoteText::NothingSummed);
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

void TestPartQuoteHistoryWindows::materialWindow()
{
    Desk d(Now, rows);
    // the material basis alone decides, whatever the processing basis says
    Global->strcljgbz = PartQuote::InsidePrice;
    bool seen = false;
    auto check = [&](QDialog *w) {
        QCOMPARE(w->windowTitle(), QString("相同材料汇总"));
        everyFieldNamed(w);
        QCOMPARE(text(w, "lts"), QString("厂内价格"));
        TListGrid *g = child<TListGrid>(w, "dbgrid3");
        QCOMPARE(g->columnCaption(4), QString("单价(厂内)"));
        QCOMPARE(g->columnCaption(5), QString("金额(厂内)"));
        QCOMPARE(g->rowCount(), 3);
        // A material without a name or price still gets its own line, with empty text and a price
        // of 0, so the grid has three rows.
        QCOMPARE(g->value(0, "clbh").toString(), QString("CL-9999"));
        QCOMPARE(g->value(0, "clmc").toString(), QString(""));
        QCOMPARE(g->value(0, "dj").toDouble(), 0.0);
        QCOMPARE(g->value(2, "dj").toDouble(), 6.2);
        QCOMPARE((QStringList{text(w, "sb1Panel1"), text(w, "sb1Panel2"), text(w, "sb1Panel3"), text(w, "sb1Panel4")}),
                 (QStringList{"合计总重", "8.25", "合计金额", "34.825"}));
        seen = true;
    };
    d.env.ui.dialogs << [&](QDialog *w) {
        check(w);
        return int(QDialog::Rejected);
    };
    TFormzztj::showFor(nullptr, P);
    QVERIFY(seen);
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

void TestPartQuoteHistoryWindows::historyWindow()
{
    Desk d(Now, rows);
    PartQuoteHistory history(d.db);
    QVERIFY(history.save(P, headerP()));
    QVERIFY(history.save(Q, headerQ()));
    QVERIFY(history.save("A1-0007", header("A1-0007", "法兰盘", "苏州精密", "DD-2024-019", "BJ-0040", {2024, 6, 1})));
    // P's working rows were rebuilt since; Q's are what they are
    QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_cpbjmxb WHERE cpbh = ? AND ljbh <> ?", {P, PartQuote::TotalRow}));
    // Q's two working rows now sum to 2, which differs from its saved copy. The sum is read again
    // after P is reopened, to show that restoring one product leaves the other alone.
    QVERIFY(TestEnv::exec(d.db, "UPDATE g_cpbjmxb SET hjje = 1 WHERE cpbh = ?", {Q}));

    TFormlsbjcx w;
    QList<QVariantMap> opened;
    int rowsOfP = 0;
    // The row count is taken inside the callback, so it shows what the table held at the moment of
    // opening. P's part rows were deleted above, so a count of 4 means they were restored first.
    w.setQuotationOpener([&](QWidget *, const QVariantMap &row) {
        opened << row;
        rowsOfP = d.count("SELECT COUNT(*) FROM g_cpbjmxb WHERE cpbh = ?", {row.value("cpbh")});
    });
    // Showing the window must clear this text; left in place, it would filter the first list.
    child<QLineEdit>(&w, "Edit3")->setText("left from before");
    w.show();
    QCOMPARE(w.windowTitle(), QString("历史报价查询"));
    everyFieldNamed(&w);
    TListGrid *g = child<TListGrid>(&w, "dbgrid1");
    QCOMPARE(g->toolTip(), QString("双击显示报价明细"));
    QCOMPARE(child<QLineEdit>(&w, "Edit3")->text(), QString(""));
    QCOMPARE(g->rowCount(), 3);
    // The dates run 2024-04-20 for Q, 2024-05-06 for P and 2024-06-01 for A1-0007, so the earliest
    // comes first.
    QCOMPARE(g->value(0, "cpbh").toString(), Q);   // by quotation date
    QCOMPARE(g->columnCaption(4), QString("报价日期"));
    QCOMPARE(g->gridModel()->data(g->gridModel()->index(0, 4), Qt::DisplayRole).toString(), QString("2024-04-20"));

    child<QLineEdit>(&w, "Edit1")->setText("CP-2024");
    click(&w, "BitBtn1");
    QCOMPARE(g->rowCount(), 2);
    // The fields narrow the list together: the code fragment leaves two rows, and adding the order
    // number leaves P alone.
    child<QLineEdit>(&w, "Edit3")->setText("DD-2024-017");
    click(&w, "BitBtn1");
    QCOMPARE(g->rowCount(), 1);
    QCOMPARE(g->value(0, "cpbh").toString(), P);

    // reopening P by a double click: its saved rows back, Q's working rows untouched
    const QPoint at = g->visualRect(g->gridModel()->index(0, 1)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].value("cpbh").toString(), P);
    QCOMPARE(opened[0].value("hjje").toDouble(), 1185.32);
    QCOMPARE(opened[0].value("bjrq").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    QCOMPARE(rowsOfP, 4);
    QCOMPARE(TestEnv::scalar(d.db, "SELECT SUM(hjje) FROM g_cpbjmxb WHERE cpbh = ?", {Q}).toDouble(), 2.0);
    // The button opens the same current row as the double click did, so the opener is called a
    // second time.
    click(&w, "BitBtn3");
    QCOMPARE(opened.size(), 2);

    // delete asks first; "no" keeps everything, "yes" takes header and rows, and the list is read again
    child<QLineEdit>(&w, "Edit3")->clear();
    // Edit1 still holds CP-2024, so clearing Edit3 brings back two rows, not three, with P second
    // by date.
    click(&w, "BitBtn1");
    QCOMPARE(g->rowCount(), 2);
    g->setCurrentRowIndex(1);
    QCOMPARE(g->currentValue("cpbh").toString(), P);
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    d.env.ui.answers << QMessageBox::No;
    click(&w, "BitBtn2");
    QCOMPARE(d.env.ui.shown.last().title, QString("询问"));
    QCOMPARE(d.env.ui.lastText(), PartQuoteText::DeleteQuestion);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjhzbbak"), 3);
    d.env.ui.answers << QMessageBox::Yes;
    click(&w, "BitBtn2");
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjhzbbak WHERE cpbh = ?", {P}), 0);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxbbakz WHERE cpbh = ?", {P}), 0);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_cpbjmxbbakz WHERE cpbh = ?", {Q}), 2);
    // The list is read again under the same filter, so only Q shows although A1-0007 is still
    // saved.
    QCOMPARE(g->rowCount(), 1);

    // a quotation deleted at another desk is said to be gone, not opened
    QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_cpbjhzbbak WHERE cpbh = ?", {Q}));
    // The header was deleted behind the window's back, so the grid still lists Q. The click must
    // notice that, leave the opener uncalled and read the list again, which empties it.
    click(&w, "BitBtn3");
    QCOMPARE(d.env.ui.lastText(), PartQuoteText::Gone);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(g->rowCount(), 0);

    // with an empty list export, delete and reopen end quietly
    child<QLineEdit>(&w, "Edit1")->setText("XX");
    click(&w, "BitBtn1");
    QCOMPARE(g->rowCount(), 0);
    // Comparing the number of messages before and after the three clicks proves that none of them
    // asked or reported anything.
    const int shown = d.env.ui.shown.size();
    for (const char *b : {"BitBtn2", "BitBtn3", "BitBtn5"})
        click(&w, b);
    QCOMPARE(d.env.ui.shown.size(), shown);
    QCOMPARE(opened.size(), 2);
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

QTEST_MAIN(TestPartQuoteHistoryWindows)
#include "test_db_partquotehistorywindows.moc"
