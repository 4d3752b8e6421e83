/*
 * Tests the member list window: searching, adding, changing, deleting, exporting and sending text
 * messages. Window wraps the form and its buttons, and answer() builds the scripted reply to the
 * message dialog. Modal dialogs run inside the click that opens them, so each handler is queued in
 * env.ui first, acts on the dialog's controls and notes what it saw in a list that the test
 * compares afterwards. Rows are chosen by index, which relies on the order in which MemberFixture
 * inserts the members.
 */
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "core/data/tglobal.h"
#include "fakesmsdevice.h"
#include "memberfixture.h"
#include "membership/tformkhzlcx.h"
#include "program/tformmain.h"
#include "workbookcheck.h"
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
struct Window {
    TFormkhzlcx w;
    TListGrid *grid;
    Window()
    {
        w.show();
        grid = child<TListGrid>(&w, "DBGrid1");
    }
    QStringList names() const { return MemberFixture::values(grid, "khxm"); }
    QString count() { return child<QLabel>(&w, "sb1Count")->text(); }
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(&w, name), Qt::LeftButton); }
    // Sets both fields each time, so an empty argument removes the condition left by an earlier
    // search.
    void search(const QString &name, const QString &phone)
    {
        child<QLineEdit>(&w, "Edit1")->setText(name);
        child<QLineEdit>(&w, "Edit2")->setText(phone);
        click("spSkinButton4");
    }
    QString memo() { return child<QPlainTextEdit>(&w, "Memo1")->toPlainText(); }
    bool panelShown() { return child<QWidget>(&w, "Panel1")->isVisibleTo(&w); }
};

// Answers the message dialog: the text typed, and for a batch the count ("" for all).
ScriptedResponder::DialogHandler answer(const QString &text, const QString &count = QStringLiteral("1"),
                                        QStringList *seen = nullptr)
{
    // Everything is captured by value, including the pointer seen, so the list it points to must
    // outlive the dialog.
    return [=](QDialog *d) {
        // Noted before anything is typed, so it records the text and the state the dialog opened
        // with.
        if (seen)
            *seen << d->windowTitle() << child<QLabel>(d, "lts")->text()
                  << child<QPlainTextEdit>(d, "Memo1")->toPlainText()
                  << QString::number(child<QGroupBox>(d, "gb1")->isVisibleTo(d));
        child<QPlainTextEdit>(d, "Memo1")->setPlainText(text);
        // A single message has the choice of count hidden, but setting it there does no harm to
        // the script: click() works on a hidden button.
        if (count.isEmpty()) {
            child<QRadioButton>(d, "rbb2")->click();
        } else {
            child<QRadioButton>(d, "rbb1")->click();
            child<QLineEdit>(d, "Edit1")->setText(count);
        }
        // An empty text stands for the user cancelling, so that BitBtn2 is pressed in place of the
        // send button.
        QTest::mouseClick(child<QPushButton>(d, text.isEmpty() ? "BitBtn2" : "BitBtn1"), Qt::LeftButton);
        return d->result();
    };
}
}

class TestDbMemberWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    void listAndSearch()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("客户资料查询"));
        // Loaded on opening without a search, in the order the members were inserted.
        QCOMPARE(win.names(), (QStringList{"王小明", "王芳", "张三丰", "李四"}));
        QCOMPARE(win.count(), QStringLiteral("4"));
        QCOMPARE(win.grid->columnCaption(0), QStringLiteral("客户卡号"));
        QVERIFY(!win.panelShown());

        // name, mnemonic or card number from the start, then telephone or mobile from the start
        win.search(QStringLiteral("W"), QString());
        // Case does not matter. 王小明 (wxm) and 王芳 (wf) match by mnemonic, 张三丰 by his card W003; 李四
        // (ls, K004) matches by neither.
        QCOMPARE(win.names(), (QStringList{"王小明", "王芳", "张三丰"}));
        QCOMPARE(win.count(), QStringLiteral("3"));
        // The blanks around the text are dropped and k00 finds K001, K002 and K004 by card. The
        // telephone must match as well, which removes 李四, who has none.
        win.search(QStringLiteral(" k00 "), QStringLiteral("0571-8800"));
        QCOMPARE(win.names(), (QStringList{"王小明", "王芳"}));
        win.search(QStringLiteral("李"), QStringLiteral("8800"));
        // 李 alone would find 李四, but his one number, 13700000004, does not begin with 8800.
        QCOMPARE(win.names(), QStringList());
        QCOMPARE(win.count(), QStringLiteral("0"));

        // a click remembers the row
        win.search(QString(), QString());
        // An item view receives its mouse events on the viewport, and visualRect() is in viewport
        // coordinates, so the click has to be sent there.
        const QRect third = win.grid->visualRect(win.grid->gridModel()->index(2, 1));
        QTest::mouseClick(win.grid->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(win.grid->currentValue(QStringLiteral("iid")).toInt(), win.grid->value(2, QStringLiteral("iid")).toInt());
        QVERIFY(env.ui.shown.isEmpty());
    }

    // A new member: the editor stays open emptied after each save, saying nothing; the number
    // is the next of the year, and one another desk took meanwhile is not reused.
    void newMembers()
    {
        TestEnv env;
        env.ui.fixedNow = MemberFixture::Today;
        MemberFixture::all(env.server());
        Window win;
        QStringList seen;
        // Captures by reference, which works because the dialog runs inside the win.click() below
        // while these locals are alive.
        env.ui.dialogs << [&](QDialog *d) -> int {
            // The number field is hidden while adding, yet it is still filled and is read further
            // down.
            seen << d->windowTitle() << QString::number(child<QLineEdit>(d, "Edit8")->isVisibleTo(d));
            auto *staff = child<QComboBox>(d, "ComboBox2");
            for (int i = 0; i < staff->count(); ++i)
                seen << staff->itemText(i);
            // Enter walks the fields in their order and ends on "保存" without saving
            d->show();
            d->activateWindow();
            // Without an active window the focus chain could not be followed. Returning early
            // leaves seen too short, so the comparison after the click fails.
            if (!QTest::qWaitForWindowActive(d))
                return int(QDialog::Rejected);
            child<QLineEdit>(d, "Edit6")->setFocus();
            QStringList chain;
            // Ten presses are as many as the expected chain has stops, from Edit1 to the save
            // button.
            for (int i = 0; i < 10 && QApplication::focusWidget(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QWidget *f = QApplication::focusWidget();
                // In an editable combo box the focus lies on the line edit inside it, so the
                // parent's name is recorded; otherwise the widget's own.
                chain << (f && f->parentWidget() && qobject_cast<QComboBox *>(f->parentWidget()) ? f->parentWidget() : f)
                             ->objectName();
            }
            seen << chain.join(QLatin1Char(' '));
            // The blanks are there to be removed: the card is expected back as K005.
            child<QLineEdit>(d, "Edit6")->setText(QStringLiteral(" K005 "));
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("赵敏"));
            child<QComboBox>(d, "ComboBox1")->setCurrentIndex(1);
            child<QLineEdit>(d, "Edit3")->setText(QStringLiteral("13600000005"));
            staff->setEditText(QStringLiteral("李娜"));
            // four characters are refused; digits and "-" only, five at most
            QTest::keyClicks(child<QLineEdit>(d, "Edit7"), QStringLiteral("9a-1/5"));
            // The letter and the slash are dropped while typing, so "9a-1/5" becomes "9-15".
            seen << child<QLineEdit>(d, "Edit7")->text();
            QTest::mouseClick(child<QPushButton>(d, "spSkinButton4"), Qt::LeftButton);
            seen << env.ui.lastText();
            // The fifth character makes it "9-155", which is accepted and stored: the check this
            // step passes is one of length.
            QTest::keyClick(child<QLineEdit>(d, "Edit7"), Qt::Key_5);
            QTest::mouseClick(child<QPushButton>(d, "spSkinButton4"), Qt::LeftButton);
            // After the save the dialog is still visible, name and staff are empty, and the number
            // field already proposes 20240000006.
            seen << QString::number(d->isVisible()) << child<QLineEdit>(d, "Edit1")->text()
                 << child<QComboBox>(d, "ComboBox2")->currentText() << child<QLineEdit>(d, "Edit8")->text();
            // another desk saves the number proposed next; an empty birthday is stored empty
            TestEnv::exec(env.server(),
                          QStringLiteral("INSERT INTO jf_khzlb (djh, khxm) VALUES ('20240000006', '别的柜台')"));
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("钱多多"));
            QTest::mouseClick(child<QPushButton>(d, "spSkinButton4"), Qt::LeftButton);
            // The proposed 06 was taken in between, so this member was saved as 07 and the next
            // proposal is 08.
            seen << child<QLineEdit>(d, "Edit8")->text();
            // Ends the dialog, and with it the win.click() that opened it.
            QTest::mouseClick(child<QPushButton>(d, "spSkinButton1"), Qt::LeftButton);
            return d->result();
        };
        win.click("spSkinButton1");
        QCOMPARE(seen, (QStringList{"新加客户资料", "0", "张伟", "李娜", "李娜娜",
                                    "Edit1 ComboBox1 Edit2 Edit3 Edit4 Edit9 Edit5 Edit7 ComboBox2 spSkinButton4",
                                    "9-15", "生日格式输入有错误格式为,长度应为5：08-20表示8月20号生日", "1", "", "",
                                    "20240000006", "20240000008"}));
        // The refused birthday is the one message of the whole session; the two saves gave none.
        QCOMPARE(env.ui.texts(),
                 QStringList{QStringLiteral("生日格式输入有错误格式为,长度应为5：08-20表示8月20号生日")});
        // The column name is put into the statement as text because a placeholder can stand only
        // for a value; the number is bound.
        const auto value = [&](const char *column, const char *djh) {
            return TestEnv::scalar(env.server(),
                                   QStringLiteral("SELECT %1 FROM jf_khzlb WHERE djh = ?").arg(QLatin1String(column)),
                                   {QString::fromLatin1(djh)});
        };
        QCOMPARE(value("khxm", "20240000005").toString(), QStringLiteral("赵敏"));
        QCOMPARE(value("khkh", "20240000005").toString(), QStringLiteral("K005"));
        // Not typed anywhere: the mnemonic is derived from the name 赵敏 on saving.
        QCOMPARE(value("pyzjh", "20240000005").toString(), QStringLiteral("zm"));
        QCOMPARE(value("khxb", "20240000005").toString(), QStringLiteral("女"));
        QCOMPARE(value("csrq", "20240000005").toString(), QStringLiteral("9-155"));
        QCOMPARE(value("ygxm", "20240000005").toString(), QStringLiteral("李娜"));
        QCOMPARE(value("zxhje", "20240000005").toDouble(), 0.0);
        // The registration date comes from the fixed clock, not from the real day of the run.
        QCOMPARE(SqlDialect::dateFromDb(value("djrq", "20240000005")), QDate(2024, 5, 31));
        QCOMPARE(value("khxm", "20240000006").toString(), QStringLiteral("别的柜台"));
        QCOMPARE(value("khxm", "20240000007").toString(), QStringLiteral("钱多多"));
        QCOMPARE(value("csrq", "20240000007").toString(), QString());
        // The four of the fixture, the two saved here and the one inserted by the other desk, so
        // the list was read again after the dialog.
        QCOMPARE(win.count(), QStringLiteral("7"));
    }

    // A change keeps the number and the totals, rewrites the mnemonic and closes with
    // "修改成功！"; the list comes back on the member.
    void changeMember()
    {
        TestEnv env;
        env.ui.fixedNow = MemberFixture::Today;
        MemberFixture::all(env.server());
        // The fixture stores these totals as 0. Other values are needed to notice a change that
        // overwrites them.
        QVERIFY(TestEnv::exec(
            env.server(),
            QStringLiteral("UPDATE jf_khzlb SET zjfs = 1250.5, zxhje = 15800.25 WHERE djh = '20240000003'")));
        Window win;
        win.grid->setCurrentRowIndex(2);
        QStringList seen;
        env.ui.dialogs << [&](QDialog *d) -> int {
            // Reading the fields first shows that the editor was loaded with the chosen row, its
            // number in Edit8 included.
            for (const char *f : {"Edit6", "Edit1", "Edit2", "Edit3", "Edit7", "Edit8"})
                seen << child<QLineEdit>(d, f)->text();
            seen << child<QComboBox>(d, "ComboBox1")->currentText() << child<QComboBox>(d, "ComboBox2")->currentText();
            child<QLineEdit>(d, "Edit7")->setText(QStringLiteral("03-15"));
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("张无忌"));
            QTest::mouseClick(child<QPushButton>(d, "spSkinButton4"), Qt::LeftButton);
            return d->result();
        };
        win.click("spSkinButton2");
        QCOMPARE(seen, (QStringList{"W003", "张三丰", "13900000003", "13900000003", "12-01", "20240000003", "男", "李娜"}));
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("修改成功！")});
        // The list was reloaded, and its current row is still the changed member and not the first
        // one.
        QCOMPARE(win.grid->currentValue(QStringLiteral("khxm")).toString(), QStringLiteral("张无忌"));
        QCOMPARE(win.grid->currentValue(QStringLiteral("csrq")).toString(), QStringLiteral("03-15"));
        // It was zsf for 张三丰 and is worked out again from the new name.
        QCOMPARE(win.grid->currentValue(QStringLiteral("pyzjh")).toString(), QStringLiteral("zwj"));
        QCOMPARE(
            TestEnv::scalar(env.server(), QStringLiteral("SELECT zjfs FROM jf_khzlb WHERE djh = '20240000003'")).toDouble(),
            1250.5);
        // Still four rows, so the change updated the member and added none.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_khzlb")).toInt(), 4);

        // a member deleted by another desk meanwhile is said to be gone
        env.ui.clear();
        // Deleted behind the window's back: the grid goes on showing the row until the click finds
        // it missing.
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DELETE FROM jf_khzlb WHERE djh = '20240000003'")));
        // No dialog handler is queued, as the editor is not expected to open for a missing member.
        win.click("spSkinButton2");
        QCOMPARE(env.ui.texts(), QStringList{TCategoryBrowser::RowGone});
        // Besides the message, the list is refreshed and drops from four to three.
        QCOMPARE(win.count(), QStringLiteral("3"));
    }

    void deleteAsksAndTakesTheRecords()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        Window win;
        win.grid->setCurrentRowIndex(1);   // 王芳
        // One answer for each question, in order: the first click is refused and must change
        // nothing, the second goes through.
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        win.click("spSkinButton3");
        QCOMPARE(env.ui.shown.last().title, QStringLiteral("询问"));
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("您确定要删除此条记录吗？"));
        QCOMPARE(win.count(), QStringLiteral("4"));
        win.click("spSkinButton3");
        QCOMPARE(win.names(), (QStringList{"王小明", "张三丰", "李四"}));
        QCOMPARE(win.count(), QStringLiteral("3"));
        QCOMPARE(
            TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_xhgmb WHERE djh = '20240000002'")).toInt(),
            0);
        QCOMPARE(
            TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_dhmxb WHERE djh = '20240000002'")).toInt(),
            0);
        // 王芳 owned two of the seven consumption rows, those of 04-30 and 05-15; the five of the
        // others must survive.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_xhgmb")).toInt(), 5);

        // a failed delete says why and leaves the list
        env.ui.clear();
        // With the table gone the exchange records cannot be deleted, which makes the whole
        // deletion fail.
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DROP TABLE jf_dhmxb")));
        env.ui.answers << QMessageBox::Yes;
        win.click("spSkinButton3");
        // The question and then the failure message.
        QCOMPARE(env.ui.shown.size(), 2);
        QVERIFY2(env.ui.lastText().startsWith(QStringLiteral("删除客户“王小明”失败：")), qPrintable(env.ui.lastText()));
        QCOMPARE(win.count(), QStringLiteral("3"));
        // The member is still stored, so a deletion that fails partway does not leave the records'
        // owner removed.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_khzlb")).toInt(), 3);

        // an empty list has nothing to delete or export
        env.ui.clear();
        // A search that finds nobody leaves no current row for the buttons to work on.
        win.search(QStringLiteral("nobody"), QString());
        win.click("spSkinButton3");
        win.click("spSkinButton7");
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());
    }

    void exportReadsBack()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        Window win;
        win.search(QStringLiteral("王"), QString());
        const QString file = env.path(QStringLiteral("members.xlsx"));
        env.ui.fileNames << file;
        win.click("spSkinButton7");
        const QJsonArray rows = readXlsxCells(file);
        // The captions and the two members found: the export follows the search and not the whole
        // table.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toArray().size(), 11);
        QCOMPARE(MemberFixture::cell(rows, "A1"), QStringLiteral("客户卡号"));
        QCOMPARE(MemberFixture::cell(rows, "K1"), QStringLiteral("身份证号"));
        QCOMPARE(MemberFixture::cell(rows, "B2"), QStringLiteral("王小明"));
        QCOMPARE(MemberFixture::cell(rows, "F2"), QStringLiteral("13800000001"));
        // 王芳 has no mobile. cell() gives an empty text both for an empty cell and for a missing
        // one, so either form passes.
        QCOMPARE(MemberFixture::cell(rows, "F3"), QString());
        QCOMPARE(MemberFixture::cell(rows, "I3"), QStringLiteral("08-10"));
        QCOMPARE(env.ui.opened.size(), 1);
    }

    // Nothing in the program sets the device flag: both buttons refuse on a listed member,
    // do nothing on an empty list, and never reach the device.
    void messagesRefusedWithoutDevice()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        FakeSmsDevice device;
        // Must come after the device is constructed, since its constructor sets the flag to true.
        SmsDeviceConnected = false;
        Window win;
        win.click("BitBtn4");
        win.click("BitBtn5");
        QCOMPARE(env.ui.texts(),
                 QStringList(2, QStringLiteral("发短信设备没有正确连接，请先检查设备,退出软件再进入！")));
        QVERIFY(env.ui.dialogs.isEmpty() && env.ui.unexpected.isEmpty());
        env.ui.clear();
        win.search(QStringLiteral("nobody"), QString());
        win.click("BitBtn4");
        win.click("BitBtn5");
        // The empty list is noticed before the missing device, so even the refusal is not shown.
        QVERIFY(env.ui.shown.isEmpty());
        QVERIFY(device.calls.isEmpty());
    }

    void singleMessage()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        // This text is added to the end of each message sent; the one below is what the dialog
        // offers to begin with.
        env.settings->strdxgg = QStringLiteral("【精工机械】");
        env.settings->strdxnr = QStringLiteral("会员日全场九折");
        FakeSmsDevice device;
        Window win;
        QStringList seen;
        env.ui.dialogs << answer(QStringLiteral("您的积分已到账"), QStringLiteral("1"), &seen);
        win.click("BitBtn4");   // the first row when none was chosen
        // The last entry is "0" because the choice between a count and everyone is hidden for a
        // single message.
        QCOMPARE(seen, (QStringList{"输入短信内容", "要发送给:K001;王小明", "会员日全场九折", "0"}));
        QCOMPARE(device.calls, (QList<QPair<QString, QString>>{{"13800000001", "您的积分已到账【精工机械】"}}));
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("发送成功！")});
        QVERIFY(!win.panelShown());

        // cancelled: nothing sent, nothing said
        env.ui.clear();
        // A null text makes answer() press the cancel button.
        env.ui.dialogs << answer(QString());
        win.click("BitBtn4");
        // Still the one call from the first message.
        QCOMPARE(device.calls.size(), 1);
        QVERIFY(env.ui.shown.isEmpty());

        // a member without a mobile number is skipped without a word
        win.grid->setCurrentRowIndex(1);
        env.ui.dialogs << answer(QStringLiteral("生日快乐"));
        win.click("BitBtn4");
        QCOMPARE(device.calls.size(), 1);
        QVERIFY(env.ui.shown.isEmpty());

        // a failed message shows the panel with the member's line
        device.failing << QStringLiteral("13900000003");
        win.grid->setCurrentRowIndex(2);
        env.ui.dialogs << answer(QStringLiteral("生日快乐"));
        win.click("BitBtn4");
        QVERIFY(win.panelShown());
        // The line is made of card, name and mobile. The failure appears here and not in a message
        // box.
        QCOMPARE(win.memo(), QStringLiteral("以下客户短息没有发送成功：\nW003;张三丰;13900000003"));
        QVERIFY(env.ui.shown.isEmpty());
        // One button empties the text and leaves the panel, the next hides the panel.
        win.click("BitBtn7");
        QCOMPARE(win.memo(), QString());
        win.click("BitBtn8");
        QVERIFY(!win.panelShown());
    }

    void batchMessages_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("sentTo");
        // 王芳 has no mobile number: counted, not sent to
        QTest::newRow("first three") << QStringLiteral("3") << QStringList{"13800000001", "13900000003"};
        // trimmed() yields an empty string that is not null, and the test below tells the two
        // apart: empty means a count field left blank, null means everyone.
        QTest::newRow("empty count: one") << QString(" ").trimmed() << QStringList{"13800000001"};
        QTest::newRow("all") << QString() << QStringList{"13800000001", "13900000003", "13700000004"};
        QTest::newRow("more than listed")
            << QStringLiteral("50") << QStringList{"13800000001", "13900000003", "13700000004"};
    }

    void batchMessages()
    {
        QFETCH(QString, count);
        QFETCH(QStringList, sentTo);
        TestEnv env;
        MemberFixture::all(env.server());
        env.settings->strdxgg = QStringLiteral("【精工机械】");
        FakeSmsDevice device;
        // He is among the recipients in three of the four data rows, so the failure panel is
        // tested both shown and hidden.
        device.failing << QStringLiteral("13900000003");
        Window win;
        // The last row is chosen to show that a batch ignores it: a count of one still goes to
        // 王小明, the first in the list.
        win.grid->setCurrentRowIndex(3);
        QStringList seen;
        env.ui.dialogs << [&](QDialog *d) -> int {
            seen << child<QLabel>(d, "lts")->text() << QString::number(child<QGroupBox>(d, "gb1")->isVisibleTo(d))
                 << QString::number(child<QRadioButton>(d, "rbb1")->isChecked());
            // at most 600 characters; Enter in the count field sends nothing
            child<QPlainTextEdit>(d, "Memo1")->setPlainText(QString(700, QLatin1Char('x')));
            // Of the 700 characters set, 600 are kept.
            seen << QString::number(child<QPlainTextEdit>(d, "Memo1")->toPlainText().size());
            QTest::keyClick(child<QLineEdit>(d, "Edit1"), Qt::Key_Return);
            QTest::keyClick(child<QLineEdit>(d, "Edit1"), Qt::Key_A);
            // The result is still 0, so Enter did not close the dialog as accepted, and the letter
            // was not taken into the count field.
            seen << QString::number(d->result()) << child<QLineEdit>(d, "Edit1")->text();
            child<QPlainTextEdit>(d, "Memo1")->setPlainText(QStringLiteral("周末特惠"));
            if (count.isNull()) {
                child<QRadioButton>(d, "rbb2")->click();
                // Choosing everyone disables the count field. This extra "0" is recorded only in
                // the null case, and the comparison below allows for it.
                seen << QString::number(child<QLineEdit>(d, "Edit1")->isEnabled());
            } else {
                child<QLineEdit>(d, "Edit1")->setText(count);
            }
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        win.click("BitBtn5");
        const QStringList opened{"...", "1", "1", "600", "0", ""};
        QCOMPARE(seen, count.isNull() ? opened + QStringList{"0"} : opened);
        // The fake also keeps the calls it fails, so the refused number is in the list, in the
        // order of the members.
        QCOMPARE(device.mobiles(), sentTo);
        for (const auto &c : device.calls)
            QCOMPARE(c.second, QStringLiteral("周末特惠【精工机械】"));
        // no summary; the failure panel tells
        QVERIFY(env.ui.shown.isEmpty());
        // The panel belongs to failures: with a count of one the failing number is never reached
        // and the panel stays hidden.
        QCOMPARE(win.panelShown(), sentTo.contains(QStringLiteral("13900000003")));
        if (win.panelShown())
            QCOMPARE(win.memo(), QStringLiteral("以下客户短息没有发送成功：\nW003;张三丰;13900000003"));
        // Row 3 was chosen before the batch; afterwards the first row is the current one.
        QCOMPARE(win.grid->currentRowIndex(), 0);
    }

    void openedFromTheNavigationPanel()
    {
        TestEnv env;
        MemberFixture::all(env.server());
        TFormmain m;
        m.show();
        // Kept from firing while the test works with the main window.
        m.loginTimer()->stop();
        child<QPushButton>(&m, "spSkinButton13")->click();
        TFormkhzlcx *w = TFormmain::instance<TFormkhzlcx>();
        QVERIFY(w && w->isVisible());
        // The list is already filled when the window appears, without pressing the search button.
        QCOMPARE(child<QLabel>(w, "sb1Count")->text(), QStringLiteral("4"));
        QTest::mouseClick(child<QPushButton>(w, "spSkinButton6"), Qt::LeftButton);
        // The instance has to be gone as soon as the click returns, since nothing here waits for
        // events.
        QVERIFY(!TFormmain::instance<TFormkhzlcx>());
        QVERIFY(env.ui.shown.isEmpty());
    }
};

QTEST_MAIN(TestDbMemberWindow)
#include "test_db_memberwindow.moc"
