/*
 * Tests the material list window: its category tree, search, category commands, editor, export and
 * picture window. Each test fills a fresh database with the same four categories and three
 * materials and works through buttons, actions and keys. Dialogs opened by the window are handled
 * by functions queued in env.ui.dialogs, which fill in the dialog, click in it and return its
 * result. They must be queued before the command that opens the dialog. Results are read from the
 * grid, the labels, the messages and the tables.
 */
#include "core/data/menutable.h"
#include "core/data/session.h"
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/tcategorytree.h"
#include "categorylistwindow.h"
#include "testenv.h"
#include "program/tformmain.h"
#include "reference/tformycljgdy.h"
#include "app/helpers/tlistgrid.h"
#include <QAction>
#include <QImage>
#include <QTableView>
#include <QMdiArea>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

namespace {
// Categories 1 金属 › 3 钢材 › 7 板材, and 9 塑料 at the top. Materials: 钢板 under 7, 铝棒
// imported without a category, 圆钢 under 3 (in that iid order).
void fixture(QSqlDatabase db)
{
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("金属")}, QVariantList{3, 1, QStringLiteral("钢材")},
                            QVariantList{7, 3, QStringLiteral("板材")}, QVariantList{9, 0, QStringLiteral("塑料")}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
    // The open parameters are code, name, mnemonic, model, category caption, category ID and the
    // next two ancestors. Both prices are 2, and the deeper ancestor columns are 0 because no path
    // here is longer than three.
    const QString filed = QStringLiteral(
        "INSERT INTO g_ycljgb (clbh, clmcgg, pyzjh, xhgg, dj1, dj2, cllb, jiid, fid, fid2, fid3, fid4, fid5, fid6, "
        "fid7, fid8) VALUES (?, ?, ?, ?, 2, 2, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0)");
    // The last three values are the path upwards: category 7, its parent 3 and that one's parent
    // 1. Listing a whole branch depends on these ancestor columns, so they must agree with the
    // tree above.
    QVERIFY(TestEnv::exec(db, filed,
                          {QStringLiteral("A1"), QStringLiteral("钢板"), QStringLiteral("gb"), QStringLiteral("δ3"),
                           QStringLiteral("板材"), 7, 3, 1}));
    // Leaves out the code and the category columns, so this material is found by the search and
    // under the root, but under no category.
    QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, pyzjh, xhgg, dj1, dj2) VALUES (?, ?, ?, 1, 1)"),
                          {QStringLiteral("铝棒"), QStringLiteral("lb"), QStringLiteral("L5")}));
    // Filed directly under 3, whose parent is 1, so the next ancestor is already 0.
    QVERIFY(TestEnv::exec(db, filed,
                          {QStringLiteral("B1"), QStringLiteral("圆钢"), QStringLiteral("yg"), QStringLiteral("Φ20"),
                           QStringLiteral("钢材"), 3, 1, 0}));
}

// Adds the material name column to the shared test window. The names come in row order, so a
// comparison checks the sorting as well as the content.
struct Window : CategoryListWindow<TFormycljgdy> {
    QStringList names() const { return values("clmcgg"); }
};
}

class TestDbMaterialWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Runs before each test. CurrentCategoryCaption is a global that the window changes, so the
    // session is reset between tests.
    void init() { Session::reset(); }

    // Walks through the window as first opened: all materials listed, no category chosen, then the
    // tree, its list for several nodes, and the search.
    void openBrowseAndSearch()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("原材料价格定义"));
        // The four labels are caption and ID of the chosen category, followed by caption and ID of
        // its parent.
        QCOMPARE(win.labels(), QStringList(4, QString()));   // "请选择" cleared: nothing chosen
        QCOMPARE(win.grid->rowCount(), 3);
        QCOMPARE(win.count(), QStringLiteral("3"));
        // The window itself may not be shown, so isVisible() would prove nothing. isVisibleTo asks
        // whether the button would appear if the window did.
        QVERIFY(!child<QPushButton>(&win.w, "BitBtn10")->isVisibleTo(&win.w));
        auto *timer = child<QTimer>(&win.w, "Timer1");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 500);
        // Calls the tick by hand, so the test need not wait 500 ms. The tick stops the timer, so
        // the tree is opened once and a user can collapse it afterwards.
        win.w.browser()->expandTimerTick();   // the tick after the fill
        QVERIFY(!timer->isActive());
        QVERIFY(win.tree->utils()->root()->isExpanded());
        QVERIFY(win.tree->utils()->findNode(3)->isExpanded());
        win.button("BitBtn9");
        QVERIFY(!win.tree->utils()->root()->isExpanded());
        QVERIFY(!win.tree->utils()->findNode(1)->isExpanded());

        // a tree click lists the node and everything below it in iid order; the count stays
        win.click(1);
        // Category 1 has no material of its own. One comes from 7 and one from 3, and the material
        // without a category is missing.
        QCOMPARE(win.names(), (QStringList{QStringLiteral("钢板"), QStringLiteral("圆钢")}));
        QCOMPARE(win.labels(),
                 (QStringList{QStringLiteral("金属"), QStringLiteral("1"), QStringLiteral("所有"), QStringLiteral("0")}));
        win.click(7);
        QCOMPARE(win.names(), QStringList{QStringLiteral("钢板")});
        QCOMPARE(win.labels(),
                 (QStringList{QStringLiteral("板材"), QStringLiteral("7"), QStringLiteral("钢材"), QStringLiteral("3")}));
        win.click(0);
        // The root lists everything, and only here does the material without a category appear.
        QCOMPARE(win.names(), (QStringList{QStringLiteral("钢板"), QStringLiteral("铝棒"), QStringLiteral("圆钢")}));
        win.click(9);
        // Category 9 is empty, so the grid has no rows, while the count still shows the 3
        // materials of the first fill.
        QCOMPARE(win.grid->rowCount(), 0);
        QCOMPARE(win.count(), QStringLiteral("3"));
        QCOMPARE(CurrentCategoryCaption, QStringLiteral("塑料"));

        // the search: name, mnemonic or model-and-size containing the text, by name
        auto *edit = child<QLineEdit>(&win.w, "Edit1");
        // Types the text, presses the search button and returns the names listed, so that each
        // case below takes one line.
        const auto search = [&](const QString &text) {
            edit->setText(text);
            win.button("BitBtn1");
            QStringList n = win.names();
            return n;
        };
        QCOMPARE(search(QStringLiteral("Φ")), QStringList{QStringLiteral("圆钢")});
        // Unlike a click in the tree, a search does update the count.
        QCOMPARE(win.count(), QStringLiteral("1"));
        QCOMPARE(search(QStringLiteral("板")), QStringList{QStringLiteral("钢板")});
        QStringList both = search(QStringLiteral("g"));
        // Only the mnemonics gb and yg contain the letter; lb does not.
        QCOMPARE(both.size(), 2);
        // The reverse of the iid order seen in the tree lists, which shows that the search sorts
        // by name.
        QCOMPARE(both, (QStringList{QStringLiteral("圆钢"), QStringLiteral("钢板")}));   // ordered by name
        // The quotes are taken as part of the text. No field contains it, so the result is an
        // empty list and no error message.
        QCOMPARE(search(QStringLiteral("b' OR '1'='1")), QStringList());
        QCOMPARE(win.count(), QStringLiteral("0"));
        QVERIFY(env.ui.shown.isEmpty());
    }

    // Runs the tree's commands in a row on one window: first with nothing chosen, then delete, add
    // a child and rename. Later steps use the tree as the earlier ones left it.
    void categoryCommands()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        win.w.browser()->expandTimerTick();

        // nothing selected yet
        for (const char *a : {"N4", "N5", "N2", "N7"})
            win.action(a);
        win.button("BitBtn2");
        // The expected list is four copies of the first text, one for each action, followed by the
        // different text of the button for a new material.
        QCOMPARE(env.ui.texts(), (QStringList{4, QStringLiteral("请先选择一个区域!")}
                                  << QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )")));
        env.ui.clear();

        // a category with a material two levels below it is not deleted; the list shows it
        win.click(1);
        win.action("N2");
        // The refusal comes without a question. The material is filed under 7, so the check has to
        // cover the whole branch and not just materials directly under 1.
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("此类别下面还有记录，不能删除！")});
        QCOMPARE(win.names(), (QStringList{QStringLiteral("钢板"), QStringLiteral("圆钢")}));

        // an empty one is deleted after the question
        env.ui.clear();
        win.click(9);
        // Two answers for two runs of the same command: the first leaves the category in place,
        // the second deletes it.
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        win.action("N2");
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("你确认要删除\"塑料\"吗?"));
        QCOMPARE(env.ui.shown.last().title, QStringLiteral("提示"));
        QVERIFY(win.tree->utils()->findNode(9));
        win.action("N2");
        // The node goes from the tree as well as the row from the table, without reopening the
        // window.
        QVERIFY(!win.tree->utils()->findNode(9));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_qybcl WHERE ID = 9")).toInt(), 0);

        // a child under 板材, the dialog showing where it goes
        win.click(7);
        QStringList shown;
        // The function works on the dialog in place of a user. It reads the labels before
        // clicking, since the click ends the dialog, and returns the result that the window then
        // acts on.
        env.ui.dialogs << [&shown](QDialog *d) {
            shown << d->windowTitle() << child<QLabel>(d, "lblNodeCaption")->text()
                  << child<QLabel>(d, "lblParentCaption")->text();
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("薄板"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        win.action("N5");
        QCOMPARE(shown, (QStringList{QStringLiteral("奖扣设置"), QStringLiteral("板材"), QStringLiteral("钢材")}));
        // The parent of the new category is 7, the node that was chosen, and not 3, which the
        // dialog shows as that node's own parent.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT PID FROM jf_qybcl WHERE Caption2 = ?"),
                                 {QStringLiteral("薄板")})
                     .toInt(),
                 7);

        // rename 钢材: only the materials filed directly under it follow
        win.click(3);
        QString prefilled;
        env.ui.dialogs << [&prefilled](QDialog *d) {
            auto *e = child<QLineEdit>(d, "Edit1");
            // Read before the new name is set, so the check below sees what the dialog offered.
            prefilled = e->text();
            e->setText(QStringLiteral("型钢"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        win.action("N7");
        QCOMPARE(prefilled, QStringLiteral("钢材"));
        // Materials store the category caption as text in cllb, so a rename has to update them
        // too. B1 is filed under 3 and changes; A1 is filed under 7 and keeps its caption,
        // although 3 is its ancestor.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT cllb FROM g_ycljgb WHERE clbh = 'B1'")).toString(),
                 QStringLiteral("型钢"));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT cllb FROM g_ycljgb WHERE clbh = 'A1'")).toString(),
                 QStringLiteral("板材"));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT Caption2 FROM jf_qybcl WHERE ID = 3")).toString(),
                 QStringLiteral("型钢"));
        QCOMPARE(win.tree->utils()->findNode(3)->text(0), QStringLiteral("型钢"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Adds a material from the list and then edits one, checking that the grid is refreshed both
    // times and that the selection is still on the edited row.
    void newAndEditThroughTheEditor()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        win.click(7);
        QStringList seen;
        env.ui.dialogs << [&](QDialog *d) {
            seen << child<QLabel>(d, "lblNodeCaption")->text() << child<QLabel>(d, "lblNodeIndex")->text();
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("花纹板"));
            child<QLineEdit>(d, "Edit4")->setText(QStringLiteral("6"));
            child<QLineEdit>(d, "eclbh")->setText(QStringLiteral("A2"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            // Read after the save: 1 means that the dialog is still open, and the empty name shows
            // that it is ready for another material. This is why the function has to close it with
            // BitBtn2 itself.
            seen << QString::number(d->isVisible()) << child<QLineEdit>(d, "Edit1")->text();
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            return d->result();
        };
        win.button("BitBtn2");
        QCOMPARE(seen, (QStringList{QStringLiteral("板材"), QStringLiteral("7"), QStringLiteral("1"), QString()}));
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        // The new material is filed under the chosen category 7, so it appears in the list that
        // was already open.
        QCOMPARE(win.names(), (QStringList{QStringLiteral("钢板"), QStringLiteral("花纹板")}));   // refreshed by the editor
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT pyzjh FROM g_ycljgb WHERE clbh = 'A2'")).toString(),
                 QStringLiteral("hwb"));

        // "修改" returns to the row that was edited, not to the one clicked before
        win.click(0);
        const QRect first = win.grid->visualRect(win.grid->gridModel()->index(0, 1));
        // A real mouse click on the first row sets the old position. The selection is then moved
        // without the mouse, so the two differ and a return to the wrong one would be noticed.
        QTest::mouseClick(win.grid->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(win.grid->currentValue(QStringLiteral("iid")).toInt(), win.grid->value(0, QStringLiteral("iid")).toInt());
        win.grid->setCurrentRowIndex(2);   // moved with the keyboard
        // The iid is noted before the edit, because the refresh afterwards rebuilds the rows and a
        // row number alone would not prove that it is the same material.
        const int edited = win.grid->value(2, QStringLiteral("iid")).toInt();
        QString name;
        env.ui.dialogs << [&](QDialog *d) {
            name = child<QLineEdit>(d, "Edit1")->text();
            child<QLineEdit>(d, "Edit4")->setText(QStringLiteral("9.5"));
            child<QLineEdit>(d, "Edit7")->setText(QStringLiteral("2024-07-08"));   // the fixture has no date
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        // The editor asks before it updates an existing material, so the answer has to be ready
        // before the button is pressed.
        env.ui.answers << QMessageBox::Yes;
        win.button("BitBtn3");
        QCOMPARE(name, win.grid->value(2, QStringLiteral("clmcgg")).toString());
        // Holds after the refresh: the grid is again on the edited material, and the next line
        // reads its new price of 9.5 from the grid.
        QCOMPARE(win.grid->currentValue(QStringLiteral("iid")).toInt(), edited);
        QCOMPARE(win.grid->currentValue(QStringLiteral("dj2")).toDouble(), 9.5);
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Checks the two buttons that depend on the listed rows, for an empty and a filled list, and a
    // hidden button that changes all materials.
    void exportPicturesAndHiddenButton()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        win.click(9);
        win.button("BitBtn5");    // an empty list exports nothing
        win.button("BitBtn11");   // and has no pictures to show
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());

        win.click(7);
        const QString file = env.path(QStringLiteral("materials.xls"));
        // The name that the export's file dialog will return. The test checks only that the file
        // has content, not its format.
        env.ui.fileNames << file;
        win.button("BitBtn5");
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("数据导出完毕！")});

        QString code;
        // Reads the code that the picture window was opened with and closes it again. With a
        // single row listed, that has to be A1.
        env.ui.dialogs << [&code](QDialog *d) {
            code = child<QLineEdit>(d, "editcp")->text();
            return int(QDialog::Rejected);
        };
        win.button("BitBtn11");
        QCOMPARE(code, QStringLiteral("A1"));

        env.ui.clear();
        // Uses click() on the button because it is hidden, and a simulated mouse click needs a
        // visible widget.
        child<QPushButton>(&win.w, "BitBtn10")->click();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("成功！")});
        // All three materials are changed although only category 7 is listed, so this command does
        // not follow the current list.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_ycljgb WHERE jffs = '重量'")).toInt(),
                 3);
    }

    // A code typed with blanks around it is one code: the pictures saved with the material
    // are listed from its row, also for a row stored with the blanks before.
    void picturesOfACodeWithBlanksAreListed()
    {
        TestEnv env;
        fixture(env.server());
        // Written straight into the table with a blank after the code, so that it is stored as an
        // older row might be, without passing through the editor.
        QVERIFY(TestEnv::exec(
            env.server(),
            QStringLiteral(
                "INSERT INTO g_ycljgb (clbh, clmcgg, dj1, dj2, jiid, fid) VALUES ('M2 ', '角钢', 3, 3, 7, 3)")));
        const QString file = env.path(QStringLiteral("m1.jpg"));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QVERIFY(img.save(file, "JPG"));
        Window win;
        win.click(7);
        env.ui.fileNames << file;
        env.ui.dialogs << [&](QDialog *d) {
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("花纹板"));
            child<QLineEdit>(d, "Edit4")->setText(QStringLiteral("6.75"));
            // The code is typed with a blank at the end, while the picture is saved along with it.
            // Both must end up under a code that the picture window can find.
            child<QLineEdit>(d, "eclbh")->setText(QStringLiteral("M1 "));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn4"), Qt::LeftButton);   // the picture file
            child<QLineEdit>(d, "Edit17")->setText(QStringLiteral("正面"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            return d->result();
        };
        win.button("BitBtn2");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});

        // Selects the material by name, opens its picture window and returns what is listed there.
        // An unknown name gives a text that cannot match, so the comparison fails with the reason
        // instead of using row -1.
        const auto picturesOf = [&](const QString &name) {
            const int r = win.names().indexOf(name);
            if (r < 0)
                return QStringList{QStringLiteral("no row ") + name};
            win.grid->setCurrentRowIndex(r);
            QStringList listed;
            env.ui.dialogs << [&listed](QDialog *d) {
                // The rows are read while the dialog is still open; column 1 is the one that shows
                // the picture's name.
                const QAbstractItemModel *m = child<QTableView>(d, "DBGrid1")->model();
                for (int i = 0; i < m->rowCount(); ++i)
                    listed << m->index(i, 1).data().toString();
                return int(QDialog::Rejected);
            };
            win.button("BitBtn11");
            return listed;
        };
        QCOMPARE(picturesOf(QStringLiteral("花纹板")), QStringList{QStringLiteral("正面")});

        // a picture added to the old row from its picture window is listed there
        const int r = win.names().indexOf(QStringLiteral("角钢"));
        QVERIFY(r >= 0);
        win.grid->setCurrentRowIndex(r);
        env.ui.dialogs << [&](QDialog *d) {
            child<QLineEdit>(d, "Edit1")->setText(file);
            child<QLineEdit>(d, "Edit2")->setText(QStringLiteral("侧面"));
            // The button stores the picture at once, so the window can be closed as rejected and
            // the picture is still there when it is opened again.
            QTest::mouseClick(child<QPushButton>(d, "spSkinButton4"), Qt::LeftButton);
            return int(QDialog::Rejected);
        };
        win.button("BitBtn11");
        // Opens the window a second time, so the result comes from the table and not from what the
        // first window still showed.
        QCOMPARE(picturesOf(QStringLiteral("角钢")), QStringList{QStringLiteral("侧面")});
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Covers the tree used by keyboard, and a category name that is refused.
    void keyboardAndRefusedCategoryNames()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        // Opens the tree, which the Up key below relies on: it moves between visible nodes only.
        win.w.browser()->expandTimerTick();

        // arrows, then Enter or Space, list as a click does
        win.tree->setFocus();
        win.tree->setCurrentItem(win.tree->utils()->findNode(7));
        QTest::keyClick(win.tree, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(win.names(), QStringList{QStringLiteral("钢板")});
        // Moving with an arrow already changes the labels, but the list follows only on Enter or
        // Space, as the next key shows.
        QTest::keyClick(win.tree, Qt::Key_Up);   // 钢材
        QCOMPARE(win.labels().first(), QStringLiteral("钢材"));
        QTest::keyClick(win.tree, Qt::Key_Space);
        QCOMPARE(win.names(), (QStringList{QStringLiteral("钢板"), QStringLiteral("圆钢")}));
        QCOMPARE(CurrentCategoryCaption, QStringLiteral("钢材"));

        // a category named like the root could never be chosen again: refused
        env.ui.dialogs << [](QDialog *d) {
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("所有"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        win.action("N4");
        // The refusal is one message, and the four categories of the fixture are still the only
        // ones.
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("类别名称不能是“所有”，请换一个名称！")});
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_qybcl")).toInt(), 4);
    }

    // Opens the window from the main menu, closes it with its own button, opens it again and
    // finally has the main window close its children.
    void menuItemOpensTheWindow()
    {
        TestEnv env;
        TFormmain m;
        m.show();
        // Stopped so that its timeout cannot fire while the test runs.
        m.loginTimer()->stop();
        m.menuItem(QStringLiteral("s_khzlgl"))->trigger();
        TFormycljgdy *w = TFormmain::instance<TFormycljgdy>();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(m.windowTitle(), QStringLiteral("产品报价管理系统 - [原材料价格定义]"));

        // "返回" closes the window and its frame: no empty maximised frame keeps the title
        QTest::mouseClick(child<QPushButton>(w, "BitBtn6"), Qt::LeftButton);
        // The instance is gone as soon as the click returns, and so is the window name in the
        // title.
        QVERIFY(!TFormmain::instance<TFormycljgdy>());
        QCOMPARE(m.windowTitle(), QStringLiteral("产品报价管理系统"));
        // The frame may be removed only once the event loop runs again, so this is tried
        // repeatedly instead of checked once.
        QTRY_VERIFY(m.mdiArea()->subWindowList().isEmpty());

        // A second opening shows that nothing left from the closed window gets in the way of a new
        // one.
        m.menuItem(QStringLiteral("s_khzlgl"))->trigger();
        w = TFormmain::instance<TFormycljgdy>();
        QVERIFY(w && w->isVisible());
        QVERIFY(env.ui.shown.isEmpty());
        m.CloseAllChildren();
        QTRY_VERIFY(!TFormmain::instance<TFormycljgdy>());
    }
};

QTEST_MAIN(TestDbMaterialWindow)
#include "test_db_materialwindow.moc"
