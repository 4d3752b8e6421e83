// Every class of database failure reaches the operator as a message of ours, with the
// driver's text only under the details, the same on both engines.
#include "app/helpers/tlistgrid.h"
#include "app/helpers/ttreeutils.h"
#include "app/tuserfm.h"
#include "core/data/dbaccess.h"
#include "core/reference/materialstore.h"
#include "core/system/operatorstore.h"
#include "core/data/tdbhouse.h"
#include "testenv.h"
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {
// Texts that drivers write and the operator must never see as the message.
const char *const DriverTexts[] = {"UNIQUE constraint",
                                   "duplicate key",
                                   "value too long",
                                   "readonly database",
                                   "read-only transaction",
                                   "terminating connection",
                                   "unterminated quoted",
                                   "ERROR:",
                                   "FATAL:",
                                   "Unable to",
                                   "no such table",
                                   "does not exist"};

void verifyOnlyOurTexts(const ScriptedResponder &ui)
{
    for (const ScriptedResponder::Shown &s : ui.shown)
        for (const char *raw : DriverTexts)
            QVERIFY2(!s.text.contains(QLatin1String(raw), Qt::CaseInsensitive), qPrintable(s.text));
}

QString withNul(const char *before, const char *after)
{
    return QString::fromUtf8(before) + QChar(0) + QString::fromUtf8(after);
}

// The password dialog answered with 确定; `meanwhile` runs while it is open.
ScriptedResponder::DialogHandler password(const QString &digits, const std::function<void()> &meanwhile = {})
{
    return [digits, meanwhile](QDialog *d) {
        if (meanwhile)
            meanwhile();
        QTest::keyClicks(child<QLineEdit>(d, "Edit1"), digits);
        child<QPushButton>(d, "Button1")->click();
        return d->result();
    };
}

// The operator window, shown and in browse state.
struct OperatorWindow {
    QPointer<Tuserfm> w = new Tuserfm;
    OperatorWindow()
    {
        w->show();
        auto *timer = child<QTimer>(w, "Timer1");
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout");
    }
    ~OperatorWindow() { delete w; }
    // 新增, the three fields, 保存 and the password
    void add(TestEnv &env, const QString &code, const QString &name, const QString &userId,
             const std::function<void()> &whilePasswordIsAsked = {})
    {
        child<QPushButton>(w, "spSkinButton1")->click();
        child<QLineEdit>(w, "DBEdit1")->setText(code);
        child<QLineEdit>(w, "DBEdit2")->setText(name);
        child<QLineEdit>(w, "DBEdit3")->setText(userId);
        env.ui.dialogs << password(QStringLiteral("4711"), whilePasswordIsAsked);
        child<QPushButton>(w, "spSkinButton5")->click();
    }
};

int operators(const TestEnv &env, const QString &code)
{
    return TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM userk WHERE dm = ?"), {code}).toInt();
}

// Makes the server connection refuse writes as a read-only file or server would.
void makeReadOnly(TestEnv &env)
{
    QSqlDatabase db = env.server();
    if (TestEnv::wantsPostgres()) {
        QVERIFY(TestEnv::exec(db, QStringLiteral("SET default_transaction_read_only = on")));
        return;
    }
    db.close();
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    QVERIFY(db.open());
}
}

class TestDbErrors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void duplicateKeyGetsTheWindowsOwnMessage()
    {
        TestEnv env;
        OperatorWindow w;
        w.add(env, QStringLiteral("zhang"), QStringLiteral("张工"), QStringLiteral("201"));
        QVERIFY(env.ui.shown.isEmpty());
        // the same code with another user ID: the database refuses the second row
        w.add(env, QStringLiteral("zhang"), QStringLiteral("张建国"), QStringLiteral("202"));
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.shown.first().text, QStringLiteral("用户重复，请重新输入!"));
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("提示"));
        QVERIFY(!env.ui.shown.first().details.isEmpty());
        QCOMPARE(operators(env, QStringLiteral("zhang")), 1);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT loginuser FROM userk WHERE dm = 'zhang'")).toString(),
                 QStringLiteral("张工"));

        // a store without a message of its own gives ours
        MaterialStore store(env.server());
        const QVariantMap r = {{QStringLiteral("clbh"), QStringLiteral("Q235-20")},
                               {QStringLiteral("clmcgg"), QStringLiteral("Q235 钢板 δ20")},
                               {QStringLiteral("dj2"), 5860.5}};
        QVERIFY(store.insert(r) != 0);
        QCOMPARE(store.insert(r), 0);
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::Duplicate);
        QCOMPARE(store.lastError(), QStringLiteral("已有相同编号的记录，不能重复保存。"));
        verifyOnlyOurTexts(env.ui);
    }

    void tooLongTextIsRefusedBeforeTheWrite()
    {
        TestEnv env;
        // the name column holds 10 characters
        OperatorStore store(env.server());
        QVERIFY(!store.insert(QStringLiteral("li"), QStringLiteral("上海精工机械厂设备科长"), QStringLiteral("203"),
                              QStringLiteral("4711")));
        QCOMPARE(store.lastError(), QStringLiteral("“用户姓名”太长：最多10个字符，请缩短后再保存。"));
        QCOMPARE(operators(env, QStringLiteral("li")), 0);

        // a category caption, through the category tree, told to the operator
        QTreeWidget tree;
        TTreeUtils tu(&tree, env.server(), QStringLiteral("jf_qybcl"));
        tu.FillTree();
        QVERIFY(!tu.AddChildNode(QString(101, QChar(0x94A2)), tu.root()));
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("“类别名称”太长：最多100个字符，请缩短后再保存。")});
        QVERIFY(tu.AddChildNode(QString(100, QChar(0x94A2)), tu.root()));

        // should a text get past the checks, the server's own refusal is still ours
        if (TestEnv::wantsPostgres()) {
            QSqlQuery q(env.server());
            q.prepare(QStringLiteral("INSERT INTO userk (dm, loginuser) VALUES ('wang', ?)"));
            q.addBindValue(QStringLiteral("上海精工机械厂设备科长"));
            QVERIFY(!q.exec());
            const DbError e(q.lastError());
            QCOMPARE(e.kind(), DbError::Kind::TooLong);
            QCOMPARE(e.message(), QStringLiteral("输入的内容太长：最多10个字符，请缩短后再保存。"));
        }
        verifyOnlyOurTexts(env.ui);
    }

    void readOnlyDatabaseIsSaidSo()
    {
        TestEnv env;
        OperatorWindow w;
        makeReadOnly(env);
        w.add(env, QStringLiteral("zhao"), QStringLiteral("赵工"), QStringLiteral("204"));
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY2(env.ui.shown.first().text.contains(QStringLiteral("不允许写入")), qPrintable(env.ui.lastText()));
        QVERIFY(env.ui.shown.first().details.contains(QLatin1String("read"), Qt::CaseInsensitive));
        QCOMPARE(operators(env, QStringLiteral("zhao")), 0);
        verifyOnlyOurTexts(env.ui);
    }

    void nulCharactersAreDroppedOnBothEngines()
    {
        TestEnv env;
        OperatorWindow w;
        w.add(env, withNul("sun", ""), withNul("孙", "工"), QStringLiteral("205"));
        QVERIFY2(env.ui.shown.isEmpty(), qPrintable(env.ui.lastText()));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT loginuser FROM userk WHERE dm = 'sun'")).toString(),
                 QStringLiteral("孙工"));
        // a search text with one: the list answers instead of failing
        TListGridModel list;
        QVERIFY(list.load(env.server(), QStringLiteral("SELECT dm FROM userk WHERE loginuser LIKE ?"),
                          {withNul("孙", "%")}));
        QCOMPARE(list.rowCount(), 1);
    }

    void lostConnectionIsReportedAndTheNextReadWorks()
    {
        if (!TestEnv::wantsPostgres())
            QSKIP("an embedded file has no connection to lose");
        TestEnv env;
        OperatorWindow w;
        // the session ends after the save's checks and before its write: the write is
        // reported, never repeated behind the operator's back
        w.add(env, QStringLiteral("zhou"), QStringLiteral("周工"), QStringLiteral("207"),
              [&env] { env.dropServerSession(); });
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.shown.first().text,
                 QStringLiteral("与数据库服务器的连接已断开，这次操作没有完成，请再试一次。"));
        QCOMPARE(operators(env, QStringLiteral("zhou")), 0);
        verifyOnlyOurTexts(env.ui);
        // the connection is back for what the operator does next
        env.ui.clear();
        w.add(env, QStringLiteral("zhou"), QStringLiteral("周工"), QStringLiteral("207"));
        QVERIFY2(env.ui.shown.isEmpty(), qPrintable(env.ui.lastText()));
        QCOMPARE(operators(env, QStringLiteral("zhou")), 1);
    }
};

QTEST_MAIN(TestDbErrors)
#include "test_db_dberrors.moc"
