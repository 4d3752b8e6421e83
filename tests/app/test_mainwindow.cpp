/*
 * Drives the main window, the child windows opened from its menus, and the login window as real
 * widgets with the server left closed. Each slot builds its own TestEnv before the first window,
 * because the windows read their settings, folders and local database while they are built or
 * shown. Messages and opened addresses are collected in env.ui, so a test can also prove that
 * nothing was shown. Widgets are reached by object name and menu items by name, which makes those
 * names part of what is checked. Work that finishes in the event loop is awaited with QTRY checks;
 * the rest must hold as soon as the call returns.
 */
#include "core/data/appconst.h"
#include "core/data/apppaths.h"
#include "core/data/menutable.h"
#include "core/data/session.h"
#include "app/supportinfo.h"
#include "core/data/tdbhouse.h"
#include "logintestkit.h"
#include "program/tformmain.h"
#include "app/tformzxbz.h"
#include "core/data/tglobal.h"
#include "program/tloginfm.h"
#include "testenv.h"
#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <memory>

// a stand-in list window for the protocol checks
class ProbeWindow : public QWidget
{
public:
    // Counts constructions over the whole run and is not reset, so a test takes the value before
    // acting and compares the difference.
    static inline int created = 0;
    ProbeWindow() { ++created; }
};

// a child window that refuses to close while it has unsaved work
class BusyWindow : public QWidget
{
public:
    // Public so that a test can switch it off and let the next close through.
    bool busy = true;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // An ignored close event leaves the widget open and makes close() return false. The base
        // handler accepts the event, which lets the close go ahead.
        if (busy)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

// Qt Test calls the private slots one after another in the order they are declared, with
// initTestCase first.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // QTEST_MAIN has already built the application when this runs, so the name is in place before
    // any slot creates a window.
    void initTestCase() { QApplication::setApplicationDisplayName(AppConst::ProductTitle); }

    // Compares the built menu bar and panels with fixed names, captions and order. The window is
    // not shown here, which is why widgets are asked isVisibleTo(&m): isVisible() would be false
    // for every child of a hidden window.
    void menusFollowTheTable()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        TFormmain m;
        QCOMPARE(m.windowTitle(), QStringLiteral("产品报价管理系统"));
        QCOMPARE(m.menuBar()->objectName(), QStringLiteral("MainMenu1"));
        QCOMPARE(m.statusBar()->objectName(), QStringLiteral("sb1"));
        const QList<QAction *> tops = m.menuBar()->actions();
        QCOMPARE(tops.size(), 6);
        QStringList topNames, topCaptions;
        for (QAction *a : tops) {
            topNames << a->menu()->objectName();
            topCaptions << a->text();
        }
        // Names and captions are compared as separate lists in menu bar order, so a renamed object
        // and a changed caption fail on different lines.
        QCOMPARE(topNames, (QStringList{"m_jcsjgl", "m_rccl", "m_sjtj", "m_czygl", "m_xtwh", "About"}));
        QCOMPARE(topCaptions,
                 (QStringList{"基础数据管理", "日常管理", "数据统计管理", "操作员管理", "系统维护", "在线帮助"}));
        // Index 2 is m_sjtj: the menu is built and counted among the six, but its action is
        // hidden.
        QVERIFY(!tops[2]->isVisible());

        // The items of all the top menus in one list, left to right and then top to bottom,
        // separators included.
        const QStringList order{"s_khzlgl", "N12",   "N13", "N14", "N20",     "N5",        "N18",
                                "N19",      "N21",   "N16", "N17", "N15",     "s_sjtj",    "s_xhmxcx",
                                "s_jfdhcx", "N7",    "N8",  "N11", "s_xzczy", "s_czysqgl", "s_sjbf",
                                "N3",       "s_csh", "N9",  "N4",  "N1",      "n22"};
        QStringList built;
        for (QAction *top : tops)
            for (QAction *a : top->menu()->actions())
                built << a->objectName();
        QCOMPARE(built, order);
        // Hidden items still exist and keep their place in the order above. N3 is both hidden and
        // a separator.
        const QStringList hidden{"N13", "N14", "N15", "s_sjbf", "N3"};
        // The flag belongs to the item's own action, so an item is judged apart from whether its
        // top menu is visible.
        for (const QString &n : order)
            QCOMPARE(m.menuItem(n)->isVisible(), !hidden.contains(n));
        for (const char *sep : {"N18", "N7", "N3", "N1"})
            QVERIFY(m.menuItem(QLatin1String(sep))->isSeparator());
        QCOMPARE(m.menuItem("N9")->text(), QStringLiteral("软件操作帮助"));
        QCOMPARE(m.menuItem("N9")->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(m.menuItem("s_khzlgl")->text(), QStringLiteral("原材料及价格定义"));
        QCOMPARE(m.menuItem("N11")->text(), QStringLiteral("服务员工有客户积分兑换统计"));
        QCOMPARE(m.menuItem("n22")->text(), QStringLiteral("退出"));

        // panels
        QCOMPARE(m.findChild<QWidget *>("spSkinPanel1")->maximumHeight(), 45);
        QVERIFY(!m.findChild<QPushButton *>("spSkinButton11")->isVisibleTo(&m));
        QVERIFY(m.findChild<QPushButton *>("spSkinButton9")->isVisibleTo(&m));
        QCOMPARE(m.findChild<QPushButton *>("spSkinButton10")->text(), QStringLiteral("历史报价单查询"));
        auto *nav = m.findChild<QGroupBox *>("ExPanel1");
        QCOMPARE(nav->title(), QStringLiteral("导航向导"));
        QVERIFY(!nav->isVisibleTo(&m));
        // The search starts at the group box, so each button must be inside it and not merely
        // somewhere in the window. A failure prints the missing name.
        for (const char *b : {"spSkinButton1", "spSkinButton13", "spSkinButton5", "spSkinButton6", "spSkinButton2",
                              "spSkinButton3", "spSkinButton4"})
            QVERIFY2(nav->findChild<QPushButton *>(QLatin1String(b)), b);
        QCOMPARE(m.statusPanel(0), QStringLiteral("当前操作员："));
        QCOMPARE(m.statusPanel(2), QStringLiteral("日期："));
        // The pattern is anchored at the start of the name and finds all five labels, though only
        // panels 0 and 2 have their text checked here.
        QCOMPARE(m.findChildren<QLabel *>(QRegularExpression("^sb1Panel")).size(), 5);
        QCOMPARE(m.loginTimer()->interval(), 1000);
        // Building the window only sets the interval. The timer starts when the window is shown,
        // as the next test checks.
        QVERIFY(!m.loginTimer()->isActive());
    }

    // Showing the window fills in a blank backup path, saves it and starts the login timer. The
    // folder itself is made only when the window closes, so the test checks its absence between
    // the two.
    void showPreparesThenClosePreparesBackupFolder()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        // rmdir removes only an empty directory and reports failure by its result, which is not
        // needed here: the folder's absence is checked further down.
        QDir(env.folder()).rmdir(QStringLiteral("backup"));
        env.settings->strautopath.clear();
        auto m = std::make_unique<TFormmain>();
        m->show();
        QVERIFY(m->loginTimer()->isActive());
        // Stopped before the event loop runs again, so its one-second tick cannot arrive in the
        // middle of the checks.
        m->loginTimer()->stop();
        QVERIFY(env.local().isOpen());
        QCOMPARE(env.settings->strautopath, env.folder() + QStringLiteral("backup"));
        // Read from disk rather than from the settings object, which proves that the path was
        // saved and not just held in memory.
        QFile ini(env.settings->IniPath);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ini.readAll());
        QVERIFY(text.startsWith(QLatin1String("[Judge]")));
        QVERIFY(text.contains(QStringLiteral("strautopath=") + env.folder() + QStringLiteral("backup")));
        QVERIFY(!QDir(env.folder() + "backup").exists());
        // trigger() runs the connected code before it returns, so the next lines can check the
        // closed window and the new folder without waiting.
        m->menuItem("n22")->trigger();   // 退出
        QVERIFY(!m->isVisible());
        QVERIFY(QDir(env.folder() + "backup").exists());
        QVERIFY(env.ui.shown.isEmpty());
    }

    void backupFolderWithMissingParentIsLeftAlone()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        // Two levels deep with the first one missing. Closing must create neither level and must
        // not report anything, so the check looks for "no" rather than "no/such".
        env.settings->strautopath = env.folder() + QStringLiteral("no/such");
        auto m = LoginKit::shownMain();
        m->close();
        QVERIFY(!QDir(env.folder() + "no").exists());
        QVERIFY(env.ui.shown.isEmpty());
    }

    // Without the local database file, showing the window reports the error, leaves the login
    // timer stopped and then closes the window again.
    void missingLocalFileEndsBeforeLogin()
    {
        TestEnv::Options o;
        o.createLocalDb = false;
        o.openServer = false;
        TestEnv env(o);
        // the program's own settings object, freed after the loop as the entry does
        auto *settings = new TGlobal();
        // Global points at this object only for the length of the test. It must be set back to
        // env's own settings before env is torn down.
        Global = settings;
        // Removed first, so that a file found at this path later must have been written during the
        // test.
        QFile::remove(settings->IniPath);
        auto m = std::make_unique<TFormmain>();
        m->show();
        QCOMPARE(env.ui.texts(), QStringList{"bddata error"});
        QVERIFY(!m->loginTimer()->isActive());
        // The error text is there as soon as show() returns, but the window may need some turns of
        // the event loop to close, hence the waiting check.
        QTRY_VERIFY(!m->isVisible());
        QVERIFY(env.ui.unexpected.isEmpty());   // no login window
        QVERIFY(!QFile::exists(settings->IniPath));
        // Destroying a TGlobal writes its settings file, so the file is absent on the line before
        // and present afterwards. From here Global dangles until the next line resets it.
        delete settings;
        Global = env.settings;
        QVERIFY(QFile::exists(env.settings->IniPath));
    }

    void helpOpensTheHelpFolder()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        auto m = LoginKit::shownMain();
        m->menuItem("N9")->trigger();
        // The request lands in env.ui.opened, so the exact folder address can be compared.
        QCOMPARE(env.ui.opened, QList<QUrl>{QUrl::fromLocalFile(env.folder() + QStringLiteral("操作说明"))});
    }

    // The main window holds one child at a time: opening any child closes the current one, even
    // one of the same class. instance<T>() answers with the open window of that class, or null
    // once it has closed.
    void childWindowProtocol()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        auto m = LoginKit::shownMain();
        m->menuItem("N4")->trigger();
        TFormzxbz *first = TFormmain::instance<TFormzxbz>();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        // A QPointer turns null when its object is destroyed, so the deletion can be observed
        // without touching a freed pointer.
        QPointer<TFormzxbz> firstGuard(first);

        // the same item again: the open one closes, a fresh one opens at once
        m->menuItem("N4")->trigger();
        TFormzxbz *second = TFormmain::instance<TFormzxbz>();
        QVERIFY(second);
        // The new window may be given the address of the freed one, so equal pointers are accepted
        // only if the first window is already gone.
        QVERIFY(second != first || !firstGuard);
        // The old window is destroyed later from the event loop, while its replacement is open at
        // once.
        QTRY_VERIFY(!firstGuard);
        QCOMPARE(m->mdiArea()->subWindowList().size(), 1);
        QVERIFY(m->mdiArea()->subWindowList().first()->isMaximized());

        // another class closes it
        QPointer<TFormzxbz> secondGuard(second);
        // The count covers the whole run, so only the step from this value means anything.
        const int before = ProbeWindow::created;
        ProbeWindow *probe = m->openChild<ProbeWindow>();
        QCOMPARE(ProbeWindow::created, before + 1);
        // The closed window's variable is already null here, although the object itself may live
        // until the waiting check below.
        QVERIFY(!TFormmain::instance<TFormzxbz>());
        QCOMPARE(TFormmain::instance<ProbeWindow>(), probe);
        QTRY_VERIFY(!secondGuard);
        QCOMPARE(m->mdiArea()->subWindowList().size(), 1);

        // items without a window do nothing
        m->menuItem("N14")->trigger();
        // An item without a window must also leave the current child open.
        QCOMPARE(TFormmain::instance<ProbeWindow>(), probe);
        QVERIFY(env.ui.shown.isEmpty());

        // closing the window itself clears its variable
        m->mdiArea()->subWindowList().first()->close();
        QVERIFY(!TFormmain::instance<ProbeWindow>());
    }

    // Closes the inner widget itself rather than its QMdiSubWindow frame. The frame has to follow
    // when the close is accepted and stay when it is refused.
    void childClosingItselfTakesItsFrame()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        auto m = LoginKit::shownMain();
        const QString title = m->windowTitle();
        ProbeWindow *probe = m->openChild<ProbeWindow>();
        probe->setWindowTitle(QStringLiteral("探测"));
        // Qt adds a maximized subwindow's title in this form, so the title also shows that the
        // child opened maximized. After the close it must return to the plain title.
        QCOMPARE(m->windowTitle(), title + QStringLiteral(" - [探测]"));
        probe->close();
        QVERIFY(!TFormmain::instance<ProbeWindow>());
        QCOMPARE(m->windowTitle(), title);
        QTRY_VERIFY(m->mdiArea()->subWindowList().isEmpty());

        // a window that refuses keeps its frame, and closes it later
        BusyWindow *busy = m->openChild<BusyWindow>();
        busy->close();
        // Gives any delayed removal of the frame its chance to run, so that a frame wrongly taken
        // away would be noticed by the checks below.
        QApplication::processEvents();
        QCOMPARE(TFormmain::instance<BusyWindow>(), busy);
        QCOMPARE(m->mdiArea()->subWindowList().size(), 1);
        QVERIFY(m->mdiArea()->subWindowList().first()->isVisible());
        // The same close() call now reaches the base handler, and the frame goes with the window.
        busy->busy = false;
        busy->close();
        QVERIFY(!TFormmain::instance<BusyWindow>());
        QTRY_VERIFY(m->mdiArea()->subWindowList().isEmpty());
    }

    // Checks the fixed texts of the support window, which of its widgets are visible, the upgrade
    // display and the button that closes it.
    void supportWindow()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        auto m = LoginKit::shownMain();
        m->menuItem("N4")->trigger();
        TFormzxbz *w = TFormmain::instance<TFormzxbz>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("在线技术支持"));
        QCOMPARE(w->findChild<QLabel *>("Label7")->text(), AppConst::ProductTitle);
        QCOMPARE(w->findChild<QLabel *>("Label6")->text(),
                 QStringLiteral("提示：需要定制和修改软件的用户请和开发商联系"));
        QCOMPARE(w->findChild<QLabel *>("Label17")->text(), QStringLiteral("开发商网站"));
        QVERIFY(w->findChild<QLineEdit *>("Edit1")->isReadOnly());
        QCOMPARE(w->findChild<QLineEdit *>("Edit1")->text(), SupportInfo::website());
        // These widgets exist in the window but stay hidden. The loop after it covers those that
        // must be visible.
        for (const char *hidden : {"Label1", "BitBtn1", "BitBtn2", "GroupBox1", "pg1"})
            QVERIFY2(!w->findChild<QWidget *>(QLatin1String(hidden))->isVisibleTo(w), hidden);
        for (const char *shown : {"Image1", "Label2", "Label8", "Label9", "Label5", "Label10", "BitBtn6", "BitBtn3"})
            QVERIFY2(w->findChild<QWidget *>(QLatin1String(shown))->isVisibleTo(w), shown);

        // clicking the website caption does nothing
        QTest::mouseClick(w->findChild<QLabel *>("Label17"), Qt::LeftButton);
        QVERIFY(env.ui.opened.isEmpty());
        QVERIFY(env.ui.shown.isEmpty());

        // the upgrade display ends truthfully: nothing was upgraded
        const int saved[4] = {TFormzxbz::upgradePauses[0], TFormzxbz::upgradePauses[1], TFormzxbz::upgradePauses[2],
                              TFormzxbz::upgradePauses[3]};
        // The pauses are static and shared by every TFormzxbz, so they are shortened only for this
        // run and copied back afterwards. Short pauses keep the display within the default
        // five-second limit of the QTRY checks.
        for (int &p : TFormzxbz::upgradePauses)
            p = 20;
        auto *bar = w->findChild<QProgressBar *>("pg1");
        w->findChild<QPushButton *>("BitBtn6")->click();
        // The bar is still visible after click() returns, so the display goes on from the event
        // loop and has to be awaited.
        QVERIFY(bar->isVisibleTo(w));
        QCOMPARE(bar->maximum(), 100);
        QTRY_COMPARE(bar->value(), 100);
        // The message comes once the bar is full, and by then the bar must be hidden again.
        QTRY_COMPARE(env.ui.shown.size(), 1);
        QVERIFY(!bar->isVisibleTo(w));
        QCOMPARE(env.ui.lastText(), SupportInfo::upgradeResult());
        // The text must not claim a completed upgrade, whatever else SupportInfo puts in it.
        QVERIFY(!env.ui.lastText().contains(QStringLiteral("已升级完成")));
        std::copy(saved, saved + 4, TFormzxbz::upgradePauses);

        // 返回 closes it
        w->findChild<QPushButton *>("BitBtn3")->click();
        QVERIFY(!TFormmain::instance<TFormzxbz>());
    }

    // Checks the login window's layout and then its keyboard path: Enter in the first field moves
    // to the second, and an empty field stops it.
    void loginWindowLayoutAndKeys()
    {
        TestEnv::Options o;
        o.openServer = false;
        TestEnv env(o);
        // Set before the login window is built, since its fields are filled from these settings.
        env.settings->server_name = QStringLiteral("desk-7");
        env.settings->s_czy = QStringLiteral("k9");
        TFormmain m;
        Tloginfm login(&m);
        QCOMPARE(login.windowTitle(), QStringLiteral("用户登录"));
        QVERIFY(login.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(login.focusTimer()->interval(), 500);
        QVERIFY(login.focusTimer()->isActive());
        login.show();
        auto *edit1 = login.findChild<QLineEdit *>("Edit1");
        auto *edit2 = login.findChild<QLineEdit *>("Edit2");
        QCOMPARE(login.findChild<QLineEdit *>("Edit3")->text(), QStringLiteral("desk-7"));
        QCOMPARE(edit1->text(), QStringLiteral("k9"));
        QCOMPARE(edit2->echoMode(), QLineEdit::Password);
        QCOMPARE(login.findChild<QLabel *>("Label4")->text(), QStringLiteral("服务器电脑名称或IP"));
        QCOMPARE(login.findChild<QLabel *>("Label1")->buddy(), edit1);
        QCOMPARE(login.findChild<QLabel *>("Label2")->text(), QStringLiteral("口    令:"));
        QCOMPARE(login.findChild<QLabel *>("Label6")->text(), QStringLiteral("然后登录软件。"));
        const QString note = login.findChild<QLabel *>("lts")->text();
        QVERIFY(note.contains(QLatin1String("admin")));
        QVERIFY(!note.contains(QRegularExpression("[0-9]")));   // never a password
        // Two buttons have nearly the same caption: this one, 登陆, is hidden, while spSkinButton3
        // carries 登录.
        QVERIFY(!login.findChild<QPushButton *>("BitBtn1")->isVisibleTo(&login));
        QCOMPARE(login.findChild<QPushButton *>("BitBtn1")->text(), QStringLiteral("登陆"));
        QCOMPARE(login.findChild<QPushButton *>("spSkinButton3")->text(), QStringLiteral("登录"));

        // the focus timer fires once
        edit2->setFocus();
        // Restarted with 1 ms to avoid the half-second wait. Going inactive without a stop() here
        // shows that it does not repeat.
        login.focusTimer()->start(1);
        QTRY_VERIFY(!login.focusTimer()->isActive());
        // Some platforms give no widget the focus in a test run, so having no focus widget at all
        // is accepted too.
        QTRY_VERIFY(edit1->hasFocus() || !QApplication::focusWidget());

        // Enter with a code moves on; Enter without both fields runs nothing
        QApplication::setActiveWindow(&login);
        // hasFocus() is true only inside the active window, which is why the login window is
        // activated first.
        edit1->setFocus();
        QTest::keyClick(edit1, Qt::Key_Return);
        QTRY_VERIFY(edit2->hasFocus());
        QTest::keyClick(edit2, Qt::Key_Return);   // empty password: nothing happens
        QVERIFY(env.ui.shown.isEmpty());
        QVERIFY(login.isVisible());
        edit1->clear();
        edit1->setFocus();
        QTest::keyClick(edit1, Qt::Key_Return);
        // With the first field empty, Enter must not move on, so the focus stays where it was.
        QVERIFY(edit1->hasFocus());
    }
};

// Builds a full QApplication, which widgets need. The .moc include belongs with it because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
