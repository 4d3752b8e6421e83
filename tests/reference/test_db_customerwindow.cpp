/*
 * Drives the customer window against a test database and compares what it lists with what the
 * tables hold afterwards. A test builds a TestEnv, fills it through customers() and then opens the
 * window, which shows the rows from the start. Dialogs, questions and file names are answered from
 * queues in env.ui, so an answer has to be queued before the click or action that needs it. What
 * the window said is read back from the same object, and a test usually ends by checking that
 * nothing unexpected came up.
 */
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/tcategorytree.h"
#include "app/helpers/tlistgrid.h"
#include "categorylistwindow.h"
#include "core/data/session.h"
#include "customerfixture.h"
#include "program/tformmain.h"
#include "reference/tformkhgl.h"
#include "testenv.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace CustomerFixture;

namespace {
// Categories as the fixture files them; customers in this iid order: 20003 under 苏州 (7),
// 20001 under 江苏 (3), 10002, 32050 and 10001 at the root.
void customers(QSqlDatabase db)
{
    // The categories go in first, because the customers below are filed under their ids. The three
    // numbers closing a call are the category and its ancestors, nearest first: 7, 3, 1 puts 20003
    // in 7, which lies under 3, which lies under 1.
    categories(db);
    add(db, QStringLiteral("20003"), QStringLiteral("苏州精密"), {}, {}, 7, 3, 1);
    add(db, QStringLiteral("20001"), QStringLiteral("上海机床"), QStringLiteral("021-66889900"), {}, 3, 1, 0);
    // From here on no category is given, so these three turn up in the full list but under no
    // category the tests click.
    add(db, QStringLiteral("10002"), QStringLiteral("南京第20机械厂"));
    add(db, QStringLiteral("32050"), QStringLiteral("无锡五金"));
    add(db, QStringLiteral("10001"), QStringLiteral("杭州轴承"));
    // lb keeps the category's caption as text beside the ids. categoryCommands() renames category
    // 7 and then expects this text unchanged.
    QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE dd_khmcb SET lb = '苏州' WHERE khbh = '20003'")));
}

struct Window : CategoryListWindow<TFormkhgl> {
    Window() : CategoryListWindow("dbgrid3") {}
    // Codes in the order the grid shows them, so comparing them checks the sorting as well as the
    // selection.
    QStringList codes() const { return values("khbh"); }
    // A real mouse click, unlike setCurrentRowIndex(), which moves the current row without one;
    // newAndEdit() needs both. The row has to be in view, since the click goes to the centre of
    // its visible cell.
    void clickRow(int row)
    {
        // visualRect() answers in the viewport's coordinates, so the click must go to the viewport
        // and not to the grid itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->gridModel()->index(row, 1)).center());
    }
};

// The search prompt answered with a text.
ScriptedResponder::DialogHandler prompt(const QString &text, QString *label = nullptr)
{
    // The handler runs later, when the dialog opens, so the text is captured by value. The label
    // is a bare pointer: its target has to live until the prompt has been answered.
    return [text, label](QDialog *d) {
        if (label)
            *label = child<QLabel>(d, "Label1")->text();
        child<QLineEdit>(d, "Edit1")->setText(text);
        QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        // Hands on what the click made of the dialog. If the button did not accept it, result() is
        // still 0, which is Rejected, and the caller sees a cancelled prompt.
        return d->result();
    };
}
}

// In each test env is declared before the window, so the window is destroyed first and the
// environment outlives it.
class TestDbCustomerWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Qt Test calls this before every test function and every data row, so session state left by
    // one run does not reach the next.
    void init() { Session::reset(); }

    void openAndBrowse()
    {
        TestEnv env;
        customers(env.server());
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("客户管理"));
        QCOMPARE(win.codes(), (QStringList{"20003", "20001", "10002", "32050", "10001"}));   // all, by iid
        QVERIFY(win.w.findChildren<QStatusBar *>().isEmpty());                               // no count
        QStringList captions;
        for (const TGridColumn &c : win.grid->gridModel()->columns())
            captions << c.caption;
        QCOMPARE(captions,
                 (QStringList{"客户编号", "名称", "地址", "联系人", "联系方式", "传真号", "备注说明", "拼音助记符"}));
        // isVisibleTo() asks whether the panel itself is hidden, whether or not the window is on
        // screen.
        QVERIFY(!child<QWidget>(&win.w, "Panel2")->isVisibleTo(&win.w));
        QVERIFY(win.grid->wheelMovesRow());
        auto *timer = child<QTimer>(&win.w, "Timer1");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 300);
        // The tick is called by hand, so the test need not wait out the 300 ms.
        win.w.browser()->expandTimerTick();
        QVERIFY(win.tree->utils()->findNode(3)->isExpanded());

        // A category lists its whole subtree: 1 brings 20003 from 7 and 20001 from 3, while 7
        // brings its own customer alone. Node 0 brings back all five, with those at the root.
        win.click(1);
        QCOMPARE(win.codes(), (QStringList{"20003", "20001"}));
        win.click(7);
        QCOMPARE(win.codes(), QStringList{"20003"});
        win.click(0);
        QCOMPARE(win.grid->rowCount(), 5);

        win.clickRow(1);
        QCOMPARE(win.grid->currentValue(QStringLiteral("khbh")).toString(), QStringLiteral("20001"));
        QVERIFY(child<QAction>(&win.w, "N3")->isVisible());
        QVERIFY(!child<QAction>(&win.w, "N9")->isVisible());   // "修改期初积分" is hidden …
        child<QAction>(&win.w, "N9")->trigger();               // … and does nothing
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());
    }

    void search_data()
    {
        // "20" finds 20001 and 20003 by their code and 10002 by its name, 南京第20机械厂. Sorting by
        // code then puts 10002 first, although it has the lower match.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // the code begins with the text, or the name or mnemonic contains it; by code, then name
        QTest::newRow("code prefix or name") << "20" << QStringList{"10002", "20001", "20003"};
        QTest::newRow("mnemonic") << "zc" << QStringList{"10001"};
        // With its blanks kept, " 200 " would begin no code; trimmed, it begins 20001 and 20003.
        QTest::newRow("blanks around") << " 200 " << QStringList{"20001", "20003"};
        // The same five customers as on opening, but by code and no longer by iid.
        QTest::newRow("empty lists all") << "" << QStringList{"10001", "10002", "20001", "20003", "32050"};
        // 6688 stands in the telephone number of 20001, 021-66889900, and nowhere else.
        QTest::newRow("not the telephone") << "6688" << QStringList{};
        // Taken as plain text this matches no customer. Pasted into the statement, its condition
        // would hold for all rows and list all five.
        QTest::newRow("bound, not joined") << "' OR '1'='1" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        TestEnv env;
        customers(env.server());
        Window win;
        QString label;
        // The prompt is modal, so its answer must be waiting before the button is pressed.
        env.ui.dialogs << prompt(text, &label);
        win.button("BitBtn6");
        QCOMPARE(label, QStringLiteral("输入客户编号或名称或助记符"));
        QCOMPARE(win.codes(), expected);
        // "取消" leaves the list as it is
        env.ui.dialogs << [](QDialog *d) {
            // 杭州 would find 10001 alone, so a search run in spite of the cancel would change the
            // list in all data rows but "mnemonic", which expects just that customer.
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("杭州"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            return d->result();
        };
        win.button("BitBtn6");
        QCOMPARE(win.codes(), expected);
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());
    }

    // Deleting asks first and lists the current statement again; the grid's pop-up does the same.
    void deleteCustomer()
    {
        TestEnv env;
        customers(env.server());
        Window win;
        win.click(1);
        // Category 1 lists 20003 and 20001 in iid order, so row 1 is 20001.
        win.grid->setCurrentRowIndex(1);
        env.ui.answers << QMessageBox::No;
        win.button("BitBtn2");
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("您确定要删除你选择的这条记录吗？"));
        QCOMPARE(env.ui.shown.last().title, QStringLiteral("询问"));
        QCOMPARE(count(env.server()), 5);
        env.ui.answers << QMessageBox::Yes;
        win.button("BitBtn2");
        QVERIFY(row(env.server(), QStringLiteral("20001")).isEmpty());
        QCOMPARE(win.codes(), QStringList{"20003"});   // still the category's list
        env.ui.answers << QMessageBox::Yes;
        // After the reload 20003 is the one row left, and the pop-up's command deletes it without
        // the test choosing it again.
        win.action("N3");
        QCOMPARE(count(env.server()), 3);
        QCOMPARE(win.grid->rowCount(), 0);
        win.button("BitBtn2");   // an empty list: nothing to ask
        // Three questions in all: one answered No and two answered Yes. The click on the empty
        // list added none.
        QCOMPARE(env.ui.shown.size(), 3);
    }

    // The import needs a category; it gets the window's selection.
    void importGuard()
    {
        TestEnv env;
        customers(env.server());
        Window win;
        win.button("BitBtn5");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("请先点击窗体左边类别树型表，选择好类别")});
        win.click(7);
        QStringList seen;
        env.ui.dialogs << [&seen](QDialog *d) {
            seen << d->windowTitle();
            for (const char *n : {"lblNodeCaption", "lblNodeIndex", "lblParentCaption", "lblParentIndex"})
                seen << child<QLabel>(d, n)->text();
            // Rejecting the dialog ends it before any import; the test wants just the captions and
            // ids the window handed over.
            return int(QDialog::Rejected);
        };
        win.button("BitBtn5");
        QCOMPARE(seen, (QStringList{"导入客户", "苏州", "7", "江苏", "3"}));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void categoryCommands()
    {
        TestEnv env;
        customers(env.server());
        Window win;
        win.w.browser()->expandTimerTick();
        // a category with a customer two levels below it is not deleted
        win.click(1);
        win.action("N2");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("此类别下面还有记录，不能删除！")});
        QVERIFY(win.tree->utils()->findNode(1));
        // renaming a category leaves the captions its customers were filed with
        win.click(7);
        // Answers the rename prompt, which opens when N7 is triggered.
        env.ui.dialogs << [](QDialog *d) {
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("苏州市"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        win.action("N7");
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT Caption2 FROM jf_qyb WHERE ID = 7")).toString(),
                 QStringLiteral("苏州市"));
        // The new caption reached jf_qyb, but the customer's own copy in lb still reads 苏州.
        QCOMPARE(row(env.server(), QStringLiteral("20003")).value("lb").toString(), QStringLiteral("苏州"));
        // an empty category is deleted after the question
        win.click(9);
        env.ui.answers << QMessageBox::Yes;
        win.action("N2");
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("你确认要删除\"华南\"吗?"));
        QVERIFY(!win.tree->utils()->findNode(9));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // "新增客户" files under the chosen category; "修改客户" comes back to the edited row
    // by its iid, also when its code changed.
    void newAndEdit()
    {
        TestEnv env;
        customers(env.server());
        Window win;
        win.button("BitBtn9");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )")});
        win.click(7);
        // The new customer takes two clicks here, BitBtn1 to save and then BitBtn2; the edit
        // further down presses BitBtn1 alone.
        env.ui.dialogs << [](QDialog *d) {
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("20005"));
            child<QLineEdit>(d, "Edit2")->setText(QStringLiteral("苏州精工"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            return d->result();
        };
        win.button("BitBtn9");
        QCOMPARE(win.codes(), (QStringList{"20003", "20005"}));   // refreshed after the save
        QCOMPARE(row(env.server(), QStringLiteral("20005")).value("lb").toString(), QStringLiteral("苏州"));

        // The full list by iid is now 20003, 20001, 10002, 32050, 10001, 20005, which makes 32050
        // row 3.
        win.click(0);
        win.clickRow(0);                   // 20003 clicked …
        win.grid->setCurrentRowIndex(3);   // … then 32050 reached with the keyboard
        // The iid is noted before the edit because the dialog changes the code, and the row could
        // not be found again by 32050.
        const int edited = win.grid->value(3, QStringLiteral("iid")).toInt();
        QStringList seen;
        env.ui.dialogs << [&seen](QDialog *d) {
            seen << child<QLineEdit>(d, "Edit1")->text()
                 << QString::number(child<QLabel>(d, "lblNodeCaption")->isVisible());
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("A-32050"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        win.button("BitBtn1");
        // The dialog opened on the current row and not on the last one clicked; "0" says the
        // category label is hidden when editing.
        QCOMPARE(seen, (QStringList{"32050", "0"}));
        QCOMPARE(win.grid->currentValue(QStringLiteral("iid")).toInt(), edited);
        QCOMPARE(win.grid->currentValue(QStringLiteral("khbh")).toString(), QStringLiteral("A-32050"));
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void exportAndMenu()
    {
        TestEnv env;
        customers(env.server());
        TFormmain m;
        m.show();
        // Stopped so that the login cannot come up in the middle of the test.
        m.loginTimer()->stop();
        m.menuItem(QStringLiteral("N20"))->trigger();
        TFormkhgl *w = TFormmain::instance<TFormkhgl>();
        QVERIFY(w);
        QCOMPARE(m.windowTitle(), QStringLiteral("产品报价管理系统 - [客户管理]"));
        const QString file = env.path(QStringLiteral("customers.xls"));
        env.ui.fileNames << file;
        QTest::mouseClick(child<QPushButton>(w, "BitBtn3"), Qt::LeftButton);
        // size() is 0 for a file that does not exist, so this checks both that the file was
        // written and that it has content.
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("数据导出完毕！")});
        QTest::mouseClick(child<QPushButton>(w, "BitBtn4"), Qt::LeftButton);
        QVERIFY(!TFormmain::instance<TFormkhgl>());
        // The instance is gone at once, but the MDI area may drop its subwindow only after events
        // have run, hence the retrying check.
        QTRY_VERIFY(m.mdiArea()->subWindowList().isEmpty());
    }
};

QTEST_MAIN(TestDbCustomerWindow)
#include "test_db_customerwindow.moc"
