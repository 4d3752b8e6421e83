/*
 * Tests the window that lists members by birthday, through its real controls against a filled
 * database. A local Window wrapper shows the form and clicks its buttons by name; what the form
 * says lands in env.ui, and what it sends lands in a FakeSmsDevice. Dialog answers and file names
 * have to be queued in env.ui before the click that needs them.
 */
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "core/data/tglobal.h"
#include "fakesmsdevice.h"
#include "memberfixture.h"
#include "membership/tformkhsrcx.h"
#include "program/tformmain.h"
#include "workbookcheck.h"
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
// The form owns the grid, so the pointer is good for as long as the wrapper lives.
struct Window {
    TFormkhsrcx w;
    TListGrid *grid;
    Window()
    {
        w.show();
        grid = child<TListGrid>(&w, "DBGrid1");
    }
    QStringList names() const { return MemberFixture::values(grid, "khxm"); }
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(&w, name), Qt::LeftButton); }
    void query(const QString &day)
    {
        child<QLineEdit>(&w, "Edit1")->setText(day);
        click("BitBtn1");
    }
};
}

class TestDbBirthdayWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // QtTest calls init() before each test function, so no session state is carried from one to
    // the next.
    void init() { Session::reset(); }

    // The list starts closed with 08-10 already in the field, whatever day the test runs. Three of
    // the four members share that birthday; 张三丰 (12-01) is the one left out.
    void birthdays()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("生日查询"));
        QCOMPARE(child<QLineEdit>(&win.w, "Edit1")->text(), QStringLiteral("08-10"));
        QVERIFY(!win.grid->isOpen());
        QVERIFY(!child<QWidget>(&win.w, "Panel1")->isVisibleTo(&win.w));

        win.click("BitBtn1");
        QCOMPARE(win.names(), (QStringList{"王小明", "王芳", "李四"}));
        // the stored text exactly: a month without its leading zero is refused
        win.query(QString());
        win.query(QStringLiteral("8-10"));
        win.query(QStringLiteral("01-01"));
        QCOMPARE(env.ui.texts(),
                 (QStringList{"请输入生日日期格式如：08-10", "请输入生日格式不对", "没有查询到您需要的数据！"}));
        // The list opened by the first query has been closed again by the ones that failed, so no
        // old rows remain on view.
        QVERIFY(!win.grid->isOpen());
        env.ui.clear();
        win.query(QStringLiteral("12-01"));
        QCOMPARE(win.names(), QStringList{"张三丰"});

        const QString file = env.path(QStringLiteral("birthdays.xlsx"));
        env.ui.fileNames << file;
        win.click("BitBtn2");
        const QJsonArray rows = readXlsxCells(file);
        // The caption row and one member.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(MemberFixture::cell(rows, "A1"), QStringLiteral("客户卡号"));
        QCOMPARE(MemberFixture::cell(rows, "H1"), QStringLiteral("出生日期"));
        QCOMPARE(MemberFixture::cell(rows, "E2"), QStringLiteral("13900000003"));
        QCOMPARE(MemberFixture::cell(rows, "H2"), QStringLiteral("12-01"));
        QVERIFY(env.ui.shown.isEmpty());
    }

    // The state of the list is checked before the device: with a closed list the buttons are
    // silent, with an open one and no device each gives the same refusal.
    void greetings()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        env.settings->strdxgg = QStringLiteral("【精工机械】");
        FakeSmsDevice device;
        Window win;
        // a closed list: nothing at all
        win.click("BitBtn4");
        win.click("BitBtn5");
        QVERIFY(env.ui.shown.isEmpty() && device.calls.isEmpty());

        win.click("BitBtn1");
        SmsDeviceConnected = false;
        win.click("BitBtn4");
        win.click("BitBtn5");
        QCOMPARE(env.ui.texts(),
                 QStringList(2, QStringLiteral("发短信设备没有正确连接，请先检查设备,退出软件再进入！")));
        QVERIFY(device.calls.isEmpty());

        env.ui.clear();
        SmsDeviceConnected = true;
        // The fake records a call before it reports failure, so 李四 appears both among the calls
        // and in the failure panel. 王芳 is listed too but has no mobile, which leaves two calls for
        // three members.
        device.failing << QStringLiteral("13700000004");
        env.ui.dialogs << [](QDialog *d) {
            child<QPlainTextEdit>(d, "Memo1")->setPlainText(QStringLiteral("祝您生日快乐！"));
            child<QRadioButton>(d, "rbb2")->click();
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        win.click("BitBtn5");
        QCOMPARE(device.calls, (QList<QPair<QString, QString>>{{"13800000001", "祝您生日快乐！【精工机械】"},
                                                               {"13700000004", "祝您生日快乐！【精工机械】"}}));
        QVERIFY(child<QWidget>(&win.w, "Panel1")->isVisibleTo(&win.w));
        QCOMPARE(child<QPlainTextEdit>(&win.w, "Memo1")->toPlainText(),
                 QStringLiteral("以下客户短息没有发送成功：\nK004;李四;13700000004"));
        QVERIFY(env.ui.shown.isEmpty());
    }

    void openedFromTheNavigationPanel()
    {
        TestEnv env;
        TFormmain m;
        m.show();
        // Stopped before events are processed, so its timeout cannot interfere with the test.
        m.loginTimer()->stop();
        child<QPushButton>(&m, "spSkinButton3")->click();
        TFormkhsrcx *w = TFormmain::instance<TFormkhsrcx>();
        QVERIFY(w && w->isVisible());
        QTest::mouseClick(child<QPushButton>(w, "BitBtn3"), Qt::LeftButton);
        // Checked without waiting: closing must clear the instance at once. The pointer w is not
        // used after the click.
        QVERIFY(!TFormmain::instance<TFormkhsrcx>());
    }
};

// Makes a main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in a source file.
QTEST_MAIN(TestDbBirthdayWindow)
#include "test_db_birthdaywindow.moc"
