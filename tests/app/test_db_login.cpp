/*
 * Plays logins against a test database and checks what each outcome leaves behind: message boxes,
 * the failure count, session globals, enabled menu items, the settings file, stored passwords and
 * the schema version. A login test builds its own TestEnv, changes rows where it needs to, takes a
 * main window from LoginKit::shownMain, queues a dialog handler on env.ui.dialogs and calls
 * Timer1Timer. The handler has to be queued before that call, because the whole login runs inside
 * it. Afterwards the results are read from env.ui, the main window, the database and the globals
 * LoginSucceeded, CurrentOperatorCode and CurrentUserId.
 */
#include "core/data/appconst.h"
#include "logintestkit.h"
#include "core/data/menutable.h"
#include "core/data/passwordverifier.h"
#include "core/data/session.h"
#include "core/data/tdbhouse.h"
#include "program/tformmain.h"
#include "core/data/tglobal.h"
#include "program/tloginfm.h"
#include "core/data/schema.h"
#include "core/data/sqldialect.h"
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <memory>

using LoginKit::Attempt;

// The static helpers check with QVERIFY, which returns only from the helper it stands in. A failed
// insert therefore marks the test as failed, but the calling slot runs on to its own checks.
class TestDbLogin : public QObject
{
    Q_OBJECT

    static void addOperator(TestEnv &env, const QString &code, const QString &userid, const QString &pd)
    {
        // The code fills both dm and loginuser, and grant() writes the same code into
        // yhqxb.loginuser. pd is stored exactly as passed, so a caller chooses between a plain
        // password ("1234" for k1) and the result of PasswordVerifier::hash.
        QVERIFY(TestEnv::exec(env.server(),
                              QStringLiteral("INSERT INTO userk (dm, loginuser, pd, userid) VALUES (?, ?, ?, ?)"),
                              {code, code, pd, userid}));
    }

    static void grant(TestEnv &env, const QString &code, const QStringList &items)
    {
        // One row per item, with the item name also standing in for funccname. An empty list
        // inserts nothing, which is how the "no rows" case gets an operator without rights.
        for (const QString &i : items)
            QVERIFY(TestEnv::exec(
                env.server(), QStringLiteral("INSERT INTO yhqxb (loginuser, funcename, funccname) VALUES (?, ?, ?)"),
                {code, i, i}));
    }

    // Collects the names for which itemEnabled is true and adds a marker where a visible action
    // disagrees. If N16 counts as enabled but its action is grey, the set holds "N16" and
    // "mismatch:N16"; no expected set contains a marker, so the comparison fails and names the
    // item. Hidden entries are not looked up with menuItem, because e.visible is tested first.
    static QSet<QString> enabledItems(TFormmain &m)
    {
        QSet<QString> on;
        for (const MenuItemEntry &e : MenuTable::items()) {
            const QString name = QString::fromUtf8(e.name);
            if (m.itemEnabled(name))
                on.insert(name);
            if (e.visible && m.menuItem(name)->isEnabled() != m.itemEnabled(name))   // what the operator sees agrees
                on.insert(QStringLiteral("mismatch:") + name);
        }
        return on;
    }

    // The administrator's expected set. It is built from the same table as enabledItems, so an
    // entry added to MenuTable is expected for admin without a change here.
    static QSet<QString> allItems()
    {
        QSet<QString> all;
        for (const MenuItemEntry &e : MenuTable::items())
            all.insert(QString::fromUtf8(e.name));
        return all;
    }

private slots:
    void initTestCase()
    {
        QM_REQUIRE_ENGINE();
        // Qt calls initTestCase once before the first test, so the display name is in place for
        // the windows of all the tests.
        QApplication::setApplicationDisplayName(AppConst::ProductTitle);
    }

    void oneAttempt_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // Says whether the attempt raises failedAttempts(). Empty or non-numeric input is turned
        // away with 0 failures; an unknown code or a wrong password gives 1.
        QTest::addColumn<bool>("counted");
        const QString app = QStringLiteral("产品报价管理系统");
        QTest::newRow("empty code") << ""
                                    << "1"
                                    << "请输和用户名和密码" << app << false;
        QTest::newRow("empty password") << "admin"
                                        << ""
                                        << "请输和用户名和密码" << app << false;
        // The only row whose message box carries the title "提示" instead of the product name, which
        // is why title is a column of its own.
        QTest::newRow("letter in password") << "admin"
                                            << "12a"
                                            << "密码必须为数字值！"
                                            << "提示" << false;
        QTest::newRow("unknown code") << "nobody"
                                      << "1"
                                      << "用户或密码输入不对！" << app << true;
        QTest::newRow("wrong password") << "admin"
                                        << "2"
                                        << "口令错误!,请核对后重新输入！" << app << true;
    }

    void oneAttempt()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(bool, counted);
        TestEnv env;
        auto m = LoginKit::shownMain();
        QList<bool> open;
        // Starts at -1 so that a handler that never ran cannot pass for an attempt with 0 counted
        // failures.
        int failures = -1;
        // Wraps the handler made by LoginKit::attempts to read failedAttempts() while the dialog
        // still exists, since the test has no pointer to it after Timer1Timer. The lambda holds
        // references to locals of this slot, so it must run before the slot returns.
        env.ui.dialogs << [&](QDialog *d) {
            LoginKit::attempts({{code, password}}, &open)(d);
            failures = static_cast<Tloginfm *>(d)->failedAttempts();
            return d->result();
        };
        m->Timer1Timer();
        // Only the first message is compared, so a row describes what the attempt itself causes,
        // not what may follow when the login is given up.
        QCOMPARE(env.ui.texts().first(), message);
        QCOMPARE(env.ui.shown.first().title, title);
        QCOMPARE(open, QList<bool>{true});   // one failure never ends the login
        QCOMPARE(failures, counted ? 1 : 0);
        QVERIFY(!LoginSucceeded);
        QVERIFY(!m->isVisible());   // then "退出" ended the program
        // the code is remembered only after a completed check (the counted ones here)
        QCOMPARE(env.settings->s_czy == code, counted || code == QLatin1String("admin"));
    }

    void threeCountedFailuresEndTheProgram()
    {
        TestEnv env;
        auto m = LoginKit::shownMain();
        QList<bool> open;
        // Only completed checks count towards the limit of three. The wrong "2" is failure 1,
        // "abc" is not counted, "nobody" is failure 2, the empty password is not counted, and "3"
        // is failure 3 and closes the dialog. That makes five entries in open, the last one false,
        // and the sixth attempt is never played.
        env.ui.dialogs << LoginKit::attempts(
            {{"admin", "2"}, {"admin", "abc"}, {"nobody", "1"}, {"admin", ""}, {"admin", "3"}, {"admin", "1"}}, &open);
        m->Timer1Timer();
        QCOMPARE(open, (QList<bool>{true, true, true, true, false}));   // the right password comes too late
        QCOMPARE(env.ui.texts(), (QStringList{"口令错误!,请核对后重新输入！", "密码必须为数字值！", "用户或密码输入不对！",
                                              "请输和用户名和密码", "口令错误!,请核对后重新输入！"}));
        QVERIFY(!LoginSucceeded);
        QVERIFY(!m->isVisible());
        // A dialog or message nobody queued a handler for would show up here, for example a second
        // login dialog after the third failure.
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void successFillsStatusAndSavesSettings()
    {
        TestEnv env;
        // A value that differs from the host used for the login, so that finding serverHost() in
        // the file below proves that the login wrote it.
        env.settings->server_name = QStringLiteral("before");
        auto m = LoginKit::shownMain();
        env.ui.dialogs << LoginKit::attempts({{"admin", "1"}});
        m->Timer1Timer();
        QVERIFY(LoginSucceeded);
        QVERIFY(m->isVisible());
        // A successful login shows no message at all; this also covers the notice on duplicate
        // product codes, which must stay away when there are none.
        QVERIFY(env.ui.shown.isEmpty());
        QCOMPARE(CurrentOperatorCode, QStringLiteral("admin"));
        QCOMPARE(CurrentUserId, QStringLiteral("001"));
        QCOMPARE(m->statusPanel(0), QStringLiteral("当前操作员："));
        QCOMPARE(m->statusPanel(1), QStringLiteral("admin"));
        QCOMPARE(m->statusPanel(2), QStringLiteral("日期："));
        QCOMPARE(m->statusPanel(3), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        // host and code reached the file at the check
        TGlobal reread(env.settings->IniPath);
        // The values have been loaded by the constructor, so the comparisons below do not need the
        // path any more.
        reread.IniPath.clear();
        QCOMPARE(reread.server_name, LoginKit::serverHost());
        QCOMPARE(reread.s_czy, QStringLiteral("admin"));
        QVERIFY(env.server().isOpen());
    }

    // Product codes that stand twice (an upgrade keeps them) are named to an operator who
    // logged in, and to nobody before.
    void duplicateProductCodesAreToldAfterLogin()
    {
        TestEnv env;
        // The index has to go first, because the two inserts below share the cpbh 00130001 and
        // differ only in djh.
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DROP INDEX g_cpxxb_cpbh_key")));
        for (const char *djh : {"20240010000001", "20240010000002"})
            QVERIFY(TestEnv::exec(
                env.server(), QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc) VALUES (?, '00130001', '法兰')"),
                {djh}));
        auto m = LoginKit::shownMain();
        // The wrong password comes first on purpose. Two texts must result, in this order: the
        // password error, then the notice with 00130001. A notice given before the login succeeded
        // would change the first text or the count.
        env.ui.dialogs << LoginKit::attempts({{"admin", "2"}, {"admin", "1"}});
        m->Timer1Timer();
        QVERIFY(LoginSucceeded);
        QCOMPARE(env.ui.texts().size(), 2);
        QCOMPARE(env.ui.texts().first(), QStringLiteral("口令错误!,请核对后重新输入！"));
        QVERIFY2(env.ui.texts().last().contains(QStringLiteral("00130001")), qPrintable(env.ui.texts().last()));
    }

    void unreachableHostIsNotSaved()
    {
        if (!TestEnv::wantsPostgres())
            QSKIP("the embedded engine does not address a host");
        TestEnv env;
        // Puts a known good host into memory and into the file, so that both can be checked for
        // being unchanged after the failed attempt.
        env.settings->server_name = LoginKit::serverHost();
        env.settings->SaveSettings();
        auto m = LoginKit::shownMain();
        // The third field is the host typed into the dialog. Names under .invalid are reserved and
        // never resolve, so the failure does not depend on the network the test runs in.
        env.ui.dialogs << LoginKit::attempts({{"admin", "1", "no-such-host.invalid"}});
        m->Timer1Timer();
        QCOMPARE(env.ui.texts(), QStringList{"SQL数据库连接不对！"});
        QVERIFY(!LoginSucceeded);
        QVERIFY(!m->isVisible());
        // Checks the settings in memory; the second TGlobal below checks the file. A host that
        // failed must reach neither, or the next start would offer it again.
        QCOMPARE(env.settings->server_name, LoginKit::serverHost());
        TGlobal reread(env.settings->IniPath);
        reread.IniPath.clear();
        QCOMPARE(reread.server_name, LoginKit::serverHost());
    }

    void legacyPlainPasswordIsRehashed()
    {
        TestEnv env;
        // Stored unhashed, as a row from before hashing would be.
        addOperator(env, "k1", "002", "1234");
        auto m = LoginKit::shownMain();
        // The first attempt has the stored password as its beginning, so it fails only if the
        // whole text is compared. The second matches, logs in and causes the stored value to be
        // replaced.
        env.ui.dialogs << LoginKit::attempts({{"k1", "12345"}, {"k1", "1234"}});
        m->Timer1Timer();
        QCOMPARE(env.ui.texts(), QStringList{"口令错误!,请核对后重新输入！"});
        QVERIFY(LoginSucceeded);
        QCOMPARE(CurrentUserId, QStringLiteral("002"));
        const QString pd =
            TestEnv::scalar(env.server(), QStringLiteral("SELECT pd FROM userk WHERE dm = 'k1'")).toString();
        // Three separate points: the value is no longer in the plain form, it is not the typed
        // text, and the old password still verifies against it, so the operator keeps logging in
        // as before.
        QVERIFY(!PasswordVerifier::isLegacyPlain(pd));
        QVERIFY(pd != QLatin1String("1234"));
        QVERIFY(PasswordVerifier::verify(pd, QStringLiteral("1234")));
        // every pd of the table is hashed now
        QSqlQuery q(env.server());
        // Goes over the whole table, so the administrator's row, which this test did not add, is
        // covered as well as k1.
        QVERIFY(q.exec(QStringLiteral("SELECT pd FROM userk")));
        while (q.next())
            QVERIFY(!PasswordVerifier::isLegacyPlain(q.value(0).toString()));
    }

    void rightsAfterLogin_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("expected");   // empty with admin: everything
        // Items that stay enabled without any row in yhqxb.
        const QStringList always{"N9", "N4", "n22"};
        // Rows that name no grantable item must change nothing: m_jcsjgl is a top-level menu and
        // no_such does not exist. Of the four rows only s_khzlgl and N16 count, which with the
        // three fixed items gives five enabled items.
        QTest::newRow("granted items") << "k2" << QStringList{"m_jcsjgl", "s_khzlgl", "N16", "no_such"}
                                       << (QStringList{"s_khzlgl", "N16"} + always);
        QTest::newRow("no rows") << "k2" << QStringList{} << always;
        // A single row for admin must not narrow the administrator down to N16.
        QTest::newRow("admin with rows") << "admin" << QStringList{"N16"} << QStringList{};
    }

    void rightsAfterLogin()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, expected);
        TestEnv env;
        // The admin row is already in the database with password 1, so only other codes are
        // inserted; they get password 7, which the attempt below uses.
        if (code != QLatin1String("admin"))
            addOperator(env, code, "003", PasswordVerifier::hash("7"));
        grant(env, code, rows);
        auto m = LoginKit::shownMain();
        env.ui.dialogs << LoginKit::attempts({{code, code == QLatin1String("admin") ? "1" : "7"}});
        m->Timer1Timer();
        QVERIFY(LoginSucceeded);
        // An empty list can stand for "all items" because the expected list of an ordinary
        // operator holds at least the three fixed ones.
        const QSet<QString> want = expected.isEmpty() ? allItems() : QSet<QString>(expected.begin(), expected.end());
        // Comparing whole sets catches an item that is enabled without a right as well as a
        // granted one that stays grey.
        QCOMPARE(enabledItems(*m), want);
        // top-level menus stay enabled
        for (const char *menu : {"m_jcsjgl", "m_rccl", "m_czygl", "m_xtwh", "About"})
            QVERIFY(m->findChild<QMenu *>(QLatin1String(menu))->menuAction()->isEnabled());
    }

    // Codes are one ignoring case and surrounding blanks: "ADMIN" is the administrator,
    // never a second row, and opens the administrator's session.
    void codeFoundIgnoringCaseAndBlanks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        // The spelling stored in the database, which the session must take over in place of what
        // was typed.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("userId");
        QTest::newRow("ADMIN") << "ADMIN"
                               << "1"
                               << "admin"
                               << "001";
        QTest::newRow("Admin with blanks") << " Admin "
                                           << "1"
                                           << "admin"
                                           << "001";
        QTest::newRow("K2 for k2") << "K2"
                                   << "7"
                                   << "k2"
                                   << "003";
    }
    void codeFoundIgnoringCaseAndBlanks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, userId);
        TestEnv env;
        // Added for the admin rows too, so each case starts with two operators and the row count
        // at the end is the same for all of them.
        addOperator(env, "k2", "003", PasswordVerifier::hash("7"));
        grant(env, "k2", {"N16"});
        auto m = LoginKit::shownMain();
        env.ui.dialogs << LoginKit::attempts({{typed, password}});
        m->Timer1Timer();
        QVERIFY(env.ui.shown.isEmpty());
        QVERIFY(LoginSucceeded);
        QCOMPARE(CurrentOperatorCode, code);
        QCOMPARE(CurrentUserId, userId);
        // The status bar shows the stored spelling: typing " Admin " must display "admin".
        QCOMPARE(m->statusPanel(1), code);
        // k2 has the one granted item N16 plus the three fixed ones. Typing "K2" must find these
        // rights, although the yhqxb row is written with "k2".
        const QSet<QString> want = code == QLatin1String("admin") ? allItems() : QSet<QString>{"N16", "N9", "N4", "n22"};
        QCOMPARE(enabledItems(*m), want);
        // Still admin and k2 only; logging in with another spelling has not created a third row.
        QCOMPARE(TestEnv::scalar(env.server(), "SELECT count(*) FROM userk").toInt(), 2);
    }

    void gatedToolButton()
    {
        TestEnv env;
        addOperator(env, "k3", "004", PasswordVerifier::hash("5"));
        // N17 is the only right given, so the first button below must be refused and the second
        // let through.
        grant(env, "k3", {"N17"});
        auto m = LoginKit::shownMain();
        env.ui.dialogs << LoginKit::attempts({{"k3", "5"}});
        m->Timer1Timer();
        QVERIFY(LoginSucceeded);
        m->findChild<QPushButton *>("spSkinButton9")->click();
        QCOMPARE(env.ui.texts(), QStringList{"您没有此操作权限"});
        // The refusal must come before anything opens, not just alongside the message.
        QVERIFY(m->mdiArea()->subWindowList().isEmpty());
        // Without this the message of the refused click would still be listed and the check after
        // the second click would fail.
        env.ui.clear();
        m->findChild<QPushButton *>("spSkinButton10")->click();   // allowed: no message
        QVERIFY(env.ui.shown.isEmpty());
    }

    void quotationButtonRebuildsLostConnection()
    {
        TestEnv env;
        auto m = LoginKit::shownMain();
        env.ui.dialogs << LoginKit::attempts({{"admin", "1"}});
        m->Timer1Timer();
        // Cuts the connection after the login, as a server restart would. The line below makes
        // sure it is really down, otherwise the click would prove nothing.
        env.data->disconnectServer();
        QVERIFY(!env.data->serverConnected());
        m->findChild<QPushButton *>("spSkinButton9")->click();
        // The click has to reconnect by itself and without a message to the operator.
        QVERIFY(env.data->serverConnected());
        QVERIFY(env.ui.shown.isEmpty());
    }

    void functionListsNameTheMenus()
    {
        TestEnv env;
        // The lists are filled by opening the database; no login is needed. The five rows of fcd
        // are the main menus, the fourteen of scd the functions below them.
        QCOMPARE(TestEnv::scalar(env.server(), "SELECT count(*) FROM fcd").toInt(), 5);
        QCOMPARE(TestEnv::scalar(env.server(), "SELECT ownercname FROM fcd WHERE ownerename = 'm_czygl'").toString(),
                 QStringLiteral("操作员管理"));
        QCOMPARE(TestEnv::scalar(env.server(), "SELECT ownerename FROM scd WHERE funcename = 's_czysqgl'").toString(),
                 QStringLiteral("m_czygl"));
        QCOMPARE(TestEnv::scalar(env.server(), "SELECT funccname FROM scd WHERE funcename = 'N16'").toString(),
                 QStringLiteral("产品报价管理"));
        // separators and hidden items are not offered
        QCOMPARE(TestEnv::scalar(env.server(),
                                 "SELECT count(*) FROM scd WHERE funcename IN ('N18', 'N1', 'N13', 's_sjbf', 'N15')")
                     .toInt(),
                 0);
        QCOMPARE(TestEnv::scalar(env.server(), "SELECT count(*) FROM scd").toInt(), 14);

        // a database from before, with a list row typed by hand, gets the missing rows only
        QVERIFY(TestEnv::exec(env.server(), "DELETE FROM scd WHERE funcename <> 'N16'"));
        // Leaves one row in each list, N16 and m_rccl, to stand for rows that were there already.
        QVERIFY(TestEnv::exec(env.server(), "DELETE FROM fcd WHERE ownerename <> 'm_rccl'"));
        // With its version row gone, the "rights" area counts as not yet set up. The step runs
        // when the connection is opened, hence the disconnect and reopen that follow.
        QVERIFY(TestEnv::exec(env.server(), "DELETE FROM schema_version WHERE area = 'rights'"));
        env.data->disconnectServer();
        QVERIFY(env.openServer());
        // The kept rows are neither lost nor doubled: 1 + 4 main menus and 1 + 13 functions.
        QCOMPARE(TestEnv::scalar(env.server(), "SELECT count(*) FROM fcd").toInt(), 5);
        QCOMPARE(TestEnv::scalar(env.server(), "SELECT count(*) FROM scd").toInt(), 14);
    }

    // An older database whose upgrade takes more than a second (another desk holds the
    // database for 1.5 s): the login shows its own window saying which step runs, still
    // repainting, and completes once the step has run on its own connection.
    void slowUpgradeShowsItsProgressAndTheLoginCompletes()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        const bool pg = SqlDialect::isPostgres(db);
        QVERIFY(TestEnv::exec(db, QStringLiteral("DROP INDEX g_clbjhzb_list")));
        // Together with the dropped index this takes the area back to version 1, so exactly one
        // step, from 1 to 2, is pending at the login.
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE schema_version SET version = 1 WHERE area = 'quotations'")));
        // Read before the disconnect, while the connection still knows its file; the second SQLite
        // connection must open the same one.
        const QString file = pg ? QString() : db.databaseName();
        env.data->disconnectServer();

        // the other desk: SQLite's write lock, PostgreSQL's upgrade lock of this schema
        const QString holderName = QStringLiteral("other_desk");
        QSqlDatabase holder = pg ? CoreEnv::pgAdmin() : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        if (!pg) {
            holder.setDatabaseName(file);
            QVERIFY(holder.open());
        }
        // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would wait for
        // the first write. The PostgreSQL key includes the schema name, so only upgrades of this
        // test's schema are held up.
        const QString hold =
            pg ? QStringLiteral("SELECT pg_advisory_lock(hashtext('quotation manager schema'), hashtext(?))")
               : QStringLiteral("BEGIN IMMEDIATE");
        QVERIFY(TestEnv::exec(holder, hold, pg ? QVariantList{env.pgSchema} : QVariantList{}));
        QElapsedTimer clock;
        // Started once the lock is held, so the 1500 ms measured below lie entirely within the
        // wait.
        clock.start();
        LoginKit::UpgradeWindowWatch watch;
        // Must run while Timer1Timer is still waiting, as nothing else lets go of the lock before
        // the login returns. Sampling stops first, so the release happens once; on PostgreSQL the
        // holder stays open and isOpen() alone would not prevent a second unlock.
        watch.tick = [&] {
            if (clock.elapsed() >= 1500 && holder.isOpen()) {
                watch.sample.stop();
                TestEnv::exec(holder,
                              pg ? QStringLiteral("SELECT pg_advisory_unlock(hashtext('quotation manager schema'), "
                                                  "hashtext(?))")
                                 : QStringLiteral("ROLLBACK"),
                              pg ? QVariantList{env.pgSchema} : QVariantList{});
                if (!pg)
                    holder.close();
            }
        };
        watch.start();
        auto m = LoginKit::shownMain();
        env.ui.dialogs << LoginKit::attempts({{"admin", "1"}});
        m->Timer1Timer();
        // Clears any lock left if the tick did not get to release it, so that the administrative
        // connection does not carry it further.
        if (pg)
            TestEnv::exec(holder, QStringLiteral("SELECT pg_advisory_unlock_all()"));
        // The handle must be dropped before removeDatabase, which warns about a connection still
        // in use as long as a QSqlDatabase refers to it.
        holder = QSqlDatabase();
        if (!pg)
            QSqlDatabase::removeDatabase(holderName);

        watch.sample.stop();
        QVERIFY(watch.shown);
        // SQLite waits at the step, PostgreSQL for the upgrade lock, before it is told
        QCOMPARE(watch.what.value(watch.what.size() - 1),
                 pg ? QStringLiteral("正在升级数据库") : QStringLiteral("正在升级数据库：第 1 步，共 1 步"));
        // A window that is shown but frozen would be painted once at most; several repaints show
        // that events were handled during the wait.
        QVERIFY2(watch.repaints >= 3, qPrintable(QString::number(watch.repaints)));
        // Proves that the login did not get past the upgrade before the lock was released.
        QVERIFY(clock.elapsed() >= 1500);
        QVERIFY(LoginSucceeded);
        QVERIFY(env.ui.shown.isEmpty());
        // The progress window may still exist after the login, but it must not be visible.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QLatin1String("upgradeProgress") || !w->isVisible());
        QCOMPARE(Schema::version(env.server(), QStringLiteral("quotations")), 2);
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DROP INDEX g_clbjhzb_list")));   // it is back
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots in the order they are declared.
// The .moc include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDbLogin)
#include "test_db_login.moc"
