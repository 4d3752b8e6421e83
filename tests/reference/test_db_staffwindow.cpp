/*
 * Drives the staff list window through searching, deleting, exporting and opening from the main
 * form, and compares the grid, the count label, the database and the exported workbook with fixed
 * expectations. The tests build a TestEnv, fill its server database with fixture() and only then
 * open a window, so the first list already holds the rows. Answers and file names are queued in
 * env.ui before the click that asks for them, and env.ui.shown is read afterwards to see which
 * boxes appeared. Since env is declared before the window, it is destroyed after it.
 */
#include "program/tformmain.h"
#include "stafftestkit.h"
#include "workbookcheck.h"
#include <QJsonDocument>
#include <QMdiArea>
#include <QPushButton>
#include <QtTest>

using namespace StaffKit;

class TestDbStaffWindow : public QObject
{
    Q_OBJECT
private slots:
    // A skip or failure raised in initTestCase() keeps Qt Test from running the other slots, so no
    // test starts without a usable engine.
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void layoutAndFirstList()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        QCOMPARE(win.w->windowTitle(), QStringLiteral("员工信息查询"));
        // isVisibleTo() asks whether the button itself was hidden, whatever the state of the
        // window around it.
        QVERIFY(!child<QPushButton>(win.w, "BitBtn1")->isVisibleTo(win.w));
        QCOMPARE(win.names(), (QStringList{"张三", "张伟", "李四", "王张"}));
        QCOMPARE(win.count(), QStringLiteral("4"));
        QStringList captions;
        for (int c : win.grid->visibleColumns())
            captions << win.grid->columnCaption(c);
        QCOMPARE(captions, (QStringList{"员工姓名", "助记符", "工种", "车间名称", "联系方式", "备注说明"}));
        // In a Qt dialog Enter presses a default or auto-default button, so neither property may
        // be set on any button here, including ones added later.
        for (QPushButton *b : win.w->findChildren<QPushButton *>())
            QVERIFY2(!b->autoDefault() && !b->isDefault(), qPrintable(b->objectName()));
        QVERIFY(env.ui.shown.isEmpty());
    }

    void search_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everyone") << ""
                                  << "" << QStringList{"张三", "张伟", "李四", "王张"};
        // 王张 contains 张 but does not begin with it, so only two of the four rows may come back.
        QTest::newRow("name starts with") << "张"
                                          << "" << QStringList{"张三", "张伟"};
        QTest::newRow("mnemonic starts with") << "z"
                                              << "" << QStringList{"张三", "张伟"};
        QTest::newRow("mnemonic in capitals") << "ZS"
                                              << "" << QStringList{"张三"};
        QTest::newRow("inside the name only") << "三"
                                              << "" << QStringList{};
        // 李四 has the same contact, so this row fails if the two conditions are joined by OR
        // instead of AND.
        QTest::newRow("name and exact contact") << "张"
                                                << "13800138000" << QStringList{"张三"};
        QTest::newRow("contact alone") << ""
                                       << "13800138000" << QStringList{"张三", "李四"};
        // These are the first ten digits of the eleven in 13800138000; a prefix match would list
        // two people.
        QTest::newRow("contact is not a prefix") << ""
                                                 << "1380013800" << QStringList{};
        QTest::newRow("blanks around the texts") << " 李 "
                                                 << " 13800138000 " << QStringList{"李四"};
        // Pasted into the SQL text, this value would close the string and make the condition true
        // for every row; the empty result shows that it is compared as plain text.
        QTest::newRow("quotes stay text") << "张' OR '1'='1"
                                          << "" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, name);
        QFETCH(QString, contact);
        QFETCH(QStringList, expected);
        TestEnv env;
        fixture(env.server());
        Window win;
        QCOMPARE(win.search(name, contact), expected);
        // The label has to follow the list for an empty result too, where it reads 0.
        QCOMPARE(win.count(), QString::number(expected.size()));
        QVERIFY(env.ui.shown.isEmpty());
    }

    void deleteRefreshesTheCount()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        QCOMPARE(win.search(QStringLiteral("张"), QString()), (QStringList{"张三", "张伟"}));
        // Rows count from 0, so this selects 张伟, the second of the two found.
        win.grid->setCurrentRowIndex(1);
        // The first click takes No and must leave both rows; the second takes Yes and deletes.
        // Swapping the two would break the row count checked between the clicks.
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        win.button("spSkinButton3");
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.lastText(), QStringLiteral("您确定要删除选中的记录吗？"));
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("询问"));
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Question);
        QCOMPARE(win.grid->rowCount(), 2);
        win.button("spSkinButton3");
        // the list keeps its search; the count follows the delete
        QCOMPARE(win.names(), QStringList{"张三"});
        QCOMPARE(win.count(), QStringLiteral("1"));
        // The list shows only the search result, so the table is counted as well: 4 fixture rows
        // less 1 leaves 3, which proves that no row outside the selection was lost.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_ygb")).toInt(), 3);
        QCOMPARE(
            TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_ygb WHERE ygxm = ?"), {"张伟"}).toInt(),
            0);

        // a delete the database refuses is said, and the row stays listed
        env.ui.clear();
        // Writes are refused on the window's own connection while reads still work. The switch
        // goes back before the comparisons, so a failing one cannot leave the connection
        // read-only.
        QVERIFY(TestEnv::setReadOnly(env.server(), true));
        env.ui.answers << QMessageBox::Yes;
        win.button("spSkinButton3");
        QVERIFY(TestEnv::setReadOnly(env.server(), false));
        QCOMPARE(
            env.ui.lastText(),
            QStringLiteral("删除员工“张三”失败：数据库不允许写入（数据库文件只读或没有写权限），这次修改没有保存。"));
        QCOMPARE(win.names(), QStringList{"张三"});

        // buttons that need a row do nothing on an empty list
        env.ui.clear();
        // No name or mnemonic matches 赵, which leaves the grid without a current row for the three
        // buttons.
        QCOMPARE(win.search(QStringLiteral("赵"), QString()), QStringList{});
        for (const char *b : {"spSkinButton2", "spSkinButton3", "spSkinButton7"})
            win.button(b);
        QVERIFY(env.ui.shown.isEmpty());
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void exportReadsBack()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        win.search(QString(), QStringLiteral("13800138000"));
        const QString file = env.path(QStringLiteral("员工"));
        // The queued name has no suffix, yet the workbook is read back with .xlsx added, so the
        // export has to append it.
        env.ui.fileNames << file;
        win.button("spSkinButton7");
        QVERIFY(env.ui.shown.isEmpty());
        const QJsonArray rows = readXlsxCells(file + QStringLiteral(".xlsx"));
        // One heading row plus the two people who share the contact; the search narrows what is
        // exported.
        QCOMPARE(rows.size(), 3);
        const auto compact = [&rows](int r) {
            return QString::fromUtf8(QJsonDocument(rows[r].toArray()).toJson(QJsonDocument::Compact));
        };
        QCOMPARE(compact(0), QStringLiteral(R"([["A1","s","员工姓名"],["B1","s","助记符"],["C1","s","工种"],["D1","s","车间名称"],)"
                                            R"(["E1","s","联系方式"],["F1","s","备注说明"]])"));
        // a telephone number stays text, never a number in exponent form
        QCOMPARE(compact(1), QStringLiteral(R"([["A2","s","张三"],["B2","s","zs"],["C2","s","车工"],["D2","s","一车间"],)"
                                            R"(["E2","s","13800138000"],["F2","s","夜班"]])"));
        QCOMPARE(compact(2), QStringLiteral(R"([["A3","s","李四"],["B3","s","ls"],["C3","s","车工"],["D3","s","一车间"],)"
                                            R"(["E3","s","13800138000"],["F3","s","返聘"]])"));
        QCOMPARE(env.ui.opened.size(), 1);
    }

    void menuItemOpensTheWindow()
    {
        TestEnv env;
        fixture(env.server());
        TFormmain m;
        m.show();
        // The login timer is stopped right after show(), before any events are processed, so it
        // cannot fire in the middle of the test.
        m.loginTimer()->stop();
        m.menuItem(QStringLiteral("N5"))->trigger();
        TFormygcx *w = TFormmain::instance<TFormygcx>();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(child<TListGrid>(w, "DBGrid1")->rowCount(), 4);
        QTest::mouseClick(child<QPushButton>(w, "spSkinButton6"), Qt::LeftButton);
        // The window may go only once the event loop runs again, so the check is repeated until
        // the instance is gone.
        QTRY_VERIFY(!TFormmain::instance<TFormygcx>());
        QVERIFY(m.mdiArea()->subWindowList().isEmpty());
        QVERIFY(env.ui.shown.isEmpty());
    }
};

QTEST_MAIN(TestDbStaffWindow)
#include "test_db_staffwindow.moc"
