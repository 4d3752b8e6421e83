/*
 * Works the staff editor through the staff window as a user would: win.button() opens it, and a
 * closure queued in env.ui.dialogs fills in the fields and saves while the dialog is open. Because
 * the closure runs inside win.button(), it must be queued before that call, and it notes what it
 * sees in local variables that are checked afterwards. row() and staffCount() then show what
 * reached jf_ygb. The tests lay down the four members of fixture() before they build the window,
 * and the expected counts start from that number.
 */
#include "stafftestkit.h"
#include "core/reference/staffstore.h"
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QtTest>

using namespace StaffKit;

namespace {
const QString Inserted = QStringLiteral("保存成功！");
const QString Updated = QStringLiteral("修改成功！");

// The editor's six fields.
struct Editor {
    QDialog *d;
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(d, name); }
    QComboBox *combo(const char *name) const { return child<QComboBox>(d, name); }
    QStringList items(const char *name) const
    {
        QStringList out;
        for (int i = 0; i < combo(name)->count(); ++i)
            out << combo(name)->itemText(i);
        return out;
    }
    QStringList fields() const
    {
        // Name, mnemonic, trade, workshop, contact, note: the joined and listed texts in the tests
        // depend on this order.
        return {edit("Edit1")->text(),
                edit("Edit2")->text(),
                combo("ComboBox1")->currentText(),
                combo("ComboBox2")->currentText(),
                edit("Edit3")->text(),
                edit("Edit4")->text()};
    }
    // Leaves the mnemonic field alone, because the editor derives it from the name. setText()
    // sends textChanged but not textEdited, so the derivation must not hang on the latter.
    void type(const QString &name, const QString &trade, const QString &workshop, const QString &contact,
              const QString &note) const
    {
        edit("Edit1")->setText(name);
        // The tests pass values the list does not offer, such as a new trade; setCurrentText()
        // keeps those only in an editable combo box and would do nothing in a fixed one.
        combo("ComboBox1")->setCurrentText(trade);
        combo("ComboBox2")->setCurrentText(workshop);
        edit("Edit3")->setText(contact);
        edit("Edit4")->setText(note);
    }
    // These are the editor's own buttons. The staff window uses the same object names for others:
    // there spSkinButton1 opens the editor for a new member and spSkinButton2 for the current one.
    void save() const { QTest::mouseClick(child<QPushButton>(d, "spSkinButton4"), Qt::LeftButton); }
    void back() const { QTest::mouseClick(child<QPushButton>(d, "spSkinButton1"), Qt::LeftButton); }
};

QVariantList row(QSqlDatabase db, const QString &name)
{
    QVariantList out;
    // A column name cannot be bound as a parameter, so it is set into the text, while the person's
    // name is bound. toString() turns NULL into an empty text, which is why an unset contact is
    // expected as "".
    for (const char *c : {"pyzjh", "gz", "cjmc", "lxdh", "bzsm"})
        out << TestEnv::scalar(db, QStringLiteral("SELECT %1 FROM jf_ygb WHERE ygxm = ?").arg(QLatin1String(c)), {name}).toString();
    return out;
}
}

class TestDbStaffEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // New staff: the required fields in order, the mnemonic from the name, insert after
    // insert with the trade and workshop kept, the list on the new row.
    void addStaffOneAfterAnother()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        // Filled inside the closure and compared after it: QCOMPARE leaves its function with a
        // bare return, which a closure returning d->result() cannot contain.
        QStringList seen;
        env.ui.dialogs << [&](QDialog *d) {
            Editor e{d};
            seen << d->windowTitle();
            seen << e.fields().join(QLatin1Char('|'));
            seen << e.items("ComboBox1").join(QLatin1Char(',')) << e.items("ComboBox2").join(QLatin1Char(','));
            // The saves run into the checks one at a time: empty name, blank name, empty trade,
            // blank trade, missing workshop. With the two inserts at the end that makes the seven
            // messages compared below, in this order.
            e.save();
            e.edit("Edit1")->setText(QStringLiteral("  "));
            e.save();
            e.edit("Edit1")->setText(QStringLiteral("赵六"));
            seen << e.edit("Edit2")->text();
            e.save();
            e.combo("ComboBox1")->setCurrentText(QStringLiteral("   "));   // blanks are no trade
            e.save();
            e.combo("ComboBox1")->setCurrentText(QStringLiteral("铣工"));   // a new trade, typed
            e.save();
            e.type(QStringLiteral(" 赵六 "), QStringLiteral("铣工"), QStringLiteral("二车间"),
                   QStringLiteral("13600001111"), QStringLiteral("学徒"));
            e.save();
            // After an insert only trade and workshop are still filled, so the next member needs
            // no more than a name.
            seen << e.fields().join(QLatin1Char('|'));
            // the next one of the same workshop
            e.edit("Edit1")->setText(QStringLiteral("钱七"));
            // Has to follow the name, since a change of the name fills this field. The capitals in
            // QQ tell the typed text from a derived one, which is in small letters.
            e.edit("Edit2")->setText(QStringLiteral("QQ"));   // typed over the mnemonic
            e.save();
            seen << QString::number(d->isVisible());
            e.back();
            return d->result();
        };
        win.button("spSkinButton1");
        QVERIFY(env.ui.dialogs.isEmpty());
        QCOMPARE(seen, (QStringList{"编辑员工", "|||||", "焊工,车工,钳工", "一车间,二车间", "zl", "||铣工|二车间||", "1"}));
        QCOMPARE(env.ui.texts(), (QStringList{"员工姓名不能为空！", "员工姓名不能为空！", "工种不能为空！",
                                              "工种不能为空！", "车间名称不能为空！", Inserted, Inserted}));
        QCOMPARE(row(env.server(), QStringLiteral("赵六")), (QVariantList{"zl", "铣工", "二车间", "13600001111", "学徒"}));
        QCOMPARE(row(env.server(), QStringLiteral("钱七")), (QVariantList{"QQ", "铣工", "二车间", "", ""}));
        QCOMPARE(staffCount(env.server()), 6);
        QCOMPARE(win.count(), QStringLiteral("6"));
        QCOMPARE(win.grid->currentRowIndex(), 5);
        QCOMPARE(win.current("ygxm"), QStringLiteral("钱七"));

        // a trade typed last time is offered now
        QStringList trades;
        env.ui.dialogs << [&](QDialog *d) {
            trades = Editor{d}.items("ComboBox1");
            Editor{d}.back();
            return d->result();
        };
        win.button("spSkinButton1");
        // The choices are read from the staff rows, so 铣工 is offered as soon as a member has it.
        QCOMPARE(trades, (QStringList{"焊工", "车工", "钳工", "铣工"}));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Adding a name that exists asks before that person's data is overwritten.
    void addingAnExistingNameAsks()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        bool openAfterNo = false;
        // One answer for each save below. No has to leave the editor open with its input, so that
        // the second save can ask again.
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        env.ui.dialogs << [&](QDialog *d) {
            Editor e{d};
            e.type(QStringLiteral("张三"), QStringLiteral("磨工"), QStringLiteral("三车间"),
                   QStringLiteral("13700002222"), QStringLiteral("调岗"));
            e.save();
            openAfterNo = d->isVisible() && e.edit("Edit1")->text() == QStringLiteral("张三");
            e.save();
            return d->result();
        };
        win.button("spSkinButton1");
        QVERIFY(openAfterNo);
        // Two questions and the final message; the count of four members further down shows that
        // Yes overwrote and did not add.
        QCOMPARE(env.ui.shown.size(), 3);
        QCOMPARE(env.ui.shown.at(0).title, QStringLiteral("询问"));
        QCOMPARE(env.ui.shown.at(0).icon, QMessageBox::Question);
        QCOMPARE(env.ui.shown.at(0).text, QStringLiteral("存在相同的员工姓名，您确定要更新此员工的资料吗？"));
        QCOMPARE(env.ui.shown.at(1).text, env.ui.shown.at(0).text);
        QCOMPARE(env.ui.lastText(), Updated);
        // the same person: trade, workshop, contact and note replaced, the mnemonic kept
        QCOMPARE(row(env.server(), QStringLiteral("张三")), (QVariantList{"zs", "磨工", "三车间", "13700002222", "调岗"}));
        QCOMPARE(staffCount(env.server()), 4);
        QCOMPARE(win.current("ygxm"), QStringLiteral("张三"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // "修改" fills the editor from the row and updates that row by iid, a rename included.
    void editUpdatesTheRowByIid()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        const int iid =
            TestEnv::scalar(env.server(), QStringLiteral("SELECT iid FROM jf_ygb WHERE ygxm = ?"), {"张伟"}).toInt();
        // The editor takes the window's current row, so the row is located first. iid was read
        // before the rename because the old name will no longer find the row.
        win.grid->locate(QStringLiteral("iid"), iid);
        QStringList filled;
        env.ui.dialogs << [&](QDialog *d) {
            Editor e{d};
            filled = e.fields();
            e.edit("Edit1")->setText(QStringLiteral("刘伟"));
            e.edit("Edit3")->setText(QStringLiteral("13912340000"));
            e.save();
            return d->result();
        };
        win.button("spSkinButton2");
        QCOMPARE(filled, (QStringList{"张伟", "zw", "钳工", "二车间", "13912345678", ""}));
        QCOMPARE(env.ui.texts(), QStringList{Updated});
        QCOMPARE(staffCount(env.server()), 4);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT ygxm FROM jf_ygb WHERE iid = ?"), {iid}).toString(),
                 QStringLiteral("刘伟"));
        // a new name brings its own mnemonic, or the search would not find it
        QCOMPARE(row(env.server(), QStringLiteral("刘伟")), (QVariantList{"lw", "钳工", "二车间", "13912340000", ""}));
        QCOMPARE(win.current("iid").toInt(), iid);
        QCOMPARE(win.count(), QStringLiteral("4"));

        // the mnemonic stays what it was when the name does not change
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("UPDATE jf_ygb SET pyzjh = 'xl' WHERE iid = ?"), {iid}));
        win.button("spSkinButton4");
        win.grid->locate(QStringLiteral("iid"), iid);
        env.ui.clear();
        env.ui.dialogs << [&](QDialog *d) {
            Editor e{d};
            e.edit("Edit4")->setText(QStringLiteral("组长"));
            e.save();
            return d->result();
        };
        win.button("spSkinButton2");
        QCOMPARE(env.ui.texts(), QStringList{Updated});
        // xl cannot come from this name, which yields lw, so its survival shows that a save
        // without a rename keeps the stored mnemonic.
        QCOMPARE(row(env.server(), QStringLiteral("刘伟")), (QVariantList{"xl", "钳工", "二车间", "13912340000", "组长"}));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Renaming onto another member's name would make two people one: refused.
    void renameOntoAnotherMemberIsRefused()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        const int iid =
            TestEnv::scalar(env.server(), QStringLiteral("SELECT iid FROM jf_ygb WHERE ygxm = ?"), {"张伟"}).toInt();
        win.grid->locate(QStringLiteral("iid"), iid);
        bool stillOpen = false;
        env.ui.dialogs << [&](QDialog *d) {
            Editor e{d};
            e.edit("Edit1")->setText(QStringLiteral("李四"));
            e.save();
            stillOpen = d->isVisible();
            e.back();
            return d->result();
        };
        win.button("spSkinButton2");
        QVERIFY(stillOpen);
        // One message only, and it names the member in the way. Both rows are then read back,
        // since a refusal must leave the other's data and this one's name as they were.
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY(env.ui.lastText().contains(QStringLiteral("李四")));
        QCOMPARE(row(env.server(), QStringLiteral("李四")), (QVariantList{"ls", "车工", "一车间", "13800138000", "返聘"}));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT ygxm FROM jf_ygb WHERE iid = ?"), {iid}).toString(),
                 QStringLiteral("张伟"));

        // deleted at another desk meanwhile: said, and no editor opens
        env.ui.clear();
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DELETE FROM jf_ygb WHERE iid = ?"), {iid}));
        // The window still holds the deleted row, and no closure is queued: the row has to be
        // looked up again before an editor is opened.
        win.button("spSkinButton2");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("这条记录已不存在（可能已被其他用户删除），请重新查询")});
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Enter walks the fields and saves only from the save button.
    void enterMovesAlongTheFields()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        bool active = false;
        QStringList focus;
        // -1 can be no row count, so a closure that did not run is not mistaken for one that
        // counted rows.
        int rowsBeforeSave = -1;
        env.ui.dialogs << [&](QDialog *d) {
            Editor e{d};
            d->activateWindow();
            // focusWidget() is only set while one of the application's windows is active, so the
            // key presses below need this wait.
            active = QTest::qWaitForWindowActive(d);
            e.type(QStringLiteral("孙八"), QStringLiteral("车工"), QStringLiteral("一车间"), QString(), QString());
            e.edit("Edit1")->setFocus();
            // Six presses for six stops: five fields after Edit1 and then the save button. The
            // seventh, after the rows are counted, is the one that saves.
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QWidget *f = QApplication::focusWidget();
                // an editable combo's own line edit holds the focus inside it
                focus << (qobject_cast<QComboBox *>(f->parentWidget()) ? f->parentWidget() : f)->objectName();
            }
            rowsBeforeSave = staffCount(env.server());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            e.back();
            return d->result();
        };
        win.button("spSkinButton1");
        QVERIFY(active);
        QCOMPARE(focus, (QStringList{"Edit2", "ComboBox1", "ComboBox2", "Edit3", "Edit4", "spSkinButton4"}));
        QCOMPARE(rowsBeforeSave, 4);
        QCOMPARE(env.ui.texts(), QStringList{Inserted});
        QCOMPARE(staffCount(env.server()), 5);
        QCOMPARE(
            TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_ygb WHERE ygxm = ?"), {"孙八"}).toInt(),
            1);
    }

    // Trades and workshops that cannot be read are said in our words, and the editor still
    // opens with empty lists.
    void unreadableListsAreSaid()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        // Dropped after the window is built, so what fails is the editor's own reading of the
        // lists.
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DROP TABLE jf_ygb")));

        const StaffStore store(env.server());
        QVERIFY(store.trades().isEmpty());
        // An empty list alone would also fit a table without staff; the error is what tells a
        // failed reading apart.
        QVERIFY(store.lastDbError().isError());
        QCOMPARE(store.lastError(), QStringLiteral("数据库操作失败，这次操作没有完成。"));

        QStringList lists;
        env.ui.dialogs << [&](QDialog *d) {
            Editor e{d};
            lists << e.items("ComboBox1").join(QLatin1Char(',')) << e.items("ComboBox2").join(QLatin1Char(','));
            e.back();
            return d->result();
        };
        win.button("spSkinButton1");
        QCOMPARE(lists, (QStringList{QString(), QString()}));
        // Trades and workshops both fail to load, yet one message covers them.
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("读取工种和车间失败：数据库操作失败，这次操作没有完成。")});
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Critical);
        // the driver's own words only under the details
        QVERIFY(!env.ui.shown.first().details.isEmpty());
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestDbStaffEditor)
#include "test_db_staffeditor.moc"
