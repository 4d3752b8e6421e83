/*
 * Drives the Tyhsqglfm window with simulated mouse input and compares what it shows with the rows
 * it leaves in yhqxb. A test first sets up a TestEnv and any extra operators, then opens a Window,
 * because the window lists the operators that exist at that moment. Clicking a list makes it the
 * active one, which decides the enabled buttons, the red caption and the accessible name. Grants
 * and revokes then go through buttons or double-clicks, and rowsOf reads the result straight from
 * the database. Messages gather in env.ui over the whole test, so an expected list covers
 * everything said since its start.
 */
#include "core/system/operatorstore.h"
#include "core/system/rightsadmin.h"
#include "testenv.h"
#include "app/tyhsqglfm.h"
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {
const QString Hint = QStringLiteral("提示");

// The function lists come from the main window's menu table; this takes one menu's items
// away, for a main function without sub-functions.
void dropSubFunctions(const TestEnv &env, const QString &main)
{
    // A failed QVERIFY in a helper returns from the helper only. The calling test is marked as
    // failed but carries on with its next statement.
    QVERIFY(TestEnv::exec(env.server(), QStringLiteral("delete from scd where ownerename=?"), {main}));
}

// Takes the list by value, so the caller's own order is kept. The sort is case-sensitive by
// character code, which puts capitals first: hand-written expectations must read N17, m_rccl and
// not the reverse.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

void addOperator(const TestEnv &env, const QString &code, const QString &name, const QString &userId)
{
    QVERIFY(OperatorStore(env.server()).insert(code, name, userId, QStringLiteral("1")));
}

// Reads the stored rights without going through the window. Repeated rows stay in the result, so a
// right granted twice makes a comparison fail instead of passing unnoticed.
QStringList rowsOf(const TestEnv &env, const QString &code)
{
    QSqlQuery q(env.server());
    q.prepare(QStringLiteral("select funcename from yhqxb where loginuser=? order by funcename"));
    q.addBindValue(code);
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    // Sorted again here because the database's collation may order upper and lower case
    // differently from QStringList, and callers compare against the latter's order.
    return sorted(out);
}

// Owns the window under test. Tests declare it after their TestEnv, so it is destroyed first,
// while the database and the message recorder still exist.
struct Window {
    // QPointer turns null if the window is deleted by other means, and the delete in the
    // destructor then does nothing.
    QPointer<Tyhsqglfm> w = new Tyhsqglfm;
    Window() { w->show(); }
    ~Window() { delete w; }
    template <class T>
    T *get(const char *name) const
    {
        // Object names are matched exactly, including case: look3 and sb2 are lower-case, Look1
        // and SB1 are not. A wrong name or widget type yields null, which callers dereference at
        // once.
        return w->findChild<T *>(QLatin1String(name));
    }
    QListWidget *list(const char *name) const { return get<QListWidget>(name); }
    QPushButton *button(const char *name) const { return get<QPushButton>(name); }
    void choose(const QString &code) const
    {
        // findText matches the whole text and its case by default, so "ab" cannot select "ab1".
        // Setting the index from code emits currentIndexChanged but not activated, so the window
        // has to react to the former for the name and rights to follow.
        auto *combo = get<QComboBox>("ComboBox1");
        const int i = combo->findText(code);
        QVERIFY(i >= 0);
        combo->setCurrentIndex(i);
    }
    // Searches by the key held in Qt::UserRole, not by the visible caption: the row shown as
    // 产品报价管理 is found as N16. Gives -1 if no row has the key, which callers must rule out before
    // using the result.
    static int rowOf(QListWidget *l, const QString &key)
    {
        for (int r = 0; r < l->count(); ++r)
            if (l->item(r)->data(Qt::UserRole).toString() == key)
                return r;
        return -1;
    }
    QPoint pointOf(QListWidget *l, const QString &key) const
    {
        // The rectangle is in viewport coordinates, which is why the mouse events are sent to
        // viewport() and not to the list itself. The key must be present and its row in view,
        // since nothing here scrolls to it.
        return l->visualItemRect(l->item(rowOf(l, key))).center();
    }
    void click(const char *listName, const QString &key) const
    {
        QListWidget *l = list(listName);
        // An empty key activates a list without picking a row. The point lies 5 pixels from the
        // left and bottom edges, so it is empty space only while the rows do not reach that far
        // down.
        if (key.isEmpty()) {   // empty space
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, QPoint(5, l->viewport()->height() - 5));
            return;
        }
        QVERIFY(rowOf(l, key) >= 0);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, pointOf(l, key));
    }
    void doubleClick(const char *listName, const QString &key) const
    {
        QListWidget *l = list(listName);
        QPoint p(5, l->viewport()->height() - 5);   // empty space unless a key is given
        if (!key.isEmpty()) {
            QVERIFY(rowOf(l, key) >= 0);
            p = pointOf(l, key);
            // A plain click comes first so that the row is already current, and the list active,
            // when the double-click arrives.
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, p);
        }
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, p);
    }
    // Returns keys in row order; callers sort them where the order on screen is not what they
    // check.
    QStringList keys(const char *listName) const
    {
        QStringList out;
        QListWidget *l = list(listName);
        for (int r = 0; r < l->count(); ++r)
            out << l->item(r)->data(Qt::UserRole).toString();
        return out;
    }
    QColor captionColour(const char *label) const { return get<QLabel>(label)->palette().color(QPalette::WindowText); }
};
}

class TestDbRights : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void opensWithListsAndNothingChosen()
    {
        TestEnv env;
        addOperator(env, QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"));
        Window win;
        QCOMPARE(win.w->windowTitle(), QStringLiteral("用户授权管理"));
        // the function lists are the main window's menus and their items
        QCOMPARE(sorted(win.keys("Look1")), (QStringList{"About", "m_czygl", "m_jcsjgl", "m_rccl", "m_xtwh"}));
        win.click("Look1", QStringLiteral("m_rccl"));
        QCOMPARE(sorted(win.keys("look3")), (QStringList{"N16", "N17", "N21"}));
        // The caption is what the user reads, while N16 is the key stored in the rights table;
        // this checks that both sit on the same row.
        QCOMPARE(win.list("look3")->item(Window::rowOf(win.list("look3"), QStringLiteral("N16")))->text(),
                 QStringLiteral("产品报价管理"));
        auto *combo = win.get<QComboBox>("ComboBox1");
        QCOMPARE(combo->currentIndex(), -1);
        // The two entries are admin, already in the test database, and the op1 added above.
        QCOMPARE(combo->count(), 2);
        // Still disabled although a row in Look1 has been clicked by now, as no operator is
        // chosen.
        for (const char *b : {"SB1", "SB3", "SB4", "sb2"})
            QVERIFY2(!win.button(b)->isEnabled(), b);
        QCOMPARE(win.get<QLabel>("Label7")->text(), QStringLiteral("注：权限设置好后，请重新登录系统！"));

        // no code: grants and revokes refuse
        win.doubleClick("Look1", QStringLiteral("m_jcsjgl"));
        win.click("Look2", QString());
        // click() on a disabled button does nothing, so this must hold for the next line to test
        // anything. The button is enabled without an operator, which leaves the refusal to the
        // action itself.
        QVERIFY(win.button("SB3")->isEnabled());
        win.button("SB3")->click();
        win.button("SB4")->click();
        // One message each for the double-click on Look1, SB3 and SB4.
        QCOMPARE(env.ui.texts(), (QStringList(3, QStringLiteral("代号不能为空！"))));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("select count(*) from yhqxb")).toInt(), 0);
    }

    void grantMainFunctionOnce()
    {
        TestEnv env;
        addOperator(env, QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"));
        Window win;
        win.choose(QStringLiteral("op1"));
        QCOMPARE(win.get<QLineEdit>("Edit1")->text(), QStringLiteral("甲"));
        win.click("Look1", QStringLiteral("m_jcsjgl"));
        QCOMPARE(win.w->activeList(), Tyhsqglfm::List::Main);
        QCOMPARE(win.captionColour("Label1"), QColor(Qt::red));
        QCOMPARE(win.captionColour("Label5"), QColor(Qt::black));
        QCOMPARE(win.captionColour("Label2"), QColor(Qt::black));
        QVERIFY(win.button("SB1")->isEnabled() && win.button("sb2")->isEnabled());
        QVERIFY(!win.button("SB3")->isEnabled() && !win.button("SB4")->isEnabled());
        // The main function and its five sub-functions, six rows. A second grant that only
        // inserted would leave twelve.
        const QStringList expected = sorted({"m_jcsjgl", "s_khzlgl", "N12", "N20", "N5", "N19"});   // 1 + n
        win.button("SB1")->click();
        QCOMPARE(rowsOf(env, QStringLiteral("op1")), expected);
        win.button("SB1")->click();   // again: the same 1 + n rows
        QCOMPARE(rowsOf(env, QStringLiteral("op1")), expected);
        QCOMPARE(sorted(win.keys("Look2")), expected);
        // a double-click on a main function does the same
        win.doubleClick("Look1", QStringLiteral("m_jcsjgl"));
        QCOMPARE(rowsOf(env, QStringLiteral("op1")), expected);
        QVERIFY(env.ui.shown.isEmpty());
        // the captions follow the list last focused
        win.click("Look2", QStringLiteral("N12"));
        QCOMPARE(win.captionColour("Label2"), QColor(Qt::red));
        QCOMPARE(win.captionColour("Label1"), QColor(Qt::black));
        QVERIFY(!win.button("SB1")->isEnabled() && win.button("SB3")->isEnabled());
    }

    void grantSubFunctionWithItsMain()
    {
        TestEnv env;
        addOperator(env, QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"));
        addOperator(env, QStringLiteral("op2"), QStringLiteral("乙"), QStringLiteral("003"));
        // Granted before the window opens, to give another operator six rows (one main, five sub)
        // that must neither appear in op1's list nor change with op1's grants.
        QVERIFY(RightsAdmin(env.server()).grantMain(QStringLiteral("op2"), QStringLiteral("m_jcsjgl")));
        Window win;
        win.choose(QStringLiteral("op1"));
        win.click("Look1", QStringLiteral("m_rccl"));
        win.doubleClick("look3", QStringLiteral("N17"));
        QCOMPARE(rowsOf(env, QStringLiteral("op1")), (QStringList{"N17", "m_rccl"}));
        // the list shows the chosen operator's rights only
        QCOMPARE(sorted(win.keys("Look2")), (QStringList{"N17", "m_rccl"}));
        // "授权" on the sub-function list does the same, without repeating rows
        win.click("look3", QStringLiteral("N16"));
        QCOMPARE(win.w->activeList(), Tyhsqglfm::List::Sub);
        win.button("SB1")->click();
        // N16 adds one row only: m_rccl came in with N17 and is not stored a second time.
        QCOMPARE(rowsOf(env, QStringLiteral("op1")), (QStringList{"N16", "N17", "m_rccl"}));
        QCOMPARE(rowsOf(env, QStringLiteral("op2")).size(), 6);
        QVERIFY(env.ui.shown.isEmpty());

        // a double-click with no sub-function to grant
        dropSubFunctions(env, QStringLiteral("m_xtwh"));
        // Clicked after the rows were deleted, so that look3 is filled from the changed menu
        // table.
        win.click("Look1", QStringLiteral("m_xtwh"));
        QCOMPARE(win.list("look3")->count(), 0);
        win.doubleClick("look3", QString());
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("没有选择权限等级，操作无效!")});
        QCOMPARE(env.ui.shown.first().title, Hint);
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Critical);
        // Still the three rows from before: the refused double-click does not grant m_xtwh on its
        // own either.
        QCOMPARE(rowsOf(env, QStringLiteral("op1")).size(), 3);
    }

    void revokeAndRevokeAll()
    {
        TestEnv env;
        addOperator(env, QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"));
        addOperator(env, QStringLiteral("op2"), QStringLiteral("乙"), QStringLiteral("003"));
        RightsAdmin a(env.server());
        QVERIFY(a.grantAll(QStringLiteral("op1")));
        QVERIFY(a.grantAll(QStringLiteral("op2")));
        // Five main functions and fourteen sub-functions.
        QCOMPARE(rowsOf(env, QStringLiteral("op1")).size(), 5 + 14);
        Window win;
        win.choose(QStringLiteral("op1"));
        // a double-click revokes the right, without asking
        win.doubleClick("Look2", QStringLiteral("N12"));
        QVERIFY(!rowsOf(env, QStringLiteral("op1")).contains(QStringLiteral("N12")));
        win.click("Look2", QStringLiteral("m_rccl"));
        win.button("SB3")->click();
        // 19 rows less N12 and m_rccl. Revoking a main function removes just its own row; had N16,
        // N17 and N21 gone with it, 14 would remain.
        QCOMPARE(rowsOf(env, QStringLiteral("op1")).size(), 17);
        QVERIFY(env.ui.shown.isEmpty());
        win.button("SB4")->click();
        // Revoking everything reports its success, unlike the single revokes above, which are
        // silent.
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("用户权限删除成功！")});
        QCOMPARE(rowsOf(env, QStringLiteral("op1")), QStringList());
        QCOMPARE(win.list("Look2")->count(), 0);
        QCOMPARE(rowsOf(env, QStringLiteral("op2")).size(), 19);   // only the chosen operator's rows went
    }

    void grantAllReplacesOnlyThatOperator()
    {
        TestEnv env;
        addOperator(env, QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"));
        addOperator(env, QStringLiteral("K"), QStringLiteral("乙"), QStringLiteral("003"));
        QVERIFY(RightsAdmin(env.server()).grantSub(QStringLiteral("K"), QStringLiteral("m_rccl"), QStringLiteral("N16")));
        Window win;
        win.choose(QStringLiteral("op1"));
        win.click("Look1", QStringLiteral("m_jcsjgl"));
        win.button("sb2")->click();
        // The second press must replace the first set of rows, not add another; rowsOf would show
        // the repeats.
        win.button("sb2")->click();
        QSqlQuery q(env.server());
        // The expected rights come from the menu tables themselves, so this test needs no change
        // when a menu item is added. "union all" keeps every row, in line with the count compared
        // below.
        QVERIFY(q.exec(QStringLiteral("select ownerename from fcd union all select funcename from scd")));
        QStringList all;
        while (q.next())
            all << q.value(0).toString();
        QCOMPARE(rowsOf(env, QStringLiteral("op1")), sorted(all));
        QCOMPARE(win.list("Look2")->count(), all.size());
        QCOMPARE(rowsOf(env, QStringLiteral("K")), (QStringList{"N16", "m_rccl"}));
        QVERIFY(env.ui.shown.isEmpty());
    }

    void administratorIsNeverRestricted()
    {
        TestEnv env;
        Window win;
        win.choose(QStringLiteral("admin"));
        win.click("Look1", QStringLiteral("m_jcsjgl"));
        win.button("SB1")->click();
        // N12 is in look3 only because m_jcsjgl was clicked first.
        win.doubleClick("look3", QStringLiteral("N12"));
        win.button("sb2")->click();
        win.click("Look2", QString());
        win.button("SB3")->click();
        win.button("SB4")->click();
        const QString noNeed = QStringLiteral("超级用户拥有全部权限，无需授权！");
        const QString refused = QStringLiteral("超级用户不能修改!");
        // In order: SB1, the double-click and sb2 are told no grant is needed; SB3 and SB4 are
        // refused.
        QCOMPARE(env.ui.texts(), (QStringList{noNeed, noNeed, noNeed, refused, refused}));
        QCOMPARE(rowsOf(env, QStringLiteral("admin")), QStringList());
    }

    // The red caption is lost on a screen reader: each list has a name, and the active one
    // says so in it; the operator's name field is read-only there too.
    void listsNamedForAssistiveTechnology()
    {
        TestEnv env;
        addOperator(env, QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"));
        Window win;
        const auto name = [&win](const char *list) {
            // The interface is queried afresh on each call, so a changed name is seen. Qt owns the
            // returned object; it must not be deleted here.
            return QAccessible::queryAccessibleInterface(win.list(list))->text(QAccessible::Name);
        };
        QCOMPARE(name("Look1"), QStringLiteral("主要功能"));
        QCOMPARE(name("look3"), QStringLiteral("相关子功能"));
        QCOMPARE(name("Look2"), QStringLiteral("当前使用功能"));
        win.choose(QStringLiteral("op1"));
        // Focus alone marks the list as active; no row has to be selected.
        win.click("look3", QString());
        QCOMPARE(name("look3"), QStringLiteral("相关子功能（当前操作列表）"));
        QCOMPARE(name("Look1"), QStringLiteral("主要功能"));
        win.click("Look2", QString());
        QCOMPARE(name("Look2"), QStringLiteral("当前使用功能（当前操作列表）"));
        QCOMPARE(name("look3"), QStringLiteral("相关子功能"));

        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(win.get<QLineEdit>("Edit1"));
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("姓名"));
        QVERIFY(field->state().readOnly);
        // a combo box is named by its label through the labelled-by relation
        const auto labels =
            QAccessible::queryAccessibleInterface(win.get<QComboBox>("ComboBox1"))->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("代号"));
    }

    void nameLookedUpByExactCode()
    {
        TestEnv env;
        addOperator(env, QStringLiteral("ab1"), QStringLiteral("甲"), QStringLiteral("002"));
        addOperator(env, QStringLiteral("ab"), QStringLiteral("乙"), QStringLiteral("003"));
        RightsAdmin a(env.server());
        QCOMPARE(a.operatorName(QStringLiteral("ab")), QStringLiteral("乙"));
        // "a" begins both codes but equals neither, so a prefix match would show up here as a
        // name.
        QCOMPARE(a.operatorName(QStringLiteral("a")), QString());
        Window win;
        win.choose(QStringLiteral("ab"));
        QCOMPARE(win.get<QLineEdit>("Edit1")->text(), QStringLiteral("乙"));
        win.choose(QStringLiteral("ab1"));
        QCOMPARE(win.get<QLineEdit>("Edit1")->text(), QStringLiteral("甲"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so moc's output has to be included after it, or
// the test's meta-object code is missing at link time.
QTEST_MAIN(TestDbRights)
#include "test_db_rights.moc"
