/*
 * Drives the operator window and the two password dialogs with clicks and keystrokes, then checks
 * both what the user was told and what reached the userk and yhqxb tables. A test builds a TestEnv
 * first and a Window after it, so the window is destroyed before the environment it works on.
 * Answers to dialogs and questions are queued in env.ui before the click that opens them, since
 * that click returns after the dialog has closed. Stored values are read back by SQL through pdOf
 * and countOf. The last two tests run the dialogs alone, without the operator window.
 */
#include "core/system/operatorstore.h"
#include "core/data/passwordverifier.h"
#include "app/tdialogfm.h"
#include "testenv.h"
#include "app/tmmlr1_fm.h"
#include "app/tuserfm.h"
#include <QAccessible>
#include <QLineEdit>
#include <QStyle>
#include <QPointer>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {
// Title expected on the window's own message boxes; boxes without a title of their own are
// compared with the application name instead.
const QString Hint = QStringLiteral("提示");

// Reads the stored password column straight from the database, so a test can compare it before and
// after an action without relying on what the window shows.
QString pdOf(const TestEnv &env, const QString &code)
{
    return TestEnv::scalar(env.server(), QStringLiteral("select pd from userk where dm=?"), {code}).toString();
}

// A result that does not convert to a number comes out as 0, so a check for 0 passes for that too;
// the queries here are count(*) and give a number.
int countOf(const TestEnv &env, const QString &sql, const QVariantList &values = {})
{
    return TestEnv::scalar(env.server(), sql, values).toInt();
}

// Answers the password dialog: types `keys`, then clicks 确定 or 取消.
ScriptedResponder::DialogHandler typePassword(const QString &keys, bool ok = true)
{
    // Captures by value because the handler runs later, when the dialog opens, and the arguments
    // of typePassword are gone by then.
    return [keys, ok](QDialog *d) {
        auto *dlg = qobject_cast<TDialogfm *>(d);
        // A dialog of another class is answered with Rejected and left untouched, so the test goes
        // on to fail in its own checks and not on a null pointer.
        if (!dlg)
            return int(QDialog::Rejected);
        // Sends key events and not setText, so the field's own filter runs: "1a2" leaves "12" in
        // the field and raises the digits-only message.
        QTest::keyClicks(dlg->Edit1, keys);
        (ok ? dlg->okButton : dlg->cancelButton)->click();
        // The click has already run the dialog's own handlers, so this is the outcome the dialog
        // set itself, not one the test made up.
        return d->result();
    };
}

// Answers the password-change dialog with its three fields and 确定.
ScriptedResponder::DialogHandler changeTo(const QString &oldPw, const QString &newPw)
{
    // The new password goes into both Edit2 and Edit3, so this handler cannot produce a mismatch;
    // changeDialogChecks covers that case on the bare dialog.
    return [oldPw, newPw](QDialog *d) {
        auto *dlg = qobject_cast<Tmmlr1_fm *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        QTest::keyClicks(dlg->Edit1, oldPw);
        QTest::keyClicks(dlg->Edit2, newPw);
        QTest::keyClicks(dlg->Edit3, newPw);
        dlg->Button1->click();
        return d->result();
    };
}

// An operator window, shown, with the opening's appended row already dropped by its timer.
struct Window {
    // The window frees itself when it is closed. The guarded pointer then turns null, and the
    // delete in the destructor does nothing instead of freeing the window twice.
    QPointer<Tuserfm> w = new Tuserfm;
    Window()
    {
        w->show();
        // Stopped first, so the real timeout cannot run the same step a second time in the middle
        // of a test. The signal is then emitted by name, which runs the connected handler at once
        // without waiting for the interval.
        w->Timer1->stop();
        QMetaObject::invokeMethod(w->Timer1, "timeout");
    }
    ~Window() { delete w; }
    template <class T>
    T *get(const char *name) const
    {
        // Finds the widget by type and object name. A wrong name or type gives null, which edit,
        // click and grid pass on or use unchecked, so the names must match those set by the
        // window.
        return w->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *edit(const char *name) const { return get<QLineEdit>(name); }
    void click(const char *name) const { get<QPushButton>(name)->click(); }
    QTableView *grid() const { return get<QTableView>("DBGrid1"); }
    // Compares the first column exactly, including case and blanks, and returns -1 when no row has
    // the code. Row numbers change with inserts and deletes, so callers look them up anew for each
    // click.
    int rowOf(const QString &code) const
    {
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (grid()->model()->index(r, 0).data().toString() == code)
                return r;
        return -1;
    }
    void clickRow(const QString &code) const
    {
        const int r = rowOf(code);
        QVERIFY(r >= 0);
        const QModelIndex i = grid()->model()->index(r, 0);
        // The row must be scrolled into view first: visualRect gives viewport coordinates, and the
        // centre of a row outside the visible part would not be a point the mouse can hit.
        grid()->scrollTo(i);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(i).center());
    }
    // setText works on read-only fields too and sends no key events, so a filled field does not
    // prove that typing was allowed. Tests that care about this check isReadOnly or send keys.
    void fill(const QString &code, const QString &name, const QString &userId) const
    {
        edit("DBEdit1")->setText(code);
        edit("DBEdit2")->setText(name);
        edit("DBEdit3")->setText(userId);
    }
};
}

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row with a fresh TestEnv, so rows cannot influence
// one another.
class TestDbOperators : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // Builds the window by hand because the Window helper already runs the timer step in its
    // constructor, and the state before that step is part of what is checked here.
    void opensInBrowseStateAfterItsTimer()
    {
        TestEnv env;
        QPointer<Tuserfm> w = new Tuserfm;
        w->show();
        QCOMPARE(w->windowTitle(), QStringLiteral("用户管理"));
        // the opening appends a row and lets the timer drop it
        QCOMPARE(w->mode(), Tuserfm::Mode::New);
        // An active timer with its interval shows that the window would leave the New state by
        // itself; the test then stops it and emits the signal to avoid the wait.
        QVERIFY(w->Timer1->isActive());
        QCOMPARE(w->Timer1->interval(), 500);
        w->Timer1->stop();
        QMetaObject::invokeMethod(w->Timer1, "timeout");
        QCOMPARE(w->mode(), Tuserfm::Mode::Browse);
        auto *code = w->findChild<QLineEdit *>(QStringLiteral("DBEdit1"));
        auto *name = w->findChild<QLineEdit *>(QStringLiteral("DBEdit2"));
        QVERIFY(code->isReadOnly());
        QVERIFY(name->isReadOnly());
        // With the appended row gone, the current record is the administrator, the one operator a
        // fresh test database holds.
        QCOMPARE(code->text(), QStringLiteral("admin"));
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("Panel1"))->isVisible());
        // the grid never shows the password
        auto *model = w->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
        // Looks through the captions of all columns, ignoring case, so a password column would be
        // noticed at whatever position it was added. The fixed count of five below catches one
        // with another caption.
        for (int c = 0; c < model->columnCount(); ++c)
            QVERIFY(model->headerData(c, Qt::Horizontal).toString().compare(QLatin1String("pd"), Qt::CaseInsensitive) != 0);
        QCOMPARE(model->columnCount(), 5);
        // "返回" closes and frees the window
        w->findChild<QPushButton *>(QStringLiteral("spSkinButton7"))->click();
        // The window is not freed inside the click but later from the event loop, so the check
        // polls until the guarded pointer turns null.
        QTRY_VERIFY(w.isNull());
        QVERIFY(env.ui.shown.isEmpty());
    }

    // A row is valid up to the check it is meant to trip. "no code" leaves all three fields empty
    // and still expects the message about the code, which shows that the code is checked before
    // name and user ID.
    void saveChecksInOrder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const QString plain = QCoreApplication::applicationName();   // a plain box
        QTest::newRow("no code") << ""
                                 << ""
                                 << ""
                                 << "请输入用户代号!" << Hint;
        // Two blanks count as no code, so the check must trim the text before it tests for empty.
        QTest::newRow("blank code") << "  "
                                    << "张三"
                                    << "002"
                                    << "请输入用户代号!" << Hint;
        QTest::newRow("no name") << "op1"
                                 << ""
                                 << "002"
                                 << "请输入用户姓名!" << Hint;
        QTest::newRow("no user id") << "op1"
                                    << "张三"
                                    << ""
                                    << "请输入用户ID号!" << Hint;
        QTest::newRow("user id of two") << "op1"
                                        << "张三"
                                        << "01"
                                        << "输入用户ID号长度应为3位!" << Hint;
        // "001" has the required three characters and so passes the length check; what is left to
        // refuse it is that the existing operator already holds it.
        QTest::newRow("user id taken") << "op1"
                                       << "张三"
                                       << "001"
                                       << "用户ID不能重复！" << plain;
    }
    void saveChecksInOrder()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, userId);
        QFETCH(QString, text);
        QFETCH(QString, title);
        TestEnv env;
        Window win;
        win.click("spSkinButton1");
        QCOMPARE(win.w->mode(), Tuserfm::Mode::New);
        QVERIFY(!win.edit("DBEdit1")->isReadOnly());
        win.fill(code, name, userId);
        win.click("spSkinButton5");
        QCOMPARE(env.ui.texts(), QStringList{text});
        QCOMPARE(env.ui.shown.first().title, title);
        // No dialog answer was queued, so a password dialog opened too early would be recorded as
        // unexpected. The field checks must therefore all come before the password is asked.
        QVERIFY(env.ui.unexpected.isEmpty());   // no password asked
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk")), 1);
        // A refused save leaves the window in New with the input in place, so the user can correct
        // one field and save again.
        QCOMPARE(win.w->mode(), Tuserfm::Mode::New);
    }

    // Follows one new operator from keystrokes to the stored row, with a wrong key both in the
    // user ID and in the password, to show that what is stored is the filtered text.
    void newOperatorGetsHashedPassword()
    {
        TestEnv env;
        Window win;
        win.click("spSkinButton1");
        // The user ID is left empty here because it is typed below: of "0x02" the x is dropped and
        // "002" remains, which has the three digits the save demands.
        win.fill(QStringLiteral("op1"), QStringLiteral("张三"), QString());
        // the user-ID field takes digits only; Enter there saves
        QTest::keyClicks(win.edit("DBEdit3"), QStringLiteral("0x02"));
        QCOMPARE(win.edit("DBEdit3")->text(), QStringLiteral("002"));
        env.ui.dialogs << typePassword(QStringLiteral("1a2"));
        QTest::keyClick(win.edit("DBEdit3"), Qt::Key_Return);
        QVERIFY(env.ui.unexpected.isEmpty());
        // the letter was dropped with its message, once
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("密码只能输入数字，且最大长度为7位")});
        const QString pd = pdOf(env, QStringLiteral("op1"));
        QVERIFY(!PasswordVerifier::isLegacyPlain(pd));
        // The keys were "1a2" and the letter was refused, so the password that must verify is
        // "12".
        QVERIFY(PasswordVerifier::verify(pd, QStringLiteral("12")));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("select loginuser from userk where dm='op1'")).toString(),
                 QStringLiteral("张三"));
        // After a successful save the window returns to Browse, locks the fields and stays on the
        // new operator instead of jumping back to the first row.
        QCOMPARE(win.w->mode(), Tuserfm::Mode::Browse);
        QVERIFY(win.edit("DBEdit1")->isReadOnly());
        QCOMPARE(win.edit("DBEdit1")->text(), QStringLiteral("op1"));
    }

    // Two ways to give no password: 取消 after typing "55", and 确定 with an empty field. The single
    // message expected at the end belongs to the second; cancelling is silent.
    void cancelledOrEmptyPasswordSavesNothing()
    {
        TestEnv env;
        Window win;
        win.click("spSkinButton1");
        win.fill(QStringLiteral("op1"), QStringLiteral("张三"), QStringLiteral("002"));
        env.ui.dialogs << typePassword(QStringLiteral("55"), false);
        win.click("spSkinButton5");
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk")), 1);
        QCOMPARE(win.w->mode(), Tuserfm::Mode::New);   // still typing, may save again
        env.ui.dialogs << typePassword(QString());
        win.click("spSkinButton5");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("请输入密码")});
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk")), 1);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // The user ID "003" is free and three digits long, so the field checks pass and the code "op1"
    // is the one thing left to refuse.
    void duplicateCodeWritesNothing()
    {
        TestEnv env;
        QVERIFY(OperatorStore(env.server())
                    .insert(QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"), QStringLiteral("1")));
        // Taken before the attempt, so an overwrite of the existing operator shows up even if the
        // number of rows stays right.
        const QString before = pdOf(env, QStringLiteral("op1"));
        Window win;
        win.click("spSkinButton1");
        win.fill(QStringLiteral("op1"), QStringLiteral("乙"), QStringLiteral("003"));
        env.ui.dialogs << typePassword(QStringLiteral("9"));
        win.click("spSkinButton5");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("用户重复，请重新输入!")});
        QCOMPARE(env.ui.shown.first().title, Hint);
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk")), 2);
        QCOMPARE(pdOf(env, QStringLiteral("op1")), before);
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk where userid='003'")), 0);
        // Unlike a failed field check, a duplicate code ends the adding: the window goes back to
        // Browse and the typed row is dropped.
        QCOMPARE(win.w->mode(), Tuserfm::Mode::Browse);
    }

    // Edits op2 in four steps: a user ID taken by op1, a new name with an empty password, a new
    // user ID with a new password, and a cancelled change. Each step starts from what the one
    // before stored.
    void editKeepsCodeAndPasswordAndChecksUserId()
    {
        TestEnv env;
        OperatorStore s(env.server());
        QVERIFY(s.insert(QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"), QStringLiteral("1")));
        QVERIFY(s.insert(QStringLiteral("op2"), QStringLiteral("乙"), QStringLiteral("003"), QStringLiteral("2")));
        const QString pd2 = pdOf(env, QStringLiteral("op2"));
        Window win;
        win.clickRow(QStringLiteral("op2"));
        win.click("spSkinButton2");
        QCOMPARE(win.w->mode(), Tuserfm::Mode::Edit);
        QVERIFY(win.edit("DBEdit1")->isReadOnly());   // the code stays
        QVERIFY(!win.edit("DBEdit2")->isReadOnly());
        // another operator's user ID is refused on edit too
        win.edit("DBEdit3")->setText(QStringLiteral("002"));
        win.click("spSkinButton5");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("用户ID不能重复！")});
        QVERIFY(env.ui.unexpected.isEmpty());
        // its own user ID is no conflict; no new password keeps the stored one
        env.ui.clear();
        win.edit("DBEdit3")->setText(QStringLiteral("003"));
        win.edit("DBEdit2")->setText(QStringLiteral("丙"));
        // An empty password is accepted on edit and means "keep the old one", whereas on adding it
        // is refused with a message.
        env.ui.dialogs << typePassword(QString());
        win.click("spSkinButton5");
        QVERIFY(env.ui.shown.isEmpty());
        QVERIFY(env.ui.unexpected.isEmpty());
        QCOMPARE(pdOf(env, QStringLiteral("op2")), pd2);
        QCOMPARE(s.nameOf(QStringLiteral("op2")), QStringLiteral("丙"));
        // a new password replaces it
        win.click("spSkinButton2");
        win.edit("DBEdit3")->setText(QStringLiteral("004"));
        env.ui.dialogs << typePassword(QStringLiteral("77"));
        win.click("spSkinButton5");
        QVERIFY(PasswordVerifier::verify(pdOf(env, QStringLiteral("op2")), QStringLiteral("77")));
        // Asks for code and user ID together, so the new ID must have landed on op2 itself and not
        // on another row.
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk where userid='004' and dm='op2'")), 1);
        // cancel drops what was typed
        win.click("spSkinButton2");
        win.edit("DBEdit2")->setText(QStringLiteral("丁"));
        win.click("spSkinButton4");
        // The name falls back to the last one saved, 丙, and not to the 乙 the operator began with.
        QCOMPARE(win.edit("DBEdit2")->text(), QStringLiteral("丙"));
        QVERIFY(win.edit("DBEdit2")->isReadOnly());
    }

    // With typed set, the code is entered into a row that was never saved. The refusal must then
    // go by the text in the field, with case and surrounding blanks ignored, so " Admin " counts
    // as admin.
    void administratorCannotBeEdited_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("row clicked") << false << "admin";
        QTest::newRow("typed lower") << true << "admin";
        QTest::newRow("typed upper") << true << "ADMIN";
        QTest::newRow("typed mixed, blanks") << true << " Admin ";
    }
    void administratorCannotBeEdited()
    {
        QFETCH(bool, typed);
        QFETCH(QString, code);
        TestEnv env;
        Window win;
        if (typed) {
            win.click("spSkinButton1");
            win.edit("DBEdit1")->setText(code);
        } else {
            win.clickRow(code);
        }
        win.click("spSkinButton2");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("超级用户不能修改！")});
        QVERIFY(win.edit("DBEdit1")->isReadOnly());
        // Both paths share this check, so it demands no more than that Edit was not entered and
        // leaves open which other mode the window is in.
        QVERIFY(win.w->mode() != Tuserfm::Mode::Edit);
    }

    // With one operator in the table the refusal comes before the confirmation question: no answer
    // is queued and the one text shown is the refusal itself.
    void deleteChecks()
    {
        TestEnv env;
        Window win;
        // the last operator stays
        win.click("spSkinButton3");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("系统至少要有一条用户登录记录!")});
        QCOMPARE(env.ui.shown.first().title, Hint);
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk")), 1);
    }

    // "ADMIN" beside "admin" would be a second administrator: codes are one ignoring case
    // and surrounding blanks, also for any other operator.
    void codeTakenInAnyCaseIsRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("ADMIN") << "ADMIN";
        QTest::newRow("Admin") << "Admin";
        QTest::newRow("admin with a blank") << "admin ";
        QTest::newRow("another operator's code") << " OP1";
    }
    // Name and the user ID "009" are unused, so the code is the one thing in conflict. Two
    // operators must remain: admin and op1.
    void codeTakenInAnyCaseIsRefused()
    {
        QFETCH(QString, code);
        TestEnv env;
        QVERIFY(OperatorStore(env.server())
                    .insert(QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"), QStringLiteral("1")));
        Window win;
        win.click("spSkinButton1");
        win.fill(code, QStringLiteral("李四"), QStringLiteral("009"));
        env.ui.dialogs << typePassword(QStringLiteral("4321"));
        win.click("spSkinButton5");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("用户重复，请重新输入!")});
        QCOMPARE(env.ui.shown.first().title, Hint);
        QVERIFY(env.ui.unexpected.isEmpty());
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk")), 2);
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk where userid='009'")), 0);
        QCOMPARE(win.w->mode(), Tuserfm::Mode::Browse);
        // and the store refuses it whoever calls
        OperatorStore s(env.server());
        // Calls the store without the window, so the rule must hold in the store as well and not
        // depend on a check in the form.
        QVERIFY(!s.insert(code, QStringLiteral("李四"), QStringLiteral("009"), QStringLiteral("4321")));
        QVERIFY(!s.update(QStringLiteral("ADMIN"), QStringLiteral("李四"), QStringLiteral("009"), QString()));
        // Covers both calls above: neither the refused insert nor the refused update may have left
        // the user ID "009" anywhere.
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk where userid='009'")), 0);
    }

    // The second operator is needed: with admin alone the last-operator check would answer first
    // and this refusal would not be reached.
    void administratorCannotBeDeleted()
    {
        TestEnv env;
        QVERIFY(OperatorStore(env.server())
                    .insert(QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"), QStringLiteral("1")));
        Window win;
        win.clickRow(QStringLiteral("admin"));
        env.ui.answers << QMessageBox::Yes;
        win.click("spSkinButton3");
        // The order matters here: the question is asked first, and the refusal comes after the
        // answer Yes.
        QCOMPARE(env.ui.texts(),
                 (QStringList{QStringLiteral("您确定要删除该记录吗？!"), QStringLiteral("超级用户，不能删除!")}));
        QCOMPARE(env.ui.shown.at(0).title, Hint);
        QCOMPARE(env.ui.shown.at(1).title, Hint);
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk where dm='admin'")), 1);
        QVERIFY(!OperatorStore(env.server()).remove(QStringLiteral("admin")));   // whoever calls
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk where dm='admin'")), 1);
    }

    // Without "新增" or "修改" the fields take no typing and "保存" (or Enter in the user ID)
    // writes nothing, to the administrator's row or any other.
    void saveOutsideAddOrEditWritesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("admin, 保存") << "admin" << false;
        QTest::newRow("admin, Enter") << "admin" << true;
        QTest::newRow("op1, 保存") << "op1" << false;
        QTest::newRow("op1, Enter") << "op1" << true;
    }
    void saveOutsideAddOrEditWritesNothing()
    {
        QFETCH(QString, code);
        QFETCH(bool, byEnter);
        TestEnv env;
        QVERIFY(OperatorStore(env.server())
                    .insert(QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"), QStringLiteral("1")));
        // Password and user ID are remembered before the window opens, as the values the row must
        // still have at the end.
        const QString pd = pdOf(env, code);
        const QString userId =
            TestEnv::scalar(env.server(), QStringLiteral("select userid from userk where dm=?"), {code}).toString();
        Window win;
        win.clickRow(code);
        QLineEdit *id = win.edit("DBEdit3");
        QVERIFY(id->isReadOnly());
        QVERIFY(win.edit("DBEdit2")->isReadOnly());
        // Focus and a full selection give the keys the best chance: if the field took typing,
        // "777" would replace the old ID.
        id->setFocus();
        id->selectAll();
        QTest::keyClicks(id, QStringLiteral("777"));
        QCOMPARE(id->text(), userId);
        // setText gets past the read-only state, so the field really differs from the stored ID.
        // The save must then be refused because of the mode, not because nothing changed.
        id->setText(QStringLiteral("777"));   // whatever the field holds
        env.ui.dialogs << typePassword(QStringLiteral("777"));
        if (byEnter)
            QTest::keyClick(id, Qt::Key_Return);
        else
            win.click("spSkinButton5");
        // The queued answer serves as a detector: a password dialog would have used it up and left
        // 0 entries in the list.
        QCOMPARE(env.ui.dialogs.size(), 1);   // no password asked
        QVERIFY(env.ui.shown.isEmpty());
        QCOMPARE(pdOf(env, code), pd);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("select userid from userk where dm=?"), {code}).toString(),
                 userId);
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk where userid='777'")), 0);
    }

    // op1 is the current row when adding starts. A delete that went by the last stored row and not
    // by the unsaved one would take op1 and its rights, which is what the counts below look for.
    void deleteWhileAddingDropsOnlyTheNewRow()
    {
        TestEnv env;
        QVERIFY(OperatorStore(env.server())
                    .insert(QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"), QStringLiteral("1")));
        QVERIFY(TestEnv::exec(
            env.server(),
            QStringLiteral(
                "insert into yhqxb (loginuser, funcename, funccname) values ('op1', 'N16', '产品报价管理')")));
        Window win;
        win.clickRow(QStringLiteral("op1"));
        win.click("spSkinButton1");
        win.fill(QStringLiteral("op2"), QStringLiteral("乙"), QStringLiteral("003"));
        env.ui.answers << QMessageBox::Yes;
        win.click("spSkinButton3");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("您确定要删除该记录吗？!")});
        // The two rows are admin and op1; op2 was never written, so nothing has to be removed from
        // the table.
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk")), 2);
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from yhqxb where loginuser='op1'")), 1);
        QCOMPARE(win.w->mode(), Tuserfm::Mode::Browse);
        QCOMPARE(win.edit("DBEdit1")->text(), QStringLiteral("op1"));
        QCOMPARE(win.grid()->model()->rowCount(), 2);
    }

    void fieldsForAssistiveTechnology()
    {
        TestEnv env;
        Window win;
        // Asks the accessibility interface and not the widget, because that is what a screen
        // reader gets, and it must follow each change between locked and editable.
        auto state = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->state(); };
        for (const char *name : {"DBEdit1", "DBEdit2", "DBEdit3"})
            QVERIFY2(state(win.edit(name)).readOnly, name);
        win.click("spSkinButton1");
        for (const char *name : {"DBEdit1", "DBEdit2", "DBEdit3"})
            QVERIFY2(!state(win.edit(name)).readOnly && state(win.edit(name)).editable, name);
        QCOMPARE(QAccessible::queryAccessibleInterface(win.edit("DBEdit1"))->text(QAccessible::Name),
                 QStringLiteral("用户代号:"));

        // the password fields: "*" for each digit, and the two fields under one caption
        // told apart
        const auto mark = [](QLineEdit *e) {
            // The style is asked with the field itself as argument, so a setting made for that one
            // field is taken into account. The answer is a character code, 42 for "*".
            return e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e);
        };
        TDialogfm d;
        QCOMPARE(d.Edit1->echoMode(), QLineEdit::Password);
        QCOMPARE(mark(d.Edit1), int('*'));
        Tmmlr1_fm c;
        QStringList names;
        for (QLineEdit *e : {c.Edit1, c.Edit2, c.Edit3}) {
            QCOMPARE(e->echoMode(), QLineEdit::Password);
            QCOMPARE(mark(e), int('*'));
            names << QAccessible::queryAccessibleInterface(e)->text(QAccessible::Name);
        }
        // removeDuplicates returns how many entries it took out, so 0 means three different names.
        // One empty name would still pass that, hence the separate check for an empty string.
        QCOMPARE(names.removeDuplicates(), 0);
        QVERIFY(!names.contains(QString()));
    }

    void deleteTakesTheRightsAlong()
    {
        TestEnv env;
        QVERIFY(OperatorStore(env.server())
                    .insert(QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"), QStringLiteral("1")));
        // Counts up to give every inserted right its own funcename: op1 gets "0" and "1", admin
        // gets "2".
        int n = 0;
        for (const char *who : {"op1", "op1", "admin"})
            QVERIFY(TestEnv::exec(
                env.server(), QStringLiteral("insert into yhqxb (loginuser, funcename, funccname) values (?, ?, 'x')"),
                {QLatin1String(who), QString::number(n++)}));
        Window win;
        win.clickRow(QStringLiteral("op1"));
        // Answering No must leave both operators and keep op1 selected, since the second click
        // below deletes it without selecting it again.
        env.ui.answers << QMessageBox::No;
        win.click("spSkinButton3");
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk")), 2);
        env.ui.answers << QMessageBox::Yes;
        win.click("spSkinButton3");
        QCOMPARE(env.ui.texts(),
                 (QStringList{QStringLiteral("您确定要删除该记录吗？!"), QStringLiteral("您确定要删除该记录吗？!")}));
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from userk where dm='op1'")), 0);
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from yhqxb where loginuser='op1'")), 0);
        // The right of admin must survive, which shows that the delete is limited to the removed
        // operator's rows.
        QCOMPARE(countOf(env, QStringLiteral("select count(*) from yhqxb where loginuser='admin'")), 1);
        QCOMPARE(win.grid()->model()->rowCount(), 1);
    }

    // Goes through a wrong old password, a successful change, a closed dialog and the
    // administrator, comparing the stored value after every step.
    void passwordChange()
    {
        TestEnv env;
        QVERIFY(OperatorStore(env.server())
                    .insert(QStringLiteral("op1"), QStringLiteral("甲"), QStringLiteral("002"), QStringLiteral("12")));
        const QString before = pdOf(env, QStringLiteral("op1"));
        Window win;
        win.clickRow(QStringLiteral("op1"));
        env.ui.dialogs << changeTo(QStringLiteral("99"), QStringLiteral("34"));
        win.click("spSkinButton6");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("原密码输入不对！")});
        QCOMPARE(pdOf(env, QStringLiteral("op1")), before);

        env.ui.clear();
        env.ui.dialogs << changeTo(QStringLiteral("12"), QStringLiteral("34"));
        // The window's N1 action must lead to the same password change as the button used before.
        win.w->N1->trigger();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("密码成功更改！")});
        const QString after = pdOf(env, QStringLiteral("op1"));
        QVERIFY(!PasswordVerifier::isLegacyPlain(after));
        QVERIFY(PasswordVerifier::verify(after, QStringLiteral("34")));
        QVERIFY(!PasswordVerifier::verify(after, QStringLiteral("12")));

        // Escape closes without a change, also after a change
        env.ui.clear();
        // This N1 belongs to the dialog, not to the window. The correct old password is typed
        // first, so closing without a change cannot be put down to a wrong one.
        env.ui.dialogs << [](QDialog *d) {
            QTest::keyClicks(static_cast<Tmmlr1_fm *>(d)->Edit1, QStringLiteral("34"));
            d->findChild<QAction *>(QStringLiteral("N1"))->trigger();
            return d->result();
        };
        win.click("spSkinButton6");
        QVERIFY(env.ui.shown.isEmpty());
        QVERIFY(env.ui.unexpected.isEmpty());
        QCOMPARE(pdOf(env, QStringLiteral("op1")), after);

        // the administrator's password can be changed
        win.clickRow(QStringLiteral("admin"));
        // The change succeeds with "1" as the old password, so that is the password the
        // administrator starts with in the test database.
        env.ui.dialogs << changeTo(QStringLiteral("1"), QStringLiteral("5"));
        win.click("spSkinButton6");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("密码成功更改！")});
        QVERIFY(PasswordVerifier::verify(pdOf(env, QStringLiteral("admin")), QStringLiteral("5")));
    }

    // e1, e2 and e3 are the old password, the new one and its confirmation. A failing row trips a
    // single check, and an empty text marks the row that must be accepted.
    void changeDialogChecks_data()
    {
        QTest::addColumn<QString>("e1");
        QTest::addColumn<QString>("e2");
        QTest::addColumn<QString>("e3");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("no old") << ""
                                << "1"
                                << "1"
                                << "请重输新密码！"
                                << "系统";
        QTest::newRow("no new") << "1"
                                << ""
                                << "1"
                                << "请输入新确认密码！"
                                << "系统";
        QTest::newRow("no confirm") << "1"
                                    << "2"
                                    << ""
                                    << "请重输确认密码！"
                                    << "Morvane";
        QTest::newRow("mismatch") << "1"
                                  << "2"
                                  << "3"
                                  << "新密码与确认密码不相符,请重输！"
                                  << "Morvane";
        QTest::newRow("ok") << "1"
                            << "2"
                            << "2"
                            << ""
                            << "";
    }
    void changeDialogChecks()
    {
        QFETCH(QString, e1);
        QFETCH(QString, e2);
        QFETCH(QString, e3);
        QFETCH(QString, text);
        QFETCH(QString, title);
        TestEnv env({false, false, true});
        Tmmlr1_fm d;
        QCOMPARE(d.windowTitle(), QStringLiteral("密码录入框"));
        d.show();
        QTest::keyClicks(d.Edit1, e1);
        QTest::keyClicks(d.Edit2, e2);
        QTest::keyClicks(d.Edit3, e3);
        QTest::keyClick(d.Edit3, Qt::Key_Return);   // Enter in the last field confirms
        if (text.isEmpty()) {
            QVERIFY(env.ui.shown.isEmpty());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(d.oldPassword(), e1);
            QCOMPARE(d.newPassword(), e3);
        } else {
            QCOMPARE(env.ui.texts(), QStringList{text});
            QCOMPARE(env.ui.shown.first().title, title);
            // After a refusal both getters must stay empty, so a caller cannot pick up passwords
            // that failed the checks.
            QVERIFY(d.oldPassword().isEmpty() && d.newPassword().isEmpty());
        }
    }

    void passwordFieldsTakeDigitsOnly()
    {
        TestEnv env({false, false, true});
        TDialogfm d;
        QCOMPARE(d.windowTitle(), QStringLiteral("对话输入框"));
        d.show();
        // Nine digits are typed and the first seven stay. The surplus is dropped without a
        // message, unlike a letter, which is reported.
        QTest::keyClicks(d.Edit1, QStringLiteral("123456789"));
        QCOMPARE(d.Edit1->text(), QStringLiteral("1234567"));
        QVERIFY(env.ui.shown.isEmpty());
        QCOMPARE(d.Edit1->echoMode(), QLineEdit::Password);
        QTest::keyClick(d.Edit1, Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(env.ui.shown.isEmpty());

        // the change dialog: letters in the first two fields are refused with the message,
        // in the last one silently
        Tmmlr1_fm c;
        c.show();
        QTest::keyClicks(c.Edit1, QStringLiteral("1b"));
        QTest::keyClicks(c.Edit2, QStringLiteral("2c"));
        QTest::keyClicks(c.Edit3, QStringLiteral("3d-"));
        QCOMPARE(c.Edit1->text(), QStringLiteral("1"));
        QCOMPARE(c.Edit2->text(), QStringLiteral("2"));
        QCOMPARE(c.Edit3->text(), QStringLiteral("3"));
        // Two messages for four refused keys: one for "b", one for "c", and none for the "d" and
        // "-" typed into the last field.
        QCOMPARE(env.ui.texts(), (QStringList{QStringLiteral("密码只能输入数字，且最大长度为7位"),
                                              QStringLiteral("密码只能输入数字，且最大长度为7位")}));
    }
};

// Supplies main() with the application object the widgets need. The generated moc code is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDbOperators)
#include "test_db_operators.moc"
