/*
 * Drives TCategoryBrowser through a small real window, with simulated clicks and keys, and
 * compares the list, the tree, the status bar and the messages with what the database holds. Each
 * test fills the tables with fixture(), sets the browser's Options, and calls Fixture::make, which
 * adds the shared options and shows the window. Dialogs and questions are answered by replies
 * queued in env.ui, so a reply must be queued before the click or action that needs it. Further
 * connections play another desk that locks tables, while plain SQL changes rows behind the
 * window's back.
 */
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "testenv.h"
#include <QAction>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

namespace {
// Customers filed in jf_qyb: 1 华东 › 4 上海, 2 华南. 沪联机械 (K001) and 申达精密 (K002) under
// 4, 粤海五金 (K010) under 2, in that iid order.
void fixture(QSqlDatabase db)
{
    // %IDENTITY% is replaced by SqlDialect::expand with the engine's own wording for a
    // self-numbering column. The category table jf_qyb is only filled below, not created, so it
    // has to exist already.
    QVERIFY(TestEnv::exec(
        db, SqlDialect::expand(
                db, QStringLiteral("CREATE TABLE fx_kh (khbh VARCHAR(20), khmc VARCHAR(100), lb VARCHAR(100), "
                                   "jiid INTEGER, fid INTEGER, fid2 INTEGER, fid3 INTEGER, fid4 INTEGER, fid5 INTEGER, "
                                   "fid6 INTEGER, fid7 INTEGER, fid8 INTEGER, iid %IDENTITY%)"))));
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("华东")}, QVariantList{4, 1, QStringLiteral("上海")},
                            QVariantList{2, 0, QStringLiteral("华南")}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qyb (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
    // jiid takes the category a customer is filed under, and fid and the columns after it take
    // that category's ancestors. K001 gets jiid 4 and fid 1, K010 gets jiid 2 and fid 0. This is
    // what lets a click on 华东 list customers filed one level below it.
    const QString insert = QStringLiteral("INSERT INTO fx_kh (khbh, khmc, lb, jiid, fid, fid2, fid3, fid4, fid5, fid6, "
                                          "fid7, fid8) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0)");
    QVERIFY(TestEnv::exec(db, insert,
                          {QStringLiteral("K001"), QStringLiteral("沪联机械"), QStringLiteral("上海"), 4, 1, 0}));
    QVERIFY(TestEnv::exec(db, insert,
                          {QStringLiteral("K002"), QStringLiteral("申达精密"), QStringLiteral("上海"), 4, 1, 0}));
    QVERIFY(TestEnv::exec(db, insert,
                          {QStringLiteral("K010"), QStringLiteral("粤海五金"), QStringLiteral("华南"), 2, 0, 0}));
}

// Searching looks at two columns: khbh has to start with the text, while khmc keeps the default
// match, which the tests expect to be a contains match. captionCopy names the column that repeats
// the category's caption in each customer row, so a rename has to rewrite it too.
TListSource source()
{
    TListSource s;
    s.table = QStringLiteral("fx_kh");
    s.search = {{QStringLiteral("khbh"), TMatch::StartsWith}, {QStringLiteral("khmc")}};
    s.searchOrder = QStringLiteral("khbh");
    s.captionCopy = QStringLiteral("lb");
    return s;
}

// A window as small as a browser owner can be, its buttons named as the customers window
// names them (BitBtn6 searches, BitBtn1 edits, BitBtn4 closes).
class Fixture : public QWidget
{
public:
    // Null until make() has run, so handlers that use it may be set up earlier but must not be
    // called before.
    TCategoryBrowser *browser = nullptr;
    TCategoryTree *tree;
    TListGrid *grid;
    QLineEdit *edit;
    QStatusBar *status;
    TCategoryBrowser::NodeLabels labels;
    QList<QPushButton *> buttons;   // BitBtn1 … BitBtn9

    // The widgets are created with the window as parent and are deleted with it. Their object
    // names matter, because child<>() finds them by name in the helpers and tests.
    Fixture()
    {
        auto *box = new QHBoxLayout(this);
        tree = new TCategoryTree(this);
        tree->setObjectName(QStringLiteral("tree1"));
        tree->setMinimumWidth(240);
        grid = new TListGrid(this);
        grid->setObjectName(QStringLiteral("dbgrid3"));
        grid->setColumns({{.field = QStringLiteral("khbh"), .caption = QStringLiteral("客户编号")},
                          {.field = QStringLiteral("khmc"), .caption = QStringLiteral("名称")}});
        box->addWidget(tree);
        box->addWidget(grid);
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit1"));
        box->addWidget(edit);
        // Pairs the label members with the object names in the loop below by position. Both lists
        // must keep the same order, or a caption would be checked in the wrong label.
        QLabel **label[] = {&labels.nodeCaption, &labels.nodeIndex, &labels.parentCaption, &labels.parentIndex};
        int i = 0;
        for (const char *n : {"lblNodeCaption", "lblNodeIndex", "lblParentCaption", "lblParentIndex"}) {
            auto *l = new QLabel(QStringLiteral("请选择"), this);
            l->setObjectName(QLatin1String(n));
            l->hide();
            *label[i++] = l;
        }
        for (int i = 1; i <= 9; ++i) {
            auto *b = new QPushButton(QStringLiteral("BitBtn%1").arg(i), this);
            b->setObjectName(QStringLiteral("BitBtn%1").arg(i));
            box->addWidget(b);
            buttons << b;
        }
        status = new QStatusBar(this);
        status->setObjectName(QStringLiteral("sb1"));
        box->addWidget(status);
    }
    // Takes the options by value and overwrites the table, list, tree, grid and labels, so a test
    // sets just what it is about. The browser is created before show(), since some tests expect a
    // filled list as soon as the window is visible.
    void make(TCategoryBrowser::Options o)
    {
        o.categoryTable = QStringLiteral("jf_qyb");
        o.list = source();
        o.tree = tree;
        o.grid = grid;
        o.nodeLabels = labels;
        browser = new TCategoryBrowser(this, o);
        resize(1400, 400);
        show();
    }
    // Goes by rowCount(), which is only the first block while a long list is not counted yet, so
    // this suits the short lists.
    QStringList codes() const
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->value(r, QStringLiteral("khbh")).toString();
        return out;
    }
    // Clicks a category the way a user does. A failed QVERIFY in here returns from this helper
    // only; the calling test runs on.
    void click(int id)
    {
        QTreeWidgetItem *node = tree->utils()->findNode(id);
        QVERIFY(node);
        // An item below a collapsed parent has no visible rectangle, so the click would miss it.
        // Opening the ancestors and scrolling comes first, and the rectangle is read last, when
        // the item has its final place.
        for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
    // Takes the number in the button's name, starting at 1: bitBtn(6) is buttons[5].
    QPushButton *bitBtn(int n) const { return buttons[n - 1]; }
    void button(int n)
    {
        // The temporary byte array lives until the whole call is over, so the pointer from
        // constData() stays valid during the lookup.
        QTest::mouseClick(child<QPushButton>(this, QByteArray("BitBtn" + QByteArray::number(n)).constData()),
                          Qt::LeftButton);
    }
    // Fixture does not create sb1Count itself. The tests that read the count pass a status bar in
    // their options first.
    QString count() { return child<QLabel>(this, "sb1Count")->text(); }
    QString caption(int id) { return tree->utils()->findNode(id)->text(0); }
};

// The category dialogs, answered with a name and "确定".
ScriptedResponder::DialogHandler typeName(const QString &name)
{
    // The name is captured by value because the handler runs later, when the action has opened its
    // dialog. result() is read after the click, so the handler returns what the dialog itself
    // decided.
    return [name](QDialog *d) {
        child<QLineEdit>(d, "Edit1")->setText(name);
        QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        return d->result();
    };
}

TCategoryBrowser::Options withCommands()
{
    TCategoryBrowser::Options o;
    o.categoryCommands = true;
    return o;
}

// Reads the table and not the tree, so a test can show that the two agree or that neither has
// changed.
QString captionInDb(QSqlDatabase db, int id)
{
    return TestEnv::scalar(db, QStringLiteral("SELECT Caption2 FROM jf_qyb WHERE ID = ?"), {id}).toString();
}
}

// Each test has its own TestEnv and window. The environment is declared first and therefore
// outlives the window that works on it.
class TestDbCategoryBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    void buttonsAreTheOnesNamed()
    {
        TestEnv env;
        fixture(env.server());
        Fixture w;
        TCategoryBrowser::Options o;
        o.statusBar = w.status;
        o.searchField = w.edit;
        o.buttons.search = w.bitBtn(6);
        o.buttons.deleteRow = w.bitBtn(2);
        o.buttons.close = w.bitBtn(4);
        // Without this option the list stays closed until a click or a search opens it, as
        // deleteThenSearchAgain checks.
        o.initialList = TCategoryBrowser::InitialList::All;
        o.expandDelayMs = 300;
        o.deleteQuestion = QStringLiteral("您确定要删除你选择的这条记录吗？");
        o.afterDelete = TCategoryBrowser::AfterDelete::Requery;
        w.make(o);

        // shown: everything in iid order, the count, no category commands
        QCOMPARE(w.codes(), (QStringList{QStringLiteral("K001"), QStringLiteral("K002"), QStringLiteral("K010")}));
        QCOMPARE(w.count(), QStringLiteral("3"));
        QCOMPARE(child<QTimer>(&w, "Timer1")->interval(), 300);
        // N4 belongs to the category commands, which are off here, so neither the action nor a
        // special menu policy on the tree may exist.
        QVERIFY(!w.findChild<QAction *>(QStringLiteral("N4")));
        QCOMPARE(w.tree->contextMenuPolicy(), Qt::DefaultContextMenu);

        // the code starts with the text, the name contains it; by code
        child<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("K01"));
        // K010 starts with K01, whereas K001 starts with K00 and drops out.
        w.button(6);
        QCOMPARE(w.codes(), QStringList{QStringLiteral("K010")});
        child<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("机"));
        w.button(6);
        QCOMPARE(w.codes(), QStringList{QStringLiteral("K001")});
        // Both K001 and K010 contain 01, but no code starts with it and no name contains it, so
        // the list is empty. A contains match on the code would show up here.
        child<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("01"));
        w.button(6);
        QCOMPARE(w.codes(), QStringList());
        QCOMPARE(w.count(), QStringLiteral("0"));

        // buttons nobody named mean nothing here
        w.click(4);
        QCOMPARE(w.codes(), (QStringList{QStringLiteral("K001"), QStringLiteral("K002")}));
        for (int n : {1, 3, 5, 7, 8, 9})
            w.button(n);
        QCOMPARE(w.codes(), (QStringList{QStringLiteral("K001"), QStringLiteral("K002")}));
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());

        // delete the current row: asked first; the list then reruns its statement
        w.grid->setCurrentRowIndex(1);
        // Replies are used in order. The first press gets No and both rows stay; the second gets
        // Yes and removes the row at index 1, K002. The list then shows K001 alone, and two of the
        // three customers are left in the table.
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        w.button(2);
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("您确定要删除你选择的这条记录吗？"));
        QCOMPARE(env.ui.shown.last().title, QStringLiteral("询问"));
        QCOMPARE(w.codes().size(), 2);
        w.button(2);
        QCOMPARE(w.codes(), QStringList{QStringLiteral("K001")});
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM fx_kh")).toInt(), 2);

        w.button(4);
        QVERIFY(!w.isVisible());
    }

    // A search the index does not narrow: its first screen is painted before its rows are
    // counted, the count follows into the status bar, and a newer search drops a count the
    // older one still had to make.
    void searchRowsComeBeforeTheirCountAndANewerSearchWins()
    {
        TestEnv env;
        fixture(env.server());
        // 300 ordinary customers under 华南, P100 … P399
        QVERIFY(TestEnv::exec(
            env.server(), QStringLiteral("INSERT INTO fx_kh (khbh, khmc, lb, jiid, fid, fid2, fid3, fid4, fid5, fid6, "
                                         "fid7, fid8) WITH RECURSIVE s(n) AS (SELECT 100 UNION ALL SELECT n + 1 "
                                         "FROM s WHERE n < 399) SELECT 'P' || n, '普通客户' || n, '华南', 2, 0, 0, "
                                         "0, 0, 0, 0, 0, 0 FROM s")));
        // The inserted names run from 普通客户100 to 普通客户399, and the searches below rely on this. 普通
        // finds all 300, which is more than one block; 客户2 finds 100, which is less.
        Fixture w;
        TCategoryBrowser::Options o;
        o.statusBar = w.status;
        o.searchField = w.edit;
        o.buttons.search = w.bitBtn(6);
        w.make(o);
        // Paint events reach a window only once it is exposed, and the filter below depends on
        // them.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // whether the list was counted when its rows were painted
        struct Paints : QObject {
            TListGrid *grid;
            QList<bool> counted;
            // Notes for each paint with rows whether the total was known by then. Returning false
            // lets the event go on, so the grid still paints.
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint && grid->rowCount() > 0)
                    counted << grid->gridModel()->counted();
                return false;
            }
        } paints;
        paints.grid = w.grid;
        // A scrolling view paints on its viewport, so a filter on the grid itself would not see
        // the rows being painted.
        w.grid->viewport()->installEventFilter(&paints);
        QSignalSpy counts(w.grid, &TListGrid::rowsCounted);

        w.edit->setText(QStringLiteral("普通"));
        w.button(6);
        // back from the click: the first screen painted, in order, the count still to come
        QVERIFY(!paints.counted.isEmpty());
        // The first paint is the one that matters: true would mean that the user had waited for
        // the count before seeing a row.
        QCOMPARE(paints.counted.first(), false);
        QCOMPARE(w.grid->rowCount(), int(TListPager::BlockRows));
        QCOMPARE(w.grid->value(0, QStringLiteral("khbh")).toString(), QStringLiteral("P100"));
        QCOMPARE(w.count(), QString());
        QVERIFY(counts.isEmpty());
        // QTRY_COMPARE runs the event loop until the count arrives. Up to here the test has not
        // done so, which is why the list still had one block and the count was blank.
        QTRY_COMPARE(counts.size(), 1);
        QCOMPARE(counts.first().first().toBool(), true);
        QCOMPARE(w.grid->rowCount(), 300);
        QCOMPARE(w.count(), QStringLiteral("300"));
        // The last of 300 rows starting at P100 is at index 299, and 100 + 299 gives P399. Reading
        // it shows that rows beyond the first block can be fetched.
        QCOMPARE(w.grid->value(299, QStringLiteral("khbh")).toString(), QStringLiteral("P399"));

        // a newer search before the older one's count: the older count is never made
        counts.clear();
        w.edit->setText(QStringLiteral("普通"));
        w.button(6);
        QVERIFY(!w.grid->gridModel()->counted());
        // The digits follow 客户 directly, so the text matches 普通客户200 to 普通客户299 but not, say,
        // 普通客户120. That makes 100 rows, the last of them P299 at index 99.
        w.edit->setText(QStringLiteral("客户2"));
        w.button(6);
        QCOMPARE(w.grid->rowCount(), 100);   // fewer than a screen: counted as read
        QCOMPARE(w.count(), QStringLiteral("100"));
        // Gives the dropped count time to turn up. If it still landed, the spy would have an entry
        // and the total would jump from 100 to 300.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QVERIFY(counts.isEmpty());
        QCOMPARE(w.grid->rowCount(), 100);
        QCOMPARE(w.count(), QStringLiteral("100"));
        QCOMPARE(w.grid->value(99, QStringLiteral("khbh")).toString(), QStringLiteral("P299"));

        // and one that needs the list's length (the return to a row) counts it then
        w.edit->setText(QStringLiteral("普通"));
        w.button(6);
        // P350 is row 350 - 100 = 250, beyond the first block. The total must be there as soon as
        // locate returns, with no wait in the test.
        QVERIFY(w.grid->locate(QStringLiteral("khbh"), QStringLiteral("P350")));
        QCOMPARE(w.grid->currentRowIndex(), 250);
        QCOMPARE(w.count(), QStringLiteral("300"));

        // a count that fails after its first screen says so in our words
        QVERIFY(env.ui.shown.isEmpty());
        // The table is renamed after the search has read its first block and before the test runs
        // the event loop again. The rows therefore load, and only the count meets the missing
        // table.
        w.edit->setText(QStringLiteral("普通"));
        w.button(6);
        QVERIFY(!w.grid->gridModel()->counted());
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("ALTER TABLE fx_kh RENAME TO fx_kh_gone")));
        QTRY_COMPARE(env.ui.shown.size(), 1);
        QVERIFY2(env.ui.lastText().startsWith(QStringLiteral("查询")), qPrintable(env.ui.lastText()));
        QCOMPARE(env.ui.shown.last().icon, QMessageBox::Critical);
        // Blank, not the 300 of the earlier search, because after the failure the total of this
        // list is unknown.
        QCOMPARE(w.count(), QString());
    }

    // The count runs where the window goes on answering: while another desk holds the list's
    // table the count waits for it and the window's timers keep firing; the count arrives,
    // right, once the table is free; a newer search drops a count still waiting.
    void theWindowAnswersWhileItsCountRuns()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        const bool pg = SqlDialect::isPostgres(db);
        fixture(db);
        // 300 ordinary customers under 华南, P100 … P399
        QVERIFY(TestEnv::exec(
            db, QStringLiteral("INSERT INTO fx_kh (khbh, khmc, lb, jiid, fid, fid2, fid3, fid4, fid5, fid6, fid7, "
                               "fid8) WITH RECURSIVE s(n) AS (SELECT 100 UNION ALL SELECT n + 1 FROM s WHERE n < 399) "
                               "SELECT 'P' || n, '普通客户' || n, '华南', 2, 0, 0, 0, 0, 0, 0, 0, 0 FROM s")));
        // SQLite: a writer keeps readers out only without the write-ahead log. PostgreSQL: the
        // window's own connection gives up on a held table after a while (a count made there
        // would freeze the window until then), another one waits for it
        QVERIFY(TestEnv::exec(db, pg ? QStringLiteral("SET lock_timeout = '4s'")
                                     : QStringLiteral("PRAGMA journal_mode=DELETE")));
        // Declared outside the block because the connection can be removed only after desk, which
        // uses it, has gone out of scope.
        const QString deskName = QStringLiteral("qm_test_other_desk");
        {
            QSqlDatabase desk = QSqlDatabase::cloneDatabase(db, deskName);
            QVERIFY(desk.open());
            // BEGIN EXCLUSIVE locks the whole SQLite database. On PostgreSQL a bare BEGIN locks
            // nothing, and ACCESS EXCLUSIVE is the one table lock that also stops a plain SELECT,
            // which the count is.
            const auto hold = [&] {
                QVERIFY(TestEnv::exec(desk, pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN EXCLUSIVE")));
                if (pg)
                    QVERIFY(TestEnv::exec(desk, QStringLiteral("LOCK TABLE fx_kh IN ACCESS EXCLUSIVE MODE")));
            };
            // Ends the transaction and with it the lock. Nothing was written, so there is nothing
            // to keep.
            const auto release = [&] { QVERIFY(TestEnv::exec(desk, QStringLiteral("ROLLBACK"))); };

            Fixture w;
            TCategoryBrowser::Options o;
            o.statusBar = w.status;
            o.searchField = w.edit;
            o.buttons.search = w.bitBtn(6);
            w.make(o);
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QSignalSpy counts(w.grid, &TListGrid::rowsCounted);
            int ticks = 0;
            QTimer tick;
            // At 20 ms a free event loop can give about 20 ticks in the 400 ms wait below. The
            // test asks for only 5, to leave room for a slow machine.
            tick.setInterval(20);
            connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });

            w.edit->setText(QStringLiteral("普通"));
            w.button(6);
            QCOMPARE(w.grid->rowCount(), int(TListPager::BlockRows));
            QVERIFY(!w.grid->gridModel()->counted());
            // Has to come after the search, which needs the table for its first block, and before
            // the event loop runs, so that the count finds the table held.
            hold();
            QElapsedTimer waited;
            waited.start();
            tick.start();
            QTest::qWait(400);
            tick.stop();
            // A count made on the window's own connection would block the wait until the lock
            // timeout, 4 s on PostgreSQL. The limit of 2 s lies well below that and well above the
            // 400 ms asked for.
            QVERIFY2(waited.elapsed() < 2000, qPrintable(QString::number(waited.elapsed())));
            QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
            QVERIFY(counts.isEmpty());
            QVERIFY(!w.grid->gridModel()->counted());
            QCOMPARE(w.count(), QString());
            // The rows already read stay readable in the grid while the count is stuck.
            QCOMPARE(w.grid->value(0, QStringLiteral("khbh")).toString(), QStringLiteral("P100"));
            release();
            QTRY_COMPARE(counts.size(), 1);
            QCOMPARE(counts.first().first().toBool(), true);
            QCOMPARE(w.grid->rowCount(), 300);
            QCOMPARE(w.count(), QStringLiteral("300"));
            QCOMPARE(w.grid->value(299, QStringLiteral("khbh")).toString(), QStringLiteral("P399"));

            // a newer search while the older count waits for the table: the older never lands
            counts.clear();
            w.edit->setText(QStringLiteral("普通"));
            w.button(6);
            hold();
            QTest::qWait(100);   // the count under way, waiting
            QVERIFY(!w.grid->gridModel()->counted());
            // Released before the newer search, because that search reads the same table and would
            // have to wait for it as well.
            release();
            w.edit->setText(QStringLiteral("客户2"));
            w.button(6);
            QCOMPARE(w.grid->rowCount(), 100);   // fewer than a screen: counted as read
            // The table is free now, so a count that was still alive could finish within this time
            // and would show up in the spy.
            QTest::qWait(300);
            QVERIFY(counts.isEmpty());
            QCOMPARE(w.grid->rowCount(), 100);
            QCOMPARE(w.count(), QStringLiteral("100"));
            // Dropping a count is no failure, so the user must not be told anything.
            QVERIFY(env.ui.shown.isEmpty());
            desk.close();
        }
        QSqlDatabase::removeDatabase(deskName);
    }

    // Leaves afterDelete at its default, in contrast to the Requery of the first test: after a
    // delete the list comes from the search field and not from the category last clicked.
    void deleteThenSearchAgain()
    {
        TestEnv env;
        fixture(env.server());
        Fixture w;
        TCategoryBrowser::Options o;
        o.searchField = w.edit;
        o.buttons.deleteRow = w.bitBtn(4);
        o.deleteQuestion = QStringLiteral("您确定要删除选择的这条记录吗？");
        w.make(o);
        QVERIFY(!w.grid->isOpen());   // nothing listed at show
        w.button(4);                  // nor asked on a closed list
        QVERIFY(env.ui.shown.isEmpty());

        // The text is entered but not searched for. The click lists K001 and K002 of category 4,
        // and the delete removes the current row, K001. K010 in the result lies outside that
        // category, so only the search for K can have brought it in.
        child<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("K"));
        w.click(4);
        env.ui.answers << QMessageBox::Yes;
        w.button(4);
        QCOMPARE(w.codes(), (QStringList{QStringLiteral("K002"), QStringLiteral("K010")}));   // the search's list
    }

    void hookBeforeEachClickAndTheKeyboard()
    {
        TestEnv env;
        fixture(env.server());
        Fixture w;
        int cleared = 0;
        bool allow = true;
        TCategoryBrowser::Options o;
        // The browser calls this before it lists a category. It counts the calls and returns
        // allow, which the test sets to false at the end to stop the listing.
        o.beforeCategoryClick = [&] {
            ++cleared;
            return allow;
        };
        w.make(o);
        // No expandDelayMs was set, so there must be no timer, unlike the first test with its 300
        // ms.
        QVERIFY(!w.findChild<QTimer *>(QStringLiteral("Timer1")));
        QVERIFY(!w.grid->isOpen());

        // No customer is filed directly under 华东. K001 and K002 appear because their fid column
        // names it as an ancestor.
        w.click(1);
        QCOMPARE(cleared, 1);
        QCOMPARE(w.codes(), (QStringList{QStringLiteral("K001"), QStringLiteral("K002")}));
        QCOMPARE(CurrentCategoryCaption, QStringLiteral("华东"));

        // arrows move the selection (and the labels); Enter or Space lists the node
        w.tree->setFocus();
        // Makes the root current without a click, so the hook is not called and the arrow keys
        // start from a known place.
        w.tree->setCurrentItem(w.tree->utils()->root());
        w.tree->utils()->root()->setExpanded(true);
        QTest::keyClick(w.tree, Qt::Key_Down);   // 华东
        QTest::keyClick(w.tree, Qt::Key_Down);   // 上海
        QTest::keyClick(w.tree, Qt::Key_Down);   // 华南
        QCOMPARE(child<QLabel>(&w, "lblNodeCaption")->text(), QStringLiteral("华南"));
        QCOMPARE(w.codes().size(), 2);   // moving alone lists nothing
        QTest::keyClick(w.tree, Qt::Key_Return);
        QCOMPARE(w.codes(), QStringList{QStringLiteral("K010")});
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.tree, Qt::Key_Up);   // back to 所有
        QTest::keyClick(w.tree, Qt::Key_Space);
        QCOMPARE(w.codes().size(), 3);
        // One call each for the click, Return and Space. The six arrow keys in between have added
        // none.
        QCOMPARE(cleared, 3);

        // a hook that fails ends the click before the list
        allow = false;
        // The hook runs a fourth time but returns false. The list keeps the 3 rows of 所有; had the
        // click gone through, only K010 would be left.
        w.click(2);
        QCOMPARE(cleared, 4);
        QCOMPARE(w.codes().size(), 3);
        QVERIFY(env.ui.shown.isEmpty());
    }

    void editorsAndTheReturnToTheEditedRow()
    {
        TestEnv env;
        fixture(env.server());
        Fixture w;
        // Collects what both editors were given, in order of opening, so its size also shows when
        // an editor must not have opened.
        QList<TCategorySelection> opened;
        TCategoryBrowser::Options o;
        o.buttons.newRecord = w.bitBtn(9);
        o.buttons.edit = w.bitBtn(1);
        o.openNew = [&](const TCategorySelection &s) { opened << s; };
        // Acts as an editor that saves while the list changes around it. w.browser is read when
        // the handler runs, after make() has set it.
        o.openEdit = [&](const TCategorySelection &s, const QSqlRecord &row) {
            opened << s;
            // the editor gets the whole row, saves, and the list reloads with the cursor elsewhere
            QCOMPARE(row.value(QStringLiteral("khmc")).toString(), QStringLiteral("申达精密"));
            QVERIFY(TestEnv::exec(
                env.server(),
                QStringLiteral("INSERT INTO fx_kh (khbh, khmc, jiid, fid) VALUES ('K003', '浦江', 4, 1)")));
            w.browser->refresh();
            // Moves the cursor away from K002 on purpose. Only if the browser itself goes back to
            // the edited row can the check after the click find it there.
            w.grid->setCurrentRowIndex(0);
        };
        w.make(o);

        // No category has been chosen yet, so the user gets a message and openNew is not called.
        w.button(9);
        QCOMPARE(env.ui.texts(), QStringList{TCategoryBrowser::NoCategory});
        QVERIFY(opened.isEmpty());
        w.click(4);
        w.button(9);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].nodeCaption, QStringLiteral("上海"));
        QCOMPARE(opened[0].parentIndex, QStringLiteral("1"));

        w.grid->setCurrentRowIndex(1);
        w.button(1);
        QCOMPARE(opened.size(), 2);
        // K003 was inserted with jiid 4 and fid 1, so it belongs to the category shown and comes
        // last by iid. The cursor has to be on K002 nonetheless.
        QCOMPARE(w.codes(), (QStringList{QStringLiteral("K001"), QStringLiteral("K002"), QStringLiteral("K003")}));
        QCOMPARE(w.grid->currentValue(QStringLiteral("khbh")).toString(), QStringLiteral("K002"));

        // a row another desk deleted meanwhile is said to be gone; no empty editor opens
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DELETE FROM fx_kh WHERE khbh = 'K002'")));
        // Clears the earlier NoCategory message, so that the comparison below sees just the new
        // one. The list was not reloaded after the delete, so its current row is still K002.
        env.ui.clear();
        w.button(1);
        QCOMPARE(env.ui.texts(), QStringList{TCategoryBrowser::RowGone});
        QCOMPARE(opened.size(), 2);
    }

    // The choice is the tree's, handed over as a value; the hidden labels only show it.
    void theLabelsOnlyShowTheChoice()
    {
        TestEnv env;
        fixture(env.server());
        Fixture w;
        QList<TCategorySelection> opened;
        TCategoryBrowser::Options o;
        o.buttons.newRecord = w.bitBtn(9);
        o.openNew = [&](const TCategorySelection &s) { opened << s; };
        w.make(o);

        w.click(4);
        QCOMPARE(w.labels.nodeCaption->text(), QStringLiteral("上海"));
        QCOMPARE(w.labels.parentIndex->text(), QStringLiteral("1"));
        // Empties the labels while the tree keeps its current node. Code that read the choice back
        // from them would now get blanks, or refuse the new record for want of a category.
        for (QLabel *l : {w.labels.nodeCaption, w.labels.nodeIndex, w.labels.parentCaption, w.labels.parentIndex})
            l->clear();
        QCOMPARE(w.browser->selection().nodeCaption, QStringLiteral("上海"));
        w.button(9);
        QVERIFY(env.ui.shown.isEmpty());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].nodeCaption, QStringLiteral("上海"));
        QCOMPARE(opened[0].nodeIndex, QStringLiteral("4"));
        QCOMPARE(opened[0].parentCaption, QStringLiteral("华东"));
        QCOMPARE(opened[0].parentIndex, QStringLiteral("1"));
    }

    // QtTest runs the test of the same name without _data once per row: three actions with five
    // names each, 15 runs in all.
    void categoryNamesRefused_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("类别名称不能为空！");
        const QString root = QStringLiteral("类别名称不能是“所有”，请换一个名称！");
        const QString tooLong = QStringLiteral("“类别名称”太长：最多100个字符，请缩短后再保存。");
        for (const char *action : {"N4", "N5", "N7"}) {
            QTest::addRow("%s empty", action) << action << QString() << empty;
            QTest::addRow("%s blanks", action) << action << QStringLiteral("   ") << empty;
            QTest::addRow("%s root", action) << action << QStringLiteral("所有") << root;
            // The blanks must be cut off before the name is compared with the root's, or this one
            // would slip through as a different name.
            QTest::addRow("%s root with blanks", action) << action << QStringLiteral(" 所有 ") << root;
            // One character more than the 100 that the message allows.
            QTest::addRow("%s too long", action) << action << QString(101, QChar(0x94a2)) << tooLong;
        }
    }

    void categoryNamesRefused()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestEnv env;
        fixture(env.server());
        Fixture w;
        w.make(withCommands());
        w.click(4);
        // Queued before the trigger, since the dialog opens during the trigger and has to find its
        // answer waiting.
        env.ui.dialogs << typeName(name);
        child<QAction>(&w, action.toLatin1().constData())->trigger();
        QCOMPARE(env.ui.texts(), QStringList{message});
        // A refused name must leave no trace: still the three categories of the fixture, the old
        // caption in table and tree, and no new node under 上海.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_qyb")).toInt(), 3);
        QCOMPARE(captionInDb(env.server(), 4), QStringLiteral("上海"));
        QCOMPARE(w.caption(4), QStringLiteral("上海"));
        QCOMPARE(w.tree->utils()->findNode(4)->childCount(), 0);
    }

    void namesAreTrimmedAndTheRootKeepsItsName()
    {
        TestEnv env;
        fixture(env.server());
        Fixture w;
        w.make(withCommands());
        w.click(4);
        env.ui.dialogs << typeName(QStringLiteral("  浦东 "));
        // Run with node 4 selected, so the new row is looked up by PID 4, and its caption must
        // have lost the blanks around it.
        child<QAction>(&w, "N5")->trigger();
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT Caption2 FROM jf_qyb WHERE PID = 4")).toString(),
                 QStringLiteral("浦东"));

        // Node 0 is the root 所有. The new name is acceptable as such; the refusal comes from the
        // node.
        w.click(0);
        env.ui.dialogs << typeName(QStringLiteral("全部客户"));
        child<QAction>(&w, "N7")->trigger();
        QCOMPARE(env.ui.texts(), QStringList{TTreeUtils::NoRootRename});
        QCOMPARE(w.tree->utils()->root()->text(0), QStringLiteral("所有"));

        // a category another desk deleted is not renamed into thin air
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DELETE FROM jf_qyb WHERE ID = 2")));
        // The row is gone from the table, but the node is still in the tree and can be chosen. The
        // rename then has no row to change, which must be reported, and the tree must keep 华南.
        w.click(2);
        env.ui.clear();
        env.ui.dialogs << typeName(QStringLiteral("华南区"));
        child<QAction>(&w, "N7")->trigger();
        QCOMPARE(env.ui.texts(), QStringList{TTreeUtils::Gone});
        QCOMPARE(w.caption(2), QStringLiteral("华南"));
    }

    void renameMovesTheRecordsCaptionsInOneTransaction()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        fixture(db);
        Fixture w;
        w.make(withCommands());
        w.click(4);
        env.ui.dialogs << typeName(QStringLiteral("沪"));
        child<QAction>(&w, "N7")->trigger();
        // Both customers under 上海 carried that caption in lb, so both must now carry 沪. A rename
        // that changed only jf_qyb would give 0.
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM fx_kh WHERE lb = '沪'")).toInt(), 2);
        QCOMPARE(w.caption(4), QStringLiteral("沪"));

        // the records' caption cannot be written: the category keeps its old name too
        if (SqlDialect::isPostgres(db)) {
            // From here on any update of a customer row raises an error. PostgreSQL needs a
            // function for the trigger to call, while SQLite takes the statement in the trigger
            // itself.
            QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE FUNCTION fx_refuse() RETURNS trigger AS $$ BEGIN "
                                                     "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql")));
            QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TRIGGER fx_kh_lb BEFORE UPDATE ON fx_kh FOR EACH ROW "
                                                     "EXECUTE FUNCTION fx_refuse()")));
        } else {
            QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TRIGGER fx_kh_lb BEFORE UPDATE ON fx_kh "
                                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        env.ui.dialogs << typeName(QStringLiteral("上海"));
        child<QAction>(&w, "N7")->trigger();
        // The category must still be 沪 in table and tree although its own row could have been
        // written. Only a transaction that covers both tables gives this result.
        QCOMPARE(captionInDb(db, 4), QStringLiteral("沪"));
        QCOMPARE(w.caption(4), QStringLiteral("沪"));
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY(env.ui.lastText().startsWith(QStringLiteral("修改类别“沪”失败：")));
    }

    void failedCategoryWritesNameTheCause_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("cause");
        // Three actions, each against a locked and a read-only database, make six runs. The second
        // column is given as a plain C string, which QtTest stores as a QString.
        for (const char *action : {"N4", "N7", "N2"}) {
            QTest::addRow("%s locked", action)
                << action << "locked" << QStringLiteral("数据库正被另一个窗口或程序占用，这次操作没有完成，请稍后再试。");
            QTest::addRow("%s read-only", action)
                << action << "readonly"
                << QStringLiteral("数据库不允许写入（数据库文件只读或没有写权限），这次修改没有保存。");
        }
    }

    void failedCategoryWritesNameTheCause()
    {
        QFETCH(QString, action);
        QFETCH(QString, block);
        QFETCH(QString, cause);
        TestEnv env;
        QSqlDatabase db = env.server();
        fixture(db);
        Fixture w;
        w.make(withCommands());
        w.click(4);
        // Empties category 4 so that customers filed there cannot be what stops the N2 run. It has
        // to be done now, because later the database refuses writes.
        if (action == QLatin1String("N2"))
            QVERIFY(TestEnv::exec(db, QStringLiteral("DELETE FROM fx_kh WHERE jiid = 4")));

        const bool pg = SqlDialect::isPostgres(db);
        const QString locker = QStringLiteral("fx_locker");
        {
            if (block == QLatin1String("locked")) {
                // another desk holds the table; this one waits a moment, then gives up
                QSqlDatabase other = QSqlDatabase::cloneDatabase(db, locker);
                // The handle goes out of scope at the end of this branch, but Qt keeps the
                // connection open under its name, and so the lock lasts. Further down it is
                // fetched again by that name to end the transaction.
                QVERIFY(other.open());
                // Blocks writers while plain reads go on: IMMEDIATE takes SQLite's write lock, and
                // on PostgreSQL EXCLUSIVE mode still lets a SELECT through.
                QVERIFY(TestEnv::exec(other, pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")));
                if (pg)
                    QVERIFY(TestEnv::exec(other, QStringLiteral("LOCK TABLE jf_qyb IN EXCLUSIVE MODE")));
                // Shortens the time this connection waits for a lock to 200 ms, so the failure
                // comes quickly.
                QVERIFY(TestEnv::exec(db, pg ? QStringLiteral("SET lock_timeout = '200ms'")
                                             : QStringLiteral("PRAGMA busy_timeout = 200")));
            } else {
                QVERIFY(TestEnv::setReadOnly(db, true));
            }

            // N2 asks a yes or no question, while the other two open a dialog that wants a name.
            if (action != QLatin1String("N2"))
                env.ui.dialogs << typeName(QStringLiteral("浦东"));
            else
                env.ui.answers << QMessageBox::Yes;
            child<QAction>(&w, action.toLatin1().constData())->trigger();

            if (block == QLatin1String("locked")) {
                QSqlDatabase other = QSqlDatabase::database(locker);
                // Lets go of the table once the action has failed. The connection is then closed,
                // so that it can be removed by name after the block.
                QVERIFY(TestEnv::exec(other, QStringLiteral("ROLLBACK")));
                other.close();
            } else {
                QVERIFY(TestEnv::setReadOnly(db, false));
            }
        }
        // In the read-only runs no connection of this name was ever added, and removing an unknown
        // name does nothing.
        QSqlDatabase::removeDatabase(locker);

        const QString last = env.ui.lastText();
        // The start of the message depends on the action, so only the part from 失败 on is compared.
        QVERIFY2(last.endsWith(QStringLiteral("失败：") + cause), qPrintable(last));
        QCOMPARE(env.ui.shown.last().icon, QMessageBox::Critical);
        // Same outcome for each action: three categories in the table, and node 4 still in the
        // tree under its old name.
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM jf_qyb")).toInt(), 3);
        QCOMPARE(captionInDb(db, 4), QStringLiteral("上海"));
        QVERIFY(w.tree->utils()->findNode(4));
        QCOMPARE(w.caption(4), QStringLiteral("上海"));
    }
};

// Includes the moc output for the test class, which is declared in this .cpp and not in a header.
QTEST_MAIN(TestDbCategoryBrowser)
#include "test_db_categorybrowser.moc"
