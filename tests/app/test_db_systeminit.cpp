// System initialisation: which tables are emptied, all or nothing.
#include "app/tformxtcsh.h"
#include "core/data/sqldialect.h"
#include "core/system/systeminit.h"
#include "testenv.h"
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Compared whole with the recorded texts, so a change to the window's wording has to be made here
// as well.
const QString Ask = QStringLiteral("您确定要初始化吗(点确定数据将全部被清空)？");
const QString Cleared = QStringLiteral("数据清除成功！");

// Row counts of every table of the database.
QMap<QString, int> counts(QSqlDatabase db)
{
    QSqlQuery q(db);
    // The SQLite branch leaves out internal tables, virtual tables and the helper tables that go
    // with them, meaning names that begin with a virtual table's name and go on. rtrim strips
    // trailing s and k letters, so t_gram, t_grams and t_gramsk all end in _gram and are dropped;
    // the escaped underscore is a literal one.
    q.exec(SqlDialect::isPostgres(db) ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                       "table_schema = current_schema() AND table_type = 'BASE TABLE'")
                                      // a text index follows its table: not a table of its own here
                                      : QStringLiteral("SELECT name FROM sqlite_master m WHERE type = 'table' "
                                                       "AND name NOT LIKE 'sqlite%' AND sql NOT LIKE 'CREATE VIRTUAL%' "
                                                       "AND rtrim(name, 'sk') NOT LIKE '%\\_gram' ESCAPE '\\' "
                                                       "AND NOT EXISTS (SELECT 1 FROM sqlite_master v WHERE "
                                                       "v.sql LIKE 'CREATE VIRTUAL%' AND m.name LIKE v.name || '_%')"));
    QMap<QString, int> out;
    while (q.next()) {
        // Lower case makes the keys match the names in SystemInit::tables() and the literals in
        // the tests, however the database stores them.
        const QString t = q.value(0).toString().toLower();
        out[t] = TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM ") + t).toInt();
    }
    return out;
}

// Rows in listed tables and in tables that must keep theirs.
void fill(TestEnv &env)
{
    QSqlDatabase db = env.server();
    // a listed table that no part of the program creates yet
    QVERIFY(TestEnv::exec(db, "CREATE TABLE g_csb (bz VARCHAR(20), nr VARCHAR(50))"));
    QVERIFY(TestEnv::exec(db, "INSERT INTO g_csb VALUES (?, ?)", {QStringLiteral("参数"), QStringLiteral("15800.25")}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO g_ycljgb (clbh, clmcgg, dj1) VALUES (?, ?, ?)",
                          {QStringLiteral("C00017"), QStringLiteral("45#圆钢 Φ60"), 6.85}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO g_ycltpb (clbh, clmc, tpmc) VALUES (?, ?, ?)",
                          {QStringLiteral("C00017"), QStringLiteral("45#圆钢 Φ60"), QStringLiteral("正面.jpg")}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO g_jgdjb (gxmc, dj1) VALUES (?, ?)", {QStringLiteral("数控车削"), 15800.25}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO g_syb (gxmc, gysy) VALUES (?, ?)",
                          {QStringLiteral("数控车削"), QStringLiteral("粗车外圆留余量0.5")}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO g_wgjb (wlbh, wlmc) VALUES (?, ?)",
                          {QStringLiteral("W00231"), QStringLiteral("深沟球轴承 6205-2RS")}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO g_gysb (gysmc, lxr) VALUES (?, ?)",
                          {QStringLiteral("常州恒力轴承有限公司"), QStringLiteral("赵工")}));
    // Together with the administrator that a new database already has, this makes two users. The
    // next row gives 0007 one permission, which is where the fixed counts 2 and 1 below come from.
    QVERIFY(TestEnv::exec(db, "INSERT INTO userk (dm, loginuser, pd, userid) VALUES (?, ?, ?, ?)",
                          {QStringLiteral("0007"), QStringLiteral("李四"), QStringLiteral("x"), QStringLiteral("007")}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO yhqxb (loginuser, funcename, funccname) VALUES (?, ?, ?)",
                          {QStringLiteral("0007"), QStringLiteral("s_khzlgl"), QStringLiteral("原材料及价格定义")}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO jf_ygb (ygxm, gz) VALUES (?, ?)",
                          {QStringLiteral("王建国"), QStringLiteral("车工")}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO x_fzb (bz, nr) VALUES (?, ?)",
                          {QStringLiteral("状态"), QStringLiteral("已报价")}));
    QVERIFY(TestEnv::exec(db, "INSERT INTO jf_qybcl (ID, PID, Caption2) VALUES (?, ?, ?)", {1, 0, QStringLiteral("钢材")}));
}

struct Window {
    // QPointer turns null if the window is deleted elsewhere. Deleting null does nothing, so the
    // destructor works either way, and tests can ask whether the window still exists.
    QPointer<TFormxtcsh> w = new TFormxtcsh;
    Window() { w->show(); }
    ~Window() { delete w; }
    // click() runs the handler before it returns, message boxes included, so the answer must be
    // queued in env.ui.answers before run() is called.
    void run() const { child<QPushButton>(w, "spSkinButton1")->click(); }
};
}

// The tests count the rows, queue an answer, press the button and count again. Comparing the whole
// database also shows changes to tables that nobody thought to name.
class TestDbSystemInit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void emptiesExactlyTheListedTables_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::newRow("tables with rows") << true;
        // Emptying tables that hold nothing must count as success and show the same message.
        QTest::newRow("already empty") << false;
    }

    void emptiesExactlyTheListedTables()
    {
        QFETCH(bool, filled);
        TestEnv env;
        if (filled)
            fill(env);
        // Taken after fill(), which also creates g_csb, so both maps cover the same tables.
        const QMap<QString, int> before = counts(env.server());
        const QStringList listed = SystemInit::tables();
        env.ui.answers << QMessageBox::Yes;
        Window win;
        win.run();
        QCOMPARE(env.ui.texts(), (QStringList{Ask, Cleared}));
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("询问"));
        QVERIFY(!win.w->isVisible());   // closes when done
        const QMap<QString, int> after = counts(env.server());
        // Equal keys mean that tables were emptied but not dropped, and none were added.
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), listed.contains(it.key()) ? 0 : it.value());
        if (filled) {
            // Without rows beforehand, a count of 0 afterwards would prove nothing.
            for (const char *t : {"g_csb", "g_ycljgb", "g_ycltpb", "g_jgdjb", "g_syb", "g_wgjb", "g_gysb"})
                QVERIFY2(before.value(t) > 0, t);
            // The loop above follows whatever the list says. These fixed values also catch a list
            // that wrongly takes in users, permissions or the other tables to be kept.
            QCOMPARE(after.value("userk"), 2);   // the administrator and 0007
            QCOMPARE(after.value("yhqxb"), 1);
            for (const char *t : {"jf_ygb", "x_fzb", "jf_qybcl"})
                QCOMPARE(after.value(t), before.value(t));
        }
    }

    void answeringNoChangesNothing()
    {
        TestEnv env;
        fill(env);
        const QMap<QString, int> before = counts(env.server());
        env.ui.answers << QMessageBox::No;
        Window win;
        win.run();
        // Only the question was shown; a second text would mean that the work had started.
        QCOMPARE(env.ui.texts(), QStringList{Ask});
        QVERIFY(win.w && win.w->isVisible());
        QCOMPARE(counts(env.server()), before);
    }

    // A table that refuses late in the list: the ones before it keep their rows too.
    void aFailureEmptiesNothing()
    {
        TestEnv env;
        fill(env);
        QSqlDatabase db = env.server();
        if (SqlDialect::isPostgres(db)) {
            // PostgreSQL triggers need a function to call, while SQLite takes the statement in the
            // trigger itself.
            QVERIFY(TestEnv::exec(db, "CREATE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN "
                                      "RAISE EXCEPTION 'kept by the test'; END $$ LANGUAGE plpgsql"));
            // A row trigger fires only when there is a row to delete, so the test depends on
            // fill() having put one into g_ycljgb.
            QVERIFY(TestEnv::exec(db, "CREATE TRIGGER g_ycljgb_keep BEFORE DELETE ON g_ycljgb "
                                      "FOR EACH ROW EXECUTE FUNCTION refuse_delete()"));
        } else {
            QVERIFY(TestEnv::exec(db, "CREATE TRIGGER g_ycljgb_keep BEFORE DELETE ON g_ycljgb "
                                      "BEGIN SELECT RAISE(ABORT, 'kept by the test'); END"));
        }
        // g_jgdjb has to come before the refusing table. If it came later it would not have been
        // emptied yet, and its unchanged count would say nothing about undoing the work.
        QVERIFY(SystemInit::tables().indexOf("g_jgdjb") < SystemInit::tables().indexOf("g_ycljgb"));
        const QMap<QString, int> before = counts(db);
        env.ui.answers << QMessageBox::Yes;
        Window win;
        win.run();
        // The question and the failure, with no success message after it.
        QCOMPARE(env.ui.shown.size(), 2);
        QVERIFY2(env.ui.lastText().startsWith(QStringLiteral("系统初始化失败")), qPrintable(env.ui.lastText()));
        QVERIFY(!env.ui.lastText().contains(QStringLiteral("kept by the test")));   // the driver's text is a detail
        QVERIFY(win.w && win.w->isVisible());
        // g_jgdjb is emptied before g_ycljgb refuses, so its row is still there only if all
        // deletions share one transaction that is rolled back.
        QCOMPARE(counts(db), before);
    }
};

QTEST_MAIN(TestDbSystemInit)
#include "test_db_systeminit.moc"
