/*
 * Drives the window of processes and prices: the name box that fills as one types, the search, the
 * category tree, the editor dialog, deletion and export. fixture() fills the category and process
 * tables before a Window is constructed, since the window shows its data from the start. Two ways
 * of listing meet here: a name search sorts by name and sets the count, while a click in the tree
 * lists a branch in iid order and leaves the count alone. Dialog handlers and answers are queued
 * in env.ui before the click that needs them.
 */
#include "app/helpers/tcategorytree.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "core/files/workbookreader.h"
#include "program/tformmain.h"
#include "reference/tformgxmcjgdj.h"
#include "categorylistwindow.h"
#include "testenv.h"
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// The clock for newProcess(), where the editor must propose this day for the new record.
const QDateTime Now(QDate(2024, 3, 5), QTime(9, 30));

// Categories 2 车加工 › 5 数控车 › 8 精车, and 11 热处理 at the top. Processes, in iid order:
// 数控精车 under 8, 车削 under 5, 淬火 imported without a category, 车削螺纹 under 2,
// 攻丝M_6 and 攻丝MX6 without one.
void fixture(QSqlDatabase db)
{
    // Each row is ID, PID and caption, and PID 0 marks the top level. The chain 2, 5, 8 is three
    // levels deep, so tests can tell a direct parent from a more distant one.
    for (const auto &row : {QVariantList{2, 0, "车加工"}, QVariantList{5, 2, "数控车"}, QVariantList{8, 5, "精车"},
                            QVariantList{11, 0, "热处理"}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybgxmc (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
    // jiid is the category a process is filed under, fid its parent and fid2 the parent of that;
    // for category 8 these are 8, 5 and 2. The levels above are written as 0.
    const QString filed = QStringLiteral("INSERT INTO g_jgdjb (gxmc, pyzjh, dj1, dj2, dw, bzsm, mclb, jiid, fid, fid2, "
                                         "fid3, fid4, fid5, fid6, fid7, fid8, "
                                         "dldj, jxdj, jgfs, drq, sfzl, sfrcl, sfbmcl, sfag) VALUES (?, ?, ?, ?, ?, ?, "
                                         "?, ?, ?, ?, 0, 0, 0, 0, 0, 0, ?, ?, ?, ?, "
                                         "?, ?, ?, ?)");
    const QVariant day = SqlDialect::toDb(db, QDate(2023, 6, 1));
    // dj1 and dj2 differ on purpose here, so that editProcess() can tell which of the two each
    // field shows and which figure is saved.
    QVERIFY(TestEnv::exec(db, filed,
                          {"数控精车", "skjc", 1234567.5, 15800.25, "小时", "精车外圆", "精车", 8, 5, 2, 0.1, 2.5,
                           "计时", day, false, false, false, false}));
    QVERIFY(TestEnv::exec(
        db, filed, {"车削", "cx", 30, 30, "件", "", "数控车", 5, 2, 0, 0, 0, "单个", day, false, false, false, true}));
    // Unit, category and day are left out, so reading this row also covers columns that were never
    // filled.
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO g_jgdjb (gxmc, pyzjh, dj1, dj2, bzsm, sfzl, sfrcl) "
                                         "VALUES ('淬火', 'ch', 8, 8, '导入', ?, ?)"),
                          {true, true}));
    QVERIFY(TestEnv::exec(
        db, filed, {"车削螺纹", "cxlw", 40, 40, "件", "", "车加工", 2, 0, 0, 0, 0, "", day, false, false, false, false}));
    for (const char *n : {"攻丝M_6", "攻丝MX6"})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_jgdjb (gxmc, dj1, dj2, dw) VALUES (?, 5, 5, '个')"),
                              {QString::fromUtf8(n)}));
}

// The base class is constructed first, so w already exists when the initializer of combo searches
// it. The grid, tree, count and button helpers come from the base.
struct Window : CategoryListWindow<TFormgxmcjgdj> {
    QComboBox *combo = child<QComboBox>(&w, "ComboBox1");
    QStringList names() const { return values("gxmc"); }
    // Searches by a name that is in the box; for any other, findText() gives -1 and no item stays
    // selected. Names only being typed go through the type() helper of nameBoxReadsWhatIsTyped()
    // instead.
    void choose(const QString &name)
    {
        combo->setCurrentIndex(combo->findText(name));
        button("BitBtn1");
    }
    // Makes the row current and then clicks the middle of its first cell. The rectangle is in
    // viewport coordinates, so the viewport receives the click.
    void clickRow(int row)
    {
        grid->setCurrentRowIndex(row);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->gridModel()->index(row, 0)).center());
    }
};

// The column goes into the statement as text because SQL cannot bind an identifier, so pass only
// fixed column names. The process name is bound as a value.
QVariant stored(QSqlDatabase db, const QString &column, const QString &name)
{
    return TestEnv::scalar(db, QStringLiteral("SELECT %1 FROM g_jgdjb WHERE gxmc = ?").arg(column), {name});
}
}

class TestDbProcessWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    // The name box holds what the typed text leads to, never every process: at most 50
    // names after "所有", those beginning with the text once it is typed (its "_" itself), and
    // a typed beginning searches as a chosen name does.
    void nameBoxReadsWhatIsTyped()
    {
        TestEnv env;
        fixture(env.server());
        // With the six of the fixture this makes 126 processes, well over the limit of 50 names.
        for (int i = 0; i < 120; ++i)
            QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO g_jgdjb (gxmc, dj1, dj2) VALUES (?, 2.5, 2.5)"),
                                  {QStringLiteral("折弯%1").arg(i, 3, 10, QLatin1Char('0'))}));
        Window win;
        const auto items = [&win] {
            QStringList out;
            for (int i = 0; i < win.combo->count(); ++i)
                out << win.combo->itemText(i);
            return out;
        };
        // 50 names and "所有".
        QCOMPARE(win.combo->count(), 51);
        QCOMPARE(items().first(), QStringLiteral("所有"));
        QCOMPARE(win.combo->currentText(), QStringLiteral("所有"));
        // Sends real key events, because a line edit emits textEdited for keys but not for
        // setText(). Key_unknown is enough, as the character inserted comes from the event's text.
        const auto type = [&win](const QString &text) {
            win.combo->lineEdit()->clear();
            // key by key, as typed (an input method's text for the Chinese ones)
            for (const QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(win.combo->lineEdit(), &press);
            }
        };
        // the names are read a moment after the last key
        type(QStringLiteral("车削"));
        // The names arrive after a short delay, so the comparison is repeated with the event loop
        // running until it holds or times out. A plain QCOMPARE would still see the old list.
        QTRY_COMPARE(items(), (QStringList{"所有", "车削", "车削螺纹"}));
        // Refilling the box must not disturb what was typed, or the user would lose the text
        // between two keys.
        QCOMPARE(win.combo->currentText(), QStringLiteral("车削"));
        win.button("BitBtn1");
        QCOMPARE(win.names(), (QStringList{"车削", "车削螺纹"}));
        type(QStringLiteral("攻丝M_"));
        // 攻丝MX6 would be listed as well if the "_" were taken as a wildcard.
        QTRY_COMPARE(items(), (QStringList{"所有", "攻丝M_6"}));
        type(QStringLiteral("折弯11"));
        // The names run from 折弯000 to 折弯119, so ten begin with 折弯11; with "所有" that makes 11.
        // 折弯011 does not count, as only the beginning is compared.
        QTRY_COMPARE(items().size(), 11);   // 所有, 折弯110 … 折弯119
        type(QStringLiteral("无此工序"));
        QTRY_COMPARE(items(), QStringList{"所有"});
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void openSearchAndBrowse()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("工序名称及加工单价管理"));
        QStringList items;
        for (int i = 0; i < win.combo->count(); ++i)
            items << win.combo->itemText(i);
        QCOMPARE(items, (QStringList{"所有", "攻丝MX6", "攻丝M_6", "数控精车", "淬火", "车削", "车削螺纹"}));
        QCOMPARE(win.combo->maxVisibleItems(), 40);
        // typed into, so that it reads only the names the text leads to (nameBoxReadsWhatIsTyped)
        QVERIFY(win.combo->isEditable());
        QCOMPARE(win.combo->currentText(), QStringLiteral("所有"));
        // Relies on box and grid sorting alike, both by code point: 攻 (U+653B), 数 (U+6570), 淬
        // (U+6DEC), 车 (U+8F66).
        QCOMPARE(win.names(), items.mid(1));   // every process, by name
        QCOMPARE(win.count(), QStringLiteral("6"));
        QStringList captions;
        for (int c : win.grid->visibleColumns())
            captions << win.grid->columnCaption(c);
        QCOMPARE(captions, (QStringList{"工序名称", "加工单价", "加工费计量单位", "备注说明", "名称助记符"}));
        QCOMPARE(win.grid->value(0, QStringLiteral("dj2")).toDouble(), 5.0);

        auto *timer = child<QTimer>(&win.w, "Timer1");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 300);
        // The timer is active after the window is shown and stops by itself. The tree is checked
        // only then, when category 5 must be expanded.
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 3000);
        QVERIFY(win.tree->utils()->findNode(5)->isExpanded());

        // a name lists the processes whose names begin with it, by name; "_" is itself
        win.choose(QStringLiteral("车削"));
        QCOMPARE(win.names(), (QStringList{"车削", "车削螺纹"}));
        QCOMPARE(win.count(), QStringLiteral("2"));
        win.choose(QStringLiteral("攻丝M_6"));
        QCOMPARE(win.names(), QStringList{"攻丝M_6"});

        // the tree: the node and everything below it, in iid order; the count stays
        win.click(2);
        // All three are in the branch of category 2: 车削螺纹 directly, 车削 through fid and 数控精车
        // through fid2.
        QCOMPARE(win.names(), (QStringList{"数控精车", "车削", "车削螺纹"}));
        win.click(5);
        QCOMPARE(win.names(), (QStringList{"数控精车", "车削"}));
        win.click(0);
        // Node 0 lists every process, including the three without a category.
        QCOMPARE(win.names(), (QStringList{"数控精车", "车削", "淬火", "车削螺纹", "攻丝M_6", "攻丝MX6"}));
        // Still the 1 from the search for 攻丝M_6, although six rows are listed.
        QCOMPARE(win.count(), QStringLiteral("1"));
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());
    }

    // "删除" asks, deletes the current row, lists the search result again with its count.
    void deleteProcess()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        win.click(11);   // an empty node: nothing to delete, nothing asked
        win.button("BitBtn4");
        win.button("BitBtn3");
        win.button("BitBtn5");
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());

        // The search comes before the tree click, so the grid shows category 5 while the box still
        // says 车削. The delete must go back to the search and not to the category.
        win.choose(QStringLiteral("车削"));
        win.click(5);
        win.clickRow(1);   // 车削
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        win.button("BitBtn4");
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("您确定要删除选择的这条记录吗？"));
        QCOMPARE(env.ui.shown.last().title, QStringLiteral("询问"));
        QCOMPARE(win.names(), (QStringList{"数控精车", "车削"}));
        win.button("BitBtn4");
        // The search gave 车削 and 车削螺纹. With 车削 deleted one row is left, and 数控精车, listed a moment
        // ago through the tree, is gone from the grid.
        QCOMPARE(win.names(), QStringList{"车削螺纹"});   // the search of ComboBox1 again
        QCOMPARE(win.count(), QStringLiteral("1"));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_jgdjb")).toInt(), 5);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void categoryCommands()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        // nothing selected: every command refuses, "编辑类别" too
        for (const char *a : {"N4", "N5", "N2", "N7"})
            win.action(a);
        win.button("BitBtn2");
        // The list constructor repeats the first message four times, once for each action, and the
        // button adds its own wording as the fifth.
        QCOMPARE(env.ui.texts(), (QStringList(4, QStringLiteral("请先选择一个区域!"))
                                  << QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )")));
        env.ui.clear();

        // Category 2 has category 5 below it and 车削螺纹 filed in it, so the command must refuse.
        win.click(2);
        win.action("N2");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("此类别下面还有记录，不能删除！")});

        // a rename rewrites the caption of the processes filed directly under the node
        win.click(5);
        env.ui.dialogs << [](QDialog *d) {
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("数控车床"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        win.action("N7");
        // 车削 is filed under 5 and takes the new caption. 数控精车 belongs to 8, a level further down,
        // and keeps 精车.
        QCOMPARE(stored(env.server(), "mclb", "车削").toString(), QStringLiteral("数控车床"));
        QCOMPARE(stored(env.server(), "mclb", "数控精车").toString(), QStringLiteral("精车"));
        QCOMPARE(win.tree->utils()->findNode(5)->text(0), QStringLiteral("数控车床"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // "新增" hands the editor the category and a new record; what the editor saves is listed,
    // but the name list of ComboBox1 stays as it was filled at show.
    void newProcess()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        fixture(env.server());
        Window win;
        // Category 8 has both a parent and a grandparent, so the editor's labels and the stored
        // fid2 can both be checked.
        win.click(8);
        QStringList seen;
        env.ui.dialogs << [&seen](QDialog *d) {
            auto text = [d](const char *n) { return child<QLineEdit>(d, n)->text(); };
            auto combo = [d](const char *n) { return child<QComboBox>(d, n)->currentText(); };
            QStringList units;
            auto *cbdw = child<QComboBox>(d, "cbdw");
            for (int i = 0; i < cbdw->count(); ++i)
                units << cbdw->itemText(i);
            // Three empty edits and three combo boxes are joined into one string each, so a single
            // stray value would show in the comparison.
            seen << d->windowTitle() << child<QLabel>(d, "lblNodeCaption")->text()
                 << child<QLabel>(d, "lblNodeIndex")->text() << child<QLabel>(d, "lblParentCaption")->text()
                 << child<QLabel>(d, "lblParentIndex")->text()
                 << QString::number(child<QLabel>(d, "lblNodeCaption")->isVisibleTo(d)) << units.join(',')
                 << text("Edit1") + text("Edit2") + text("Edit3")
                 << combo("ComboBox2") + combo("ComboBox3") + combo("ComboBox4") << text("Edit4");
            // Only name, price and unit are entered; the category fields checked at the end must
            // come from the selected node.
            child<QLineEdit>(d, "Edit8")->setText(QStringLiteral("精车内孔"));
            child<QLineEdit>(d, "Edit3")->setText(QStringLiteral("45.5"));
            child<QComboBox>(d, "cbdw")->setEditText(QStringLiteral("小时"));
            // The first button saves and leaves the dialog open, the second closes it. Without the
            // second the handler would return while the dialog is still shown.
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn3"), Qt::LeftButton);
            return d->result();
        };
        win.button("BitBtn2");
        QCOMPARE(seen, (QStringList{"编辑工序名称及加工单价", "精车", "8", "数控车", "5", "1", "个,件,小时", "",
                                    "否否否", "2024-03-05"}));
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        // The new record has the highest iid and so comes last in the category's list.
        QCOMPARE(win.names(), (QStringList{"数控精车", "精车内孔"}));   // the node's list again
        QCOMPARE(win.combo->findText(QStringLiteral("精车内孔")), -1);
        QCOMPARE(stored(env.server(), "mclb", "精车内孔").toString(), QStringLiteral("精车"));
        // Category 8 lies under 5, and 5 under 2, so 2 is the grandparent stored in fid2.
        QCOMPARE(stored(env.server(), "fid2", "精车内孔").toInt(), 2);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // "修改" fills the editor from the row, and returns to the edited row afterwards.
    void editProcess()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        win.clickRow(0);                   // clicked: 攻丝MX6
        // Clicked row and current row now differ, and the editor must be filled from the current
        // one.
        win.grid->setCurrentRowIndex(2);   // moved with the keyboard to 数控精车
        QStringList seen;
        env.ui.dialogs << [&seen](QDialog *d) {
            for (const char *n : {"Edit8", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"})
                seen << child<QLineEdit>(d, n)->text();
            for (const char *n : {"cbdw", "ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5", "cbjgfs"})
                seen << child<QComboBox>(d, n)->currentText();
            seen << QString::number(child<QLabel>(d, "Label12")->isVisibleTo(d))
                 << QString::number(child<QLabel>(d, "lblNodeCaption")->isVisibleTo(d));
            child<QLineEdit>(d, "Edit5")->setText(QStringLiteral("精车外圆，留磨量0.2"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            return d->result();
        };
        // Saving a record under its unchanged name finds that name already stored, so the program
        // asks before updating; without this answer the edit would not go through.
        env.ui.answers << QMessageBox::Yes;
        win.button("BitBtn3");
        // The four 否 are the four flags stored as false, and 1234567.5 must appear in full,
        // without an exponent. The two zeros at the end say that Label12 and the category caption
        // are hidden, whereas the caption is visible for a new record.
        QCOMPARE(seen, (QStringList{"数控精车", "skjc", "1234567.5", "15800.25", "2023-06-01", "精车外圆", "0.1", "2.5",
                                    "小时", "否", "否", "否", "否", "计时", "0", "0"}));
        QCOMPARE(env.ui.texts(), (QStringList{"存在相同的材料编号，您确定要更新此条记录吗？", "修改成功！"}));
        // The list is read again after the edit, so the current row has to be found anew; both the
        // name and the changed note are checked on it.
        QCOMPARE(win.grid->currentValue(QStringLiteral("gxmc")).toString(), QStringLiteral("数控精车"));
        QCOMPARE(win.grid->currentValue(QStringLiteral("bzsm")).toString(), QStringLiteral("精车外圆，留磨量0.2"));
        // Edit2 showed 1234567.5 from dj1 and Edit3 showed 15800.25 from dj2. After the save dj1
        // holds the figure from Edit3.
        QCOMPARE(stored(env.server(), "dj1", "数控精车").toDouble(), 15800.25);   // the price, as it was
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // The export writes the program's own .xls, which the import reader takes back.
    void exportReadsBack()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        // One process is listed, so the workbook has two rows: the heading and row 1 with the
        // data.
        win.choose(QStringLiteral("数控精车"));
        const QString file = env.path(QStringLiteral("processes.xls"));
        env.ui.fileNames << file;
        win.button("BitBtn5");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("数据导出完毕！")});
        WorkbookReader book;
        QVERIFY2(book.open(file), qPrintable(book.errorString()));
        QCOMPARE(book.kind(), WorkbookReader::Kind::OwnXls);
        QCOMPARE(book.rowCount(), 2);
        QStringList cells;
        for (int c = 0; c < book.columnCount(); ++c)
            cells << book.cellText(1, c);
        // Looks for the values anywhere in the row, so the test does not depend on the order of
        // the exported columns.
        QVERIFY2(cells.contains(QStringLiteral("15800.25")) && cells.contains(QStringLiteral("数控精车")),
                 qPrintable(cells.join('|')));
    }

    void menuItemOpensTheWindow()
    {
        TestEnv env;
        TFormmain m;
        m.show();
        // Stopped before events are handled, so the login timer cannot interrupt the test.
        m.loginTimer()->stop();
        QVERIFY(m.menuItem(QStringLiteral("N12"))->isVisible());
        m.menuItem(QStringLiteral("N12"))->trigger();
        TFormgxmcjgdj *w = TFormmain::instance<TFormgxmcjgdj>();
        QVERIFY(w && w->isVisible());
        QTest::mouseClick(child<QPushButton>(w, "BitBtn6"), Qt::LeftButton);
        // The instance may disappear only after further events, so the check is repeated until it
        // has.
        QTRY_VERIFY(!TFormmain::instance<TFormgxmcjgdj>());
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());
    }
};

// The class has Q_OBJECT and is defined in this source file, so its generated .moc must be
// included below the class definition, or the test does not link.
QTEST_MAIN(TestDbProcessWindow)
#include "test_db_processwindow.moc"
