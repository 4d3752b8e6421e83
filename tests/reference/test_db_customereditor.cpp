/*
 * Tests the customer editor by filling its named fields, clicking save and comparing the stored
 * row, the messages and whether the window stays open. A new code inserts a customer and leaves
 * the form open and emptied, an existing code typed for a new customer asks before updating, and
 * an edited customer is updated by iid. Codes from the generator are handled apart, since a clash
 * leads to a new proposal instead of a question. Each test creates its TestEnv before the Editor,
 * so the form is destroyed first.
 */
#include "core/data/docnumbers.h"
#include "core/data/session.h"
#include "customerfixture.h"
#include "reference/tformxzddkh.h"
#include "testenv.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace CustomerFixture;

namespace {
// The editor as an opener prepares it: for a new customer under a category, or for a change.
struct Editor {
    TFormxzddkh form;
    template <class T>
    T *c(const char *name)
    {
        return child<T>(&form, name);
    }
    QLineEdit *edit(const char *name) { return c<QLineEdit>(name); }
    // The category goes in before prepareNew and show, as caption and number of the node followed
    // by those of its parent, with the numbers as text.
    void forNew(const QString &caption, int node, const QString &parent, int parentNode)
    {
        form.setCategory({caption, QString::number(node), parent, QString::number(parentNode)});
        form.prepareNew();
        form.show();
    }
    void forEdit(const QSqlRecord &row)
    {
        form.prepareEdit(row);
        form.show();
    }
    // Contact, address, fax and note are fixed, so that only code, name and phone vary. Edit7 and
    // ezdbh are not touched.
    void type(const QString &code, const QString &name, const QString &phone = QString())
    {
        edit("Edit1")->setText(code);
        edit("Edit2")->setText(name);
        edit("Edit3")->setText(QStringLiteral("王建国"));
        edit("Edit4")->setText(QStringLiteral("工业园区星湖街328号"));
        edit("Edit5")->setText(phone);
        edit("Edit6")->setText(QStringLiteral("0512-62881234"));
        c<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("月结30天"));
    }
    void save() { QTest::mouseClick(c<QPushButton>("BitBtn1"), Qt::LeftButton); }
};
}

class TestDbCustomerEditor : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots; a skip or failure here keeps them all from
    // running.
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Runs before each test function and each data row, so no session state carries over from the
    // one before.
    void init() { Session::reset(); }

    // Save stops at the first missing field: with both blank only the code is reported, and the
    // name follows once a code is there. Nothing is stored either time.
    void requiredFieldsInOrder()
    {
        TestEnv env;
        Editor e;
        e.forNew(QStringLiteral("所有"), 0, QStringLiteral("所有"), 0);
        QCOMPARE(e.form.windowTitle(), QStringLiteral("编辑客户资料"));
        e.type(QStringLiteral("   "), QStringLiteral("  "));   // blanks are no code and no name
        e.save();
        e.edit("Edit1")->setText(QStringLiteral("20001"));
        e.save();
        QCOMPARE(env.ui.texts(),
                 (QStringList{QStringLiteral("客户编号不能为空！"), QStringLiteral("客户名称不能为空！")}));
        QCOMPARE(count(env.server()), 0);
        QVERIFY(e.form.isVisible());
    }

    // A new customer is filed under the category handed over and all its ancestors; the
    // editor stays open, emptied, under the same category.
    void newCustomerIsFiled_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("parentNode");
        QTest::addColumn<QVariantList>("filing");
        // The opener passes only 7 and its parent 3, so the 1 in the expected filing has to be
        // found through the parent links in jf_qyb.
        QTest::newRow("three levels down") << "苏州" << 7 << "江苏" << 3 << QVariantList{7, 3, 1, 0, 0, 0, 0, 0, 0};
        QTest::newRow("root") << "所有" << 0 << "所有" << 0 << QVariantList{0, 0, 0, 0, 0, 0, 0, 0, 0};
    }

    void newCustomerIsFiled()
    {
        QFETCH(QString, caption);
        QFETCH(int, node);
        QFETCH(QString, parent);
        QFETCH(int, parentNode);
        QFETCH(QVariantList, filing);
        TestEnv env;
        categories(env.server());
        Editor e;
        // Connected before the first save, so that its signal is caught.
        QSignalSpy saved(&e.form, &TRecordEditor::saved);
        e.forNew(caption, node, parent, parentNode);
        QVERIFY(e.c<QLabel>("lblNodeCaption")->isVisible());
        e.type(QStringLiteral(" 20001 "), QStringLiteral("苏州精密机械 "), QStringLiteral("13812345678"));
        e.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        const QSqlRecord r = row(env.server(), QStringLiteral("20001"));   // code and name trimmed
        // The namespace is spelled out because the local variable filing hides the function of
        // that name.
        QCOMPARE(CustomerFixture::filing(r), filing);
        QCOMPARE(r.value("lb").toString(), caption);
        QCOMPARE(r.value("khmc").toString(), QStringLiteral("苏州精密机械"));
        QCOMPARE(r.value("pyzjh").toString(), QStringLiteral("szjmjx"));
        QCOMPARE(r.value("lxr").toString(), QStringLiteral("王建国"));
        QCOMPARE(r.value("khdz").toString(), QStringLiteral("工业园区星湖街328号"));
        QCOMPARE(r.value("lxdh").toString(), QStringLiteral("13812345678"));
        QCOMPARE(r.value("czhm").toString(), QStringLiteral("0512-62881234"));
        QCOMPARE(r.value("bzsm").toString(), QStringLiteral("月结30天"));
        QCOMPARE(r.value("jf").toDouble(), 0.0);
        // Has to be checked before the second save further down, which could raise the count. The
        // signal's argument is the iid of the new row.
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toInt(), r.value("iid").toInt());
        // open for the next one, emptied, same category
        QVERIFY(e.form.isVisible());
        for (const char *f : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "ezdbh"})
            QVERIFY2(e.edit(f)->text().isEmpty(), f);
        QVERIFY(e.c<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
        QCOMPARE(e.c<QLabel>("lblNodeCaption")->text(), caption);
        // A second customer, saved without handing the category over again, shows that the emptied
        // form still files under it.
        e.type(QStringLiteral("20002"), QStringLiteral("苏州精工"));
        e.save();
        QCOMPARE(CustomerFixture::filing(row(env.server(), QStringLiteral("20002"))), filing);
        QCOMPARE(count(env.server()), 2);
    }

    // A new customer whose code exists: asked first; "no" writes nothing, "yes" updates the
    // customer with the code and closes, leaving what the form does not carry.
    void existingCodeAsksBeforeUpdating()
    {
        TestEnv env;
        categories(env.server());
        addFull(env.server(), QStringLiteral("20007"));
        Editor e;
        e.forNew(QStringLiteral("华南"), 9, QStringLiteral("所有"), 0);
        e.type(QStringLiteral("20007"), QStringLiteral("苏州精密机械有限公司"), QStringLiteral("0512-66880000"));
        // The answers are used up in order: No for the first save, Yes for the second. The form
        // keeps what was typed after the No, so the same save can simply be repeated.
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        e.save();
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.shown[0].title, QStringLiteral("询问"));
        QCOMPARE(env.ui.shown[0].text, QStringLiteral("存在相同的客户编号，您确定要更新此条记录吗？"));
        QCOMPARE(row(env.server(), QStringLiteral("20007")).value("khmc").toString(), QStringLiteral("苏州精密机械"));
        QVERIFY(e.form.isVisible());

        e.save();
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        QVERIFY(!e.form.isVisible());
        const QSqlRecord r = row(env.server(), QStringLiteral("20007"));
        QCOMPARE(r.value("khmc").toString(), QStringLiteral("苏州精密机械有限公司"));
        // The pinyin code follows the new name: szjmjx grows by yxgs for 有限公司.
        QCOMPARE(r.value("pyzjh").toString(), QStringLiteral("szjmjxyxgs"));
        QCOMPARE(r.value("lxdh").toString(), QStringLiteral("0512-66880000"));
        // From here on the expected values are those of addFull: the update must not blank columns
        // for which the new-customer form held nothing.
        QCOMPARE(r.value("khyh").toString(), QStringLiteral("工商银行园区支行"));
        QCOMPARE(r.value("gszh").toString(), QStringLiteral("6222020402001234"));
        QCOMPARE(r.value("gssh").toString(), QStringLiteral("91320594MA1"));
        QCOMPARE(r.value("zdkhbh").toString(), QStringLiteral("20007"));
        QCOMPARE(r.value("jf").toDouble(), 120.5);
        QCOMPARE(r.value("lb").toString(), QStringLiteral("苏州"));   // not moved to 华南
        QCOMPARE(CustomerFixture::filing(r), (QVariantList{7, 3, 1, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(count(env.server()), 1);
    }

    // A change updates the row by iid, may give it a free code, never one another customer
    // has, and never writes the points.
    void changeByIid()
    {
        TestEnv env;
        categories(env.server());
        addFull(env.server(), QStringLiteral("20007"));
        add(env.server(), QStringLiteral("20008"), QStringLiteral("杭州轴承"));
        // Read before the change, so that its iid can prove the same record was updated once its
        // code has become S-007.
        const QSqlRecord stored = row(env.server(), QStringLiteral("20007"));
        const int iid = stored.value("iid").toInt();
        Editor e;
        e.forEdit(stored);
        QVERIFY(!e.c<QLabel>("lblNodeCaption")->isVisible());   // the customers window hides the category
        QCOMPARE(e.edit("Edit1")->text(), QStringLiteral("20007"));
        QCOMPARE(e.edit("Edit6")->text(), QStringLiteral("0512-6689"));
        QCOMPARE(e.edit("Edit7")->text(), QStringLiteral("工商银行园区支行"));
        QCOMPARE(e.edit("ezdbh")->text(), QStringLiteral("20007"));

        e.edit("Edit1")->setText(QStringLiteral("20008"));
        e.save();
        // Unlike with a new customer, another customer's code is refused outright here: no
        // question is asked, and 20008 keeps its name.
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("客户编号“20008”已被其他客户使用，请换一个编号。")});
        QCOMPARE(row(env.server(), QStringLiteral("20008")).value("khmc").toString(), QStringLiteral("杭州轴承"));
        QVERIFY(e.form.isVisible());

        e.edit("Edit1")->setText(QStringLiteral("S-007"));
        e.edit("Edit2")->setText(QStringLiteral("苏州精密"));
        e.save();
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        QVERIFY(!e.form.isVisible());
        const QSqlRecord r = row(env.server(), QStringLiteral("S-007"));
        QCOMPARE(r.value("iid").toInt(), iid);
        QCOMPARE(r.value("khmc").toString(), QStringLiteral("苏州精密"));
        QCOMPARE(r.value("pyzjh").toString(), QStringLiteral("szjm"));
        QCOMPARE(r.value("jf").toDouble(), 120.5);
        QCOMPARE(r.value("khyh").toString(), QStringLiteral("工商银行园区支行"));
        // Only the code changes; the generated number stays 20007 beside the new code S-007.
        QCOMPARE(r.value("zdkhbh").toString(), QStringLiteral("20007"));
        QCOMPARE(count(env.server()), 2);
    }

    void generatedCode_data()
    {
        QTest::addColumn<QStringList>("generated");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << QStringList{} << "20001";
        // 20005 is added last but is the smaller number, so the proposal has to follow the highest
        // one, 20099 + 1 = 20100, and not the latest.
        QTest::newRow("after 20099") << QStringList{"20099", "20005"} << "20100";
    }

    void generatedCode()
    {
        QFETCH(QStringList, generated);
        QFETCH(QString, expected);
        TestEnv env;
        for (const QString &g : generated)
            add(env.server(), g, QStringLiteral("客户") + g, {}, g);
        Editor e;
        e.forNew(QStringLiteral("所有"), 0, QStringLiteral("所有"), 0);
        // Fills both the code and ezdbh; the save below writes the latter to zdkhbh, the column
        // the proposals count from.
        e.c<QToolButton>("SpeedButton1")->click();
        QCOMPARE(e.edit("Edit1")->text(), expected);
        QCOMPARE(e.edit("ezdbh")->text(), expected);
        e.edit("Edit2")->setText(QStringLiteral("宁波模具"));
        e.save();
        QCOMPARE(row(env.server(), expected).value("zdkhbh").toString(), expected);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // A generated number already used, typed by hand or saved meanwhile by another desk, is
    // proposed afresh at save, never turned into an update of that customer.
    void generatedCodeTaken()
    {
        TestEnv env;
        // Only 20099 counts as generated. 20100 was typed by hand and has an empty zdkhbh, so the
        // generator still proposes it and the clash comes up at save.
        add(env.server(), QStringLiteral("20099"), QStringLiteral("上海机床"), {}, QStringLiteral("20099"));
        add(env.server(), QStringLiteral("20100"), QStringLiteral("手工编号"));
        Editor e;
        e.forNew(QStringLiteral("所有"), 0, QStringLiteral("所有"), 0);
        e.c<QToolButton>("SpeedButton1")->click();
        QCOMPARE(e.edit("Edit1")->text(), QStringLiteral("20100"));
        e.edit("Edit2")->setText(QStringLiteral("宁波模具"));
        // Finds 20100 taken, stores nothing and moves both fields on to 20101.
        e.save();
        QCOMPARE(e.edit("Edit1")->text(), QStringLiteral("20101"));
        QCOMPARE(e.edit("ezdbh")->text(), QStringLiteral("20101"));
        // Plays the other desk: 20101 is taken between the proposal and the next save, so the
        // number has to move once more, to 20102.
        add(env.server(), QStringLiteral("20101"), QStringLiteral("另一台电脑"), {}, QStringLiteral("20101"));
        e.save();
        QCOMPARE(e.edit("Edit1")->text(), QStringLiteral("20102"));
        QCOMPARE(env.ui.texts(), (QStringList{DocNumbers::reproposedText("20100", "20101"),
                                              DocNumbers::reproposedText("20101", "20102")}));
        // 20102 is still free, so this third save stores the customer, and the rows that held the
        // two earlier numbers keep their names.
        e.save();
        QCOMPARE(row(env.server(), QStringLiteral("20102")).value("khmc").toString(), QStringLiteral("宁波模具"));
        QCOMPARE(row(env.server(), QStringLiteral("20100")).value("khmc").toString(), QStringLiteral("手工编号"));
        QCOMPARE(row(env.server(), QStringLiteral("20101")).value("khmc").toString(), QStringLiteral("另一台电脑"));
    }

    // Enter walks the visible fields and ends on "保存"; it saves nothing on its way.
    void enterChain()
    {
        TestEnv env;
        Editor e;
        e.forNew(QStringLiteral("所有"), 0, QStringLiteral("所有"), 0);
        e.form.activateWindow();
        // Keyboard focus needs an active window; without this wait focusWidget() could be null and
        // the key clicks would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        e.type(QStringLiteral("20001"), QStringLiteral("苏州精密机械"));
        e.edit("Edit1")->setFocus();
        // Each Return goes to the widget that has the focus and must move it one step. The chain
        // ends with the save button focused but not pressed, so the table is still empty
        // afterwards.
        for (const char *next : {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "BitBtn1"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
        }
        QCOMPARE(count(env.server()), 0);
        // The note field is outside the chain, and Return in it must not lead to a save either.
        e.c<QPlainTextEdit>("Memo1")->setFocus();
        QTest::keyClick(e.c<QPlainTextEdit>("Memo1"), Qt::Key_Return);
        QCOMPARE(count(env.server()), 0);
        QVERIFY(env.ui.shown.isEmpty());
        // fields take no more than their columns
        QCOMPARE(e.edit("Edit1")->maxLength(), 30);
        QCOMPARE(e.edit("Edit2")->maxLength(), 100);
        // The limit also holds for text set from code: of 300 characters 252 remain.
        e.c<QPlainTextEdit>("Memo1")->setPlainText(QString(300, QLatin1Char('x')));
        QCOMPARE(e.c<QPlainTextEdit>("Memo1")->toPlainText().size(), 252);
    }
};

// Sets up the application object before the tests build any widgets.
QTEST_MAIN(TestDbCustomerEditor)
#include "test_db_customereditor.moc"
