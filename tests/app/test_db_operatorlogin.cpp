// The operator and rights windows inside the main window, and what the next login makes of
// their changes.
#include "logintestkit.h"
#include "core/data/passwordverifier.h"
#include "core/data/session.h"
#include "app/tdialogfm.h"
#include "program/tformmain.h"
#include "app/tmmlr1_fm.h"
#include "app/tuserfm.h"
#include "app/tyhsqglfm.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// Items that need no granted right; what remains when an operator's rights have all been
// withdrawn.
const QStringList Always = {"N9", "N4", "n22"};

// A program start: main window shown and logged in with the code and password.
std::unique_ptr<TFormmain> loggedIn(TestEnv &env, const QString &code, const QString &password)
{
    // Returns the window whether or not the login succeeded, so callers check LoginSucceeded
    // themselves. The login timer is stopped after show() and its handler called directly;
    // otherwise the timer could start a second login with no handler queued.
    auto m = std::make_unique<TFormmain>();
    m->show();
    m->loginTimer()->stop();
    env.ui.dialogs << LoginKit::attempts({{code, password}});
    m->Timer1Timer();
    return m;
}

// Looks only at the names passed in: an item missing from the list goes unnoticed even if it is
// wrongly enabled.
QSet<QString> enabledOf(TFormmain &m, const QStringList &names)
{
    QSet<QString> on;
    for (const QString &n : names)
        if (m.itemEnabled(n))
            on.insert(n);
    return on;
}

Tuserfm *openOperators(TFormmain &m)
{
    m.menuItem(QStringLiteral("s_xzczy"))->trigger();
    Tuserfm *w = TFormmain::instance<Tuserfm>();
    // Stops the window's timer and fires its timeout by hand, so the delayed work is done before
    // the function returns. invokeMethod is used because timeout is a private signal of QTimer.
    // The result is null if the menu item opened no window.
    if (w) {
        w->Timer1->stop();
        QMetaObject::invokeMethod(w->Timer1, "timeout");
    }
    return w;
}

Tyhsqglfm *openRights(TFormmain &m, const QString &code)
{
    m.menuItem(QStringLiteral("s_czysqgl"))->trigger();
    Tyhsqglfm *w = TFormmain::instance<Tyhsqglfm>();
    if (w) {
        // findText gives -1 for a code that is not listed, which leaves the combo box without a
        // selection instead of on another operator.
        auto *combo = w->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        combo->setCurrentIndex(combo->findText(code));
    }
    return w;
}

QPoint pointOf(QListWidget *l, const QString &key)
{
    // Finds the row by the key in its UserRole data, not by the text shown. The point is in
    // viewport coordinates, so clicks must go to l->viewport(). An unknown key gives the point (0,
    // 0).
    for (int r = 0; r < l->count(); ++r)
        if (l->item(r)->data(Qt::UserRole).toString() == key)
            return l->visualItemRect(l->item(r)).center();
    return {};
}

// Adds an operator through the operator window, as a person would.
void addThroughWindow(TestEnv &env, Tuserfm *w, const QString &code, const QString &userId, const QString &password)
{
    w->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
    w->findChild<QLineEdit *>(QStringLiteral("DBEdit1"))->setText(code);
    w->findChild<QLineEdit *>(QStringLiteral("DBEdit2"))->setText(code);
    w->findChild<QLineEdit *>(QStringLiteral("DBEdit3"))->setText(userId);
    // Queued before the click on spSkinButton5, because the password dialog opens and closes
    // within that click. The dialog is filled by key strokes, so its input rules apply as they do
    // for a person.
    env.ui.dialogs << [password](QDialog *d) {
        QTest::keyClicks(static_cast<TDialogfm *>(d)->Edit1, password);
        static_cast<TDialogfm *>(d)->okButton->click();
        return d->result();
    };
    w->findChild<QPushButton *>(QStringLiteral("spSkinButton5"))->click();
}
}

// Inner blocks stand for separate program starts: the main window is destroyed at the end of each,
// while the TestEnv and its database live on. What one login changed can therefore reach the next
// only through stored data.
class TestDbOperatorLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void windowsOpenFromTheirMenuItems()
    {
        TestEnv env;
        auto m = loggedIn(env, QStringLiteral("admin"), QStringLiteral("1"));
        QVERIFY(LoginSucceeded);
        Tuserfm *users = openOperators(*m);
        QVERIFY(users);
        QCOMPARE(m->mdiArea()->subWindowList().size(), 1);
        QCOMPARE(users->mode(), Tuserfm::Mode::Browse);
        QVERIFY(openRights(*m, QStringLiteral("admin")));
        QVERIFY(!TFormmain::instance<Tuserfm>());   // one child window at a time
        QCOMPARE(m->mdiArea()->subWindowList().size(), 1);
        // "关闭" closes the rights window and clears its instance
        TFormmain::instance<Tyhsqglfm>()->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        // The window may go only after the click has returned, so the QTRY macros handle events
        // and repeat the check until it holds or times out.
        QTRY_VERIFY(!TFormmain::instance<Tyhsqglfm>());
        QTRY_COMPARE(m->mdiArea()->subWindowList().size(), 0);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void rightsTakeEffectAtTheNextLogin()
    {
        TestEnv env;
        {
            auto m = loggedIn(env, QStringLiteral("admin"), QStringLiteral("1"));
            addThroughWindow(env, openOperators(*m), QStringLiteral("op1"), QStringLiteral("002"), QStringLiteral("12"));
            Tyhsqglfm *w = openRights(*m, QStringLiteral("op1"));
            auto *mains = w->findChild<QListWidget *>(QStringLiteral("Look1"));
            auto *subs = w->findChild<QListWidget *>(QStringLiteral("look3"));
            // Order matters: choosing m_jcsjgl on the left fills the second list, and only then
            // does pointOf find N12 there. The double click grants the item.
            QTest::mouseClick(mains->viewport(), Qt::LeftButton, {}, pointOf(mains, QStringLiteral("m_jcsjgl")));
            QTest::mouseClick(subs->viewport(), Qt::LeftButton, {}, pointOf(subs, QStringLiteral("N12")));
            QTest::mouseDClick(subs->viewport(), Qt::LeftButton, {}, pointOf(subs, QStringLiteral("N12")));
        }
        QVERIFY(env.ui.shown.isEmpty());
        // Mixes the granted N12 with items from other menus that must stay disabled, so a right
        // that spreads too far is noticed.
        const QStringList probe = QStringList{"N12", "N20", "s_khzlgl", "N16", "s_xzczy", "s_czysqgl", "s_csh"} + Always;
        {
            auto m = loggedIn(env, QStringLiteral("op1"), QStringLiteral("12"));
            QVERIFY(LoginSucceeded);
            // Of the ten names probed only four are enabled: N12 and the three fixed ones.
            QCOMPARE(enabledOf(*m, probe), (QSet<QString>{"N12", "N9", "N4", "n22"}));
        }
        // "全部撤消" leaves help and exit only
        {
            auto m = loggedIn(env, QStringLiteral("admin"), QStringLiteral("1"));
            Tyhsqglfm *w = openRights(*m, QStringLiteral("op1"));
            auto *granted = w->findChild<QListWidget *>(QStringLiteral("Look2"));
            // The single double click on N12 left two entries in the granted list. Only N12 is
            // selected here, yet SB4 has to remove both.
            QCOMPARE(granted->count(), 2);
            QTest::mouseClick(granted->viewport(), Qt::LeftButton, {}, pointOf(granted, QStringLiteral("N12")));
            w->findChild<QPushButton *>(QStringLiteral("SB4"))->click();
            QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("用户权限删除成功！")});
        }
        {
            auto m = loggedIn(env, QStringLiteral("op1"), QStringLiteral("12"));
            QVERIFY(LoginSucceeded);
            QCOMPARE(enabledOf(*m, probe), QSet<QString>(Always.begin(), Always.end()));
        }
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void changedPasswordLogsIn()
    {
        TestEnv env;
        {
            auto m = loggedIn(env, QStringLiteral("admin"), QStringLiteral("1"));
            Tuserfm *w = openOperators(*m);
            addThroughWindow(env, w, QStringLiteral("op1"), QStringLiteral("002"), QStringLiteral("12"));
            // The operator just added is still the current record, so the password button below
            // acts on op1 and not on admin.
            QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("DBEdit1"))->text(), QStringLiteral("op1"));
            // Old password, new password and its repetition, in that order.
            env.ui.dialogs << [](QDialog *d) {
                auto *c = static_cast<Tmmlr1_fm *>(d);
                QTest::keyClicks(c->Edit1, QStringLiteral("12"));
                QTest::keyClicks(c->Edit2, QStringLiteral("345"));
                QTest::keyClicks(c->Edit3, QStringLiteral("345"));
                c->Button1->click();
                return d->result();
            };
            w->findChild<QPushButton *>(QStringLiteral("spSkinButton6"))->click();
            QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("密码成功更改！")});
        }
        // Drops the success message, since the next block compares the complete list of texts.
        env.ui.clear();
        {
            // The old password must stop working: "12" is refused like any wrong one.
            auto m = loggedIn(env, QStringLiteral("op1"), QStringLiteral("12"));
            QVERIFY(!LoginSucceeded);
            QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("口令错误!,请核对后重新输入！")});
        }
        {
            // The new password opens the same account, with code and user id unchanged.
            auto m = loggedIn(env, QStringLiteral("op1"), QStringLiteral("345"));
            QVERIFY(LoginSucceeded);
            QCOMPARE(CurrentOperatorCode, QStringLiteral("op1"));
            QCOMPARE(CurrentUserId, QStringLiteral("002"));
        }
    }
};

QTEST_MAIN(TestDbOperatorLogin)
#include "test_db_operatorlogin.moc"
