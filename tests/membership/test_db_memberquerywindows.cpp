/*
 * Tests five query and statistics windows over the same fixture, with today fixed at 2024-05-31.
 * Window hides their differences: it knows the control names of each kind, fills in the query
 * fields, and reads back the columns as displayed and the total labels. A test normally calls
 * opened(), which fixes the date and fills the database before it builds the form, since the form
 * takes its default dates and staff list from them. Expected sums come from
 * MemberFixture::records(), and the tests differ mainly in which of those rows a window counts.
 */
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "memberfixture.h"
#include "membership/tformjfdhcx.h"
#include "membership/tformkhdhtj.h"
#include "membership/tformxhmxcx.h"
#include "membership/tformxhtj.h"
#include "membership/tformygyjcx.h"
#include "program/tformmain.h"
#include "workbookcheck.h"
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>
#include <memory>

namespace {
// One of the five windows with the names of its controls.
struct Window {
    // The struct is initialised as an aggregate, so make() depends on the order of these fields.
    // Owning the form through unique_ptr makes a Window movable but not copyable.
    std::unique_ptr<QWidget> w;
    const char *from, *to, *fromButton, *toButton, *search, *exportButton, *close;
    const char *name = "Edit1";   // nullptr: none
    // False for a window without the staff box ComboBox1; query() and opening() then leave that
    // box alone.
    bool staff = true;

    static Window make(const QString &kind)
    {
        // The one kind with its own control names and without a staff box, so it spells out every
        // field.
        if (kind == "xhtj")
            return {std::make_unique<TFormxhtj>(),
                    "Edit12",
                    "Edit13",
                    "BitBtn1",
                    "BitBtn2",
                    "spSkinButton4",
                    "spSkinButton7",
                    "spSkinButton6",
                    "Edit1",
                    false};
        // The other four kinds share these names, and the defaults give them a name field and a
        // staff box. The form itself is put in below; a kind that matches none of the names would
        // leave it null.
        Window win{nullptr, "Edit2", "Edit3", "BitBtn4", "BitBtn5", "BitBtn1", "BitBtn2", "BitBtn3"};
        if (kind == "xhmxcx")
            win.w = std::make_unique<TFormxhmxcx>();
        else if (kind == "jfdhcx")
            win.w = std::make_unique<TFormjfdhcx>();
        else
            win.name = nullptr;
        // These two kinds arrive here with name already set to nullptr, as they have no name field
        // to fill.
        if (kind == "ygyjcx")
            win.w = std::make_unique<TFormygyjcx>();
        else if (kind == "khdhtj")
            win.w = std::make_unique<TFormkhdhtj>();
        return win;
    }
    TListGrid *grid() const { return child<TListGrid>(w.get(), "DBGrid1"); }
    QLineEdit *edit(const char *n) const { return child<QLineEdit>(w.get(), n); }
    // Writes every field the window has on each call, so a filter left out of the arguments is
    // emptied instead of staying from the query before. The parameters hide the members of the
    // same name, hence this->.
    void query(const QString &from, const QString &to, const QString &name = QString(), const QString &staffName = QString())
    {
        edit(this->from)->setText(from);
        edit(this->to)->setText(to);
        if (this->name)
            edit(this->name)->setText(name);
        if (staff)
            child<QComboBox>(w.get(), "ComboBox1")->setEditText(staffName);
        QTest::mouseClick(child<QPushButton>(w.get(), search), Qt::LeftButton);
    }
    // Takes the text the user sees, by DisplayRole, so formatting such as a date without its time
    // is part of what is compared.
    QStringList column(const char *field) const
    {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << grid()->gridModel()->data(grid()->gridModel()->index(r, columnOf(field)), Qt::DisplayRole).toString();
        return out;
    }
    // Finds the column by its field, so the tests do not depend on column positions. The result is
    // -1 when no column shows the field.
    int columnOf(const char *field) const
    {
        for (int c = 0; c < grid()->columnCount(); ++c)
            if (grid()->columnField(c) == QLatin1String(field))
                return c;
        return -1;
    }
    // Returns the labels in the order findChildren() meets them, which the expected lists follow.
    // That order differs by window: cost, amount, profit in the consumption windows, but amount,
    // cost, profit in the staff one.
    QStringList totals() const
    {
        QStringList out;
        for (QLabel *l : w->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^sb1Total"))))
            out << l->text();
        return out;
    }
};

// The window of that kind shown over the fixture, today being 2024-05-31.
Window opened(TestEnv &env, const QString &kind)
{
    // The date and the rows must be in place before make() and show(), because the form reads both
    // while it opens. The caller's env has to outlive the returned window, so it is declared
    // first.
    env.ui.fixedNow = MemberFixture::Today;
    MemberFixture::all(env.server());
    Window win = Window::make(kind);
    win.w->show();
    return win;
}
}

class TestDbMemberQueryWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    void opening_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("captions");   // the grid's
        QTest::addColumn<QStringList>("status");     // the status bar's texts
        // Each caption is followed by its value, which is empty until something has been queried.
        const QStringList sums{"总成本金额", "", "总消费金额", "", "总盈利金额", ""};
        QTest::newRow("xhtj") << "xhtj"
                              << "消费统计" << QStringList{"客户姓名", "客户卡号", "成本金额", "消费金额", "盈利金额"}
                              << sums;
        QTest::newRow("xhmxcx") << "xhmxcx"
                                << "消费明细查询"
                                << QStringList{"客户姓名", "客户卡号", "日期", "时间", "操作类型", "成本金额",
                                               "消费金额", "盈利金额", "积分", "备注", "购买类型", "服务员工"}
                                << sums;
        QTest::newRow("jfdhcx") << "jfdhcx"
                                << "积分兑换查询"
                                << QStringList{"客户姓名", "客户卡号", "日期",     "时间",       "操作类型",
                                               "原积分数", "积分数",   "现积分数", "兑换商品名", "兑换所需积分",
                                               "兑换数量", "备注",     "服务员工"}
                                << QStringList();
        QTest::newRow("ygyjcx") << "ygyjcx"
                                << "服务员工业绩统计"
                                << QStringList{"服务员工", "服务客户消费金额", "服务客户成本金额", "服务客户利润金额"}
                                << QStringList{"总消费金额", "", "总成本金额", "", "总利润金额", ""};
        QTest::newRow("khdhtj") << "khdhtj"
                                << "服务员工的客户兑换积分数查询统计" << QStringList{"服务员工", "服务客户兑换积分"}
                                << QStringList{"总兑换积分数", ""};
    }

    // The last 30 days, an empty list, the staff in the staff list's order; nothing queried.
    void opening()
    {
        // QtTest runs this once for each row of opening_data().
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, status);
        TestEnv env;
        Window win = opened(env, kind);
        QCOMPARE(win.w->windowTitle(), title);
        // Thirty days back from 05-31 gives 05-01, so the default range is 31 days with both ends
        // counted.
        QCOMPARE(win.edit(win.from)->text(), QStringLiteral("2024-05-01"));
        QCOMPARE(win.edit(win.to)->text(), QStringLiteral("2024-05-31"));
        QCOMPARE(win.grid()->rowCount(), 0);
        QStringList shown;
        // Only visible columns are compared, in the order the grid reports them.
        for (int c : win.grid()->visibleColumns())
            shown << win.grid()->columnCaption(c);
        QCOMPARE(shown, captions);
        if (win.staff) {
            auto *box = child<QComboBox>(win.w.get(), "ComboBox1");
            QVERIFY(box->isEditable());
            QCOMPARE(box->currentText(), QString());
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QCOMPARE(items, (QStringList{"张伟", "李娜", "李娜娜"}));
        }
        QStringList texts;
        // A window without this status bar gives a null pointer and leaves texts empty, which
        // matches the empty list its data row expects.
        if (auto *bar = win.w->findChild<QStatusBar *>("sb1"))
            for (QLabel *l : bar->findChildren<QLabel *>())
                texts << l->text();
        QCOMPARE(texts, status);
        // isVisibleTo() asks whether the button itself is hidden, independent of whether the
        // window is on screen.
        QVERIFY(!child<QPushButton>(win.w.get(), win.fromButton)->isVisibleTo(win.w.get()));
        // nothing to export yet
        QTest::mouseClick(child<QPushButton>(win.w.get(), win.exportButton), Qt::LeftButton);
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());
    }

    void consumptionTotals()
    {
        TestEnv env;
        Window win = opened(env, "xhtj");
        // the range as opened: the row at 18:30 of the last day counts
        QTest::mouseClick(child<QPushButton>(win.w.get(), win.search), Qt::LeftButton);
        // The members come in code point order of their names: 张 (U+5F20), 李 (U+674E), 王 (U+738B),
        // and then 小 (U+5C0F) before 芳 (U+82B3).
        QCOMPARE(win.column("khxm"), (QStringList{"张三丰", "李四", "王小明", "王芳"}));
        // Costs from 05-01 to 05-31. 王小明 has 100.1 + 0.2 = 100.3. 王芳 has only her gift row of
        // 12.5, since the 50 of 04-30 is too early; 张三丰 has 3, since his row of 06-01 is too late.
        QCOMPARE(win.column("expr1001"), (QStringList{"3", "10", "100.3", "12.5"}));
        QCOMPARE(win.column("expr1002"), (QStringList{"5", "30", "15800.35", "20"}));
        // The sums of the three columns, for instance 3 + 10 + 100.3 + 12.5 = 125.8 for the cost.
        QCOMPARE(win.totals(), (QStringList{"125.8", "15855.35", "15729.55"}));

        // exported as shown, numbers as numbers
        const QString file = env.path(QStringLiteral("totals.xlsx"));
        env.ui.fileNames << file;
        QTest::mouseClick(child<QPushButton>(win.w.get(), win.exportButton), Qt::LeftButton);
        const QJsonArray rows = readXlsxCells(file);
        // One caption row and four members, so sheet row 4 is the third member, 王小明.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(MemberFixture::cell(rows, "E1"), QStringLiteral("盈利金额"));
        QCOMPARE(MemberFixture::cell(rows, "A4"), QStringLiteral("王小明"));
        QCOMPARE(MemberFixture::cell(rows, "D4"), QStringLiteral("15800.35"));
        // The same cell D4 by position: fourth row, fourth cell, and then its type. "n" shows it
        // was written as a number and not as text.
        QCOMPARE(rows[3].toArray()[3].toArray()[1].toString(), QStringLiteral("n"));

        // a card number; nothing found shows zero totals
        win.query(QStringLiteral("2024-05-31"), QStringLiteral("2024-05-31"), QStringLiteral("k001"));
        // The card is matched without regard to case. With the range cut to one day, only the row
        // of 18:30 is left: cost 0.2, amount 0.1, so the profit is negative.
        QCOMPARE(win.column("expr1003"), QStringList{"-0.1"});
        QCOMPARE(win.totals(), (QStringList{"0.2", "0.1", "-0.1"}));
        // Starts one day after the last record, 06-01. The name argument is left out, which also
        // clears the card number typed before.
        win.query(QStringLiteral("2024-06-02"), QStringLiteral("2024-06-30"));
        QCOMPARE(win.grid()->rowCount(), 0);
        QCOMPARE(win.totals(), (QStringList{"0", "0", "0"}));
        QVERIFY(env.ui.shown.isEmpty());

        // both dates are needed; a date that is none is named
        win.query(QString(), QStringLiteral("2024-05-31"));
        win.query(QStringLiteral("2024-05-01"), QStringLiteral(" "));
        // One message for each of the two queries: a field holding just a blank counts as empty.
        QCOMPARE(env.ui.texts(), QStringList(2, QStringLiteral("消费日期不能为空！")));
        env.ui.clear();
        // 2024 is a leap year, but February still ends on the 29th. The message quotes the field's
        // caption and the text as typed.
        win.query(QStringLiteral("2024-02-30"), QStringLiteral("2024-05-31"));
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("“消费日期从”不是有效的日期：2024-02-30")});
        QCOMPARE(win.totals(), (QStringList{"0", "0", "0"}));   // the earlier answer stays
    }

    void consumptionDetailAndPoints()
    {
        TestEnv env;
        Window detail = opened(env, "xhmxcx");
        QTest::mouseClick(child<QPushButton>(detail.w.get(), detail.search), Qt::LeftButton);
        // the gift row of 王芳 is no purchase: not listed
        QCOMPARE(detail.column("khxm"), (QStringList{"张三丰", "李四", "王小明", "王小明"}));
        QCOMPARE(detail.column("gmlx"), (QStringList{"自已购买", "自已购买", "自已购买", "被介绍购买"}));
        // the day of the purchase, whatever time it carries, alike on both engines
        QCOMPARE(detail.column("rq"), (QStringList{"2024-05-10", "2024-05-20", "2024-05-01", "2024-05-31"}));
        // The totals of the consumption statistics less the gift row: 125.8 - 12.5 = 113.3,
        // 15855.35 - 20 = 15835.35 and 15729.55 - 7.5 = 15722.05.
        QCOMPARE(detail.totals(), (QStringList{"113.3", "15835.35", "15722.05"}));
        // both dates emptied: every date; the staff name exactly
        detail.query(QString(), QString(), QString(), QStringLiteral("李娜"));
        // W003 appears once, for the row of 06-01 served by 李娜. The row of 05-10 belongs to 李娜娜
        // and must not match. The cost is therefore 100.1 + 0.2 + 1 = 101.3.
        QCOMPARE(detail.column("khkh"), (QStringList{"W003", "K001", "K001"}));
        QCOMPARE(detail.totals(), (QStringList{"101.3", "15802.35", "15701.05"}));
        detail.query(QString(), QStringLiteral("2024-05-31"), QStringLiteral("王"), QStringLiteral("李"));
        // 李 begins two staff names but is not a whole one, so nothing matches.
        QCOMPARE(detail.grid()->rowCount(), 0);
        QCOMPARE(detail.totals(), (QStringList{"0", "0", "0"}));

        // Made directly and not through opened(), which would insert the whole fixture a second
        // time. The fixed date is still set in env.
        Window points = Window::make("jfdhcx");
        points.w->show();
        QTest::mouseClick(child<QPushButton>(points.w.get(), points.search), Qt::LeftButton);
        // Unlike the consumption lists, this order is not by name; it agrees with the order in
        // which the fixture inserts the exchanges.
        QCOMPARE(points.column("khxm"), (QStringList{"王小明", "王芳", "李四"}));
        QCOMPARE(points.column("jfs"), (QStringList{"-300", "-150.5", "-20"}));
        QCOMPARE(points.column("spmc"), QStringList(3, QStringLiteral("保温杯")));
        QCOMPARE(points.column("rq"), (QStringList{"2024-05-31", "2024-05-02", "2024-05-03"}));
        points.query(QString(), QString(), QStringLiteral("K001"), QStringLiteral("李娜"));
        // Without dates the exchange of 04-01 joins the one of 05-31, which makes three sheet rows
        // with the captions.
        QCOMPARE(points.column("jfs"), (QStringList{"-300", "-100"}));
        const QString file = env.path(QStringLiteral("points.xlsx"));
        env.ui.fileNames << file;
        QTest::mouseClick(child<QPushButton>(points.w.get(), points.exportButton), Qt::LeftButton);
        const QJsonArray rows = readXlsxCells(file);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(MemberFixture::cell(rows, "G1"), QStringLiteral("积分数"));
        QCOMPARE(MemberFixture::cell(rows, "G3"), QStringLiteral("-100"));
        QVERIFY(env.ui.shown.isEmpty());
    }

    void staffWindows()
    {
        TestEnv env;
        Window perf = opened(env, "ygyjcx");
        // empty staff and dates: every row with a staff name, one line each
        perf.query(QString(), QString());
        QCOMPARE(perf.column("ygxm"), (QStringList{"张伟", "李娜", "李娜娜"}));
        // Here expr1001 is the amount spent, not the cost. 张伟 has 80 + 20 = 100, so the gift row
        // counts. 李娜 has 15800.25 + 0.1 + 2 = 15802.35. The 30 of 李四 has no staff name and is
        // missing from the total 15907.35 as well.
        QCOMPARE(perf.column("expr1001"), (QStringList{"100", "15802.35", "5"}));
        QCOMPARE(perf.totals(), (QStringList{"15907.35", "166.8", "15740.55"}));
        perf.query(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-31"), QString(), QStringLiteral("李娜"));
        // In this window the staff name matches from its beginning, so 李娜 also brings 李娜娜; the
        // detail window compares the whole name.
        QCOMPARE(perf.column("ygxm"), (QStringList{"李娜", "李娜娜"}));
        // 15700.15 - 0.1 = 15700.05; the profit of 1 from 06-01 is out of range now.
        QCOMPARE(perf.column("expr1003"), (QStringList{"15700.05", "2"}));
        QCOMPARE(perf.totals(), (QStringList{"15805.35", "103.3", "15702.05"}));

        Window pts = Window::make("khdhtj");
        pts.w->show();
        QTest::mouseClick(child<QPushButton>(pts.w.get(), pts.search), Qt::LeftButton);
        QCOMPARE(pts.column("ygxm"), (QStringList{"张伟", "李娜", "李娜娜"}));
        // The exchanges are stored negative and shown positive here: 150.5 + 300 + 20 = 470.5.
        QCOMPARE(pts.column("expr1001"), (QStringList{"150.5", "300", "20"}));
        QCOMPARE(pts.totals(), QStringList{"470.5"});
        // staff whose members exchanged nothing in the range are not listed
        pts.query(QStringLiteral("2024-04-01"), QStringLiteral("2024-04-30"));
        // The single exchange in April is the 100 points of 王小明, served by 李娜.
        QCOMPARE(pts.column("ygxm"), QStringList{"李娜"});
        QCOMPARE(pts.totals(), QStringList{"100"});
        QVERIFY(env.ui.shown.isEmpty());
    }

    // ">>>" shows only while its field has the focus; a picked date goes in and the focus on.
    void dateButtons()
    {
        TestEnv env;
        Window win = opened(env, "xhtj");
        QApplication::setActiveWindow(win.w.get());
        // Focus is given to widgets of the active window, so without this wait the focus checks
        // below could not be relied on.
        QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
        auto *fromButton = child<QPushButton>(win.w.get(), win.fromButton);
        auto *toButton = child<QPushButton>(win.w.get(), win.toButton);
        win.edit(win.from)->setFocus();
        QTRY_VERIFY(fromButton->isVisible());
        QVERIFY(!toButton->isVisible());
        // Queued before the click: the date dialog is answered by this handler while the click is
        // still being handled.
        env.ui.dialogs << [](QDialog *d) {
            child<QCalendarWidget>(d, "Calendar")->setSelectedDate(QDate(2024, 3, 3));
            QTest::mouseClick(child<QPushButton>(d, "OKBtn"), Qt::LeftButton);
            return d->result();
        };
        fromButton->setFocus();   // a click takes the focus first
        // Moving the focus from the field to its own button must not hide the button, or it would
        // be gone before it could be pressed.
        QVERIFY(fromButton->isVisible());
        QTest::mouseClick(fromButton, Qt::LeftButton);
        QCOMPARE(win.edit(win.from)->text(), QStringLiteral("2024-03-03"));
        QVERIFY(!fromButton->isVisible());
        // The cast gives both sides of the comparison the same pointer type, which the macro's
        // template needs.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(win.edit(win.to)));
        QTRY_VERIFY(toButton->isVisible());
        // cancelled: the field keeps its date
        env.ui.dialogs << [](QDialog *d) {
            QTest::mouseClick(child<QPushButton>(d, "cancelBtn"), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(toButton, Qt::LeftButton);
        QCOMPARE(win.edit(win.to)->text(), QStringLiteral("2024-05-31"));
        // Cancelling leaves the text alone but still puts the button away.
        QVERIFY(!toButton->isVisible());
        child<QLineEdit>(win.w.get(), "Edit1")->setFocus();
        QTRY_VERIFY(!toButton->isVisible() && !fromButton->isVisible());
    }

    // The statistics menu opens, closes and reopens each window.
    void menuItems()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        TFormmain m;
        m.show();
        m.loginTimer()->stop();
        // The second round shows that a window closed by its own button can be opened again from
        // the menu.
        for (int round = 0; round < 2; ++round) {
            m.menuItem(QStringLiteral("N11"))->trigger();
            TFormkhdhtj *w = TFormmain::instance<TFormkhdhtj>();
            QVERIFY(w && w->isVisible());
            QTest::mouseClick(child<QPushButton>(w, "BitBtn3"), Qt::LeftButton);
            QVERIFY(!TFormmain::instance<TFormkhdhtj>());
        }
        m.menuItem(QStringLiteral("s_sjtj"))->trigger();
        QVERIFY(TFormmain::instance<TFormxhtj>());
        m.menuItem(QStringLiteral("s_xhmxcx"))->trigger();   // one child window at a time
        QVERIFY(TFormmain::instance<TFormxhmxcx>());
        // The window replaced may need the event loop to go away, so this waits, while the new
        // instance must exist at once.
        QTRY_VERIFY(!TFormmain::instance<TFormxhtj>());
        child<QPushButton>(&m, "spSkinButton2")->click();
        QVERIFY(TFormmain::instance<TFormjfdhcx>());
        m.menuItem(QStringLiteral("N8"))->trigger();
        QVERIFY(TFormmain::instance<TFormygyjcx>());
        m.CloseAllChildren();
        // Also waited for, so that the windows still to be removed have time to leave the area.
        QTRY_VERIFY(m.mdiArea()->subWindowList().isEmpty());
        QVERIFY(env.ui.shown.isEmpty());
    }
};

QTEST_MAIN(TestDbMemberQueryWindows)
#include "test_db_memberquerywindows.moc"
