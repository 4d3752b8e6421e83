/*
 * Exercises the product editor and the product list window through their widgets and compares
 * fields, messages, stored g_cpxxb rows and copied files. NewEditor opens the editor directly for
 * new products, while changes go through the list window, whose button opens the editor as a
 * dialog worked by a queued function. The clock, operator and rows have to be in place before a
 * window is built, because it already reads them while opening. Document numbers tie the steps
 * together: a save uses up the number shown, and a test finds its row again by that number.
 */
#include "app/helpers/tcategorytree.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "costing/tformcpgl.h"
#include "costing/tformxzcp.h"
#include "program/tformmain.h"
#include "testenv.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// The full time matters, not just the day: the copied files carry it in their names as
// 20240315093005.
const QDateTime Now(QDate(2024, 3, 15), QTime(9, 30, 5));

// Returns an empty record if no row matches or the query fails. Its values then read as empty or
// 0, so a missing product shows up in the comparison that follows.
QSqlRecord productRow(QSqlDatabase db, const QString &djh)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM g_cpxxb WHERE djh = :djh"));
    q.bindValue(QStringLiteral(":djh"), djh);
    if (q.exec() && q.next())
        return q.record();
    return {};
}

int products(QSqlDatabase db) { return TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_cpxxb")).toInt(); }

// Writes the row directly, without the editor. The fixed values PO-7, admin, 李明, 待报价 and
// 2024-03-01 are expected again by the change test, so alter them together. The delivery date is
// stored as midnight of its day, and sfxz is set so that losing it can be noticed.
void addProduct(QSqlDatabase db, const QString &djh, const QString &cpbh, const QString &cpmc, const QString &khmc,
                const QDate &jhrq, const QString &path = QString())
{
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, cplb, khmc, ddbh, czy, jhrq, bjrq, zt, "
                                         "ywy, bzsm, path, path2, path3, sfxz) VALUES (?, ?, ?, '钣金件', ?, 'PO-7', "
                                         "'admin', ?, '2024-03-01', '待报价', '李明', '', ?, '', '', ?)"),
                          {djh, cpbh, cpmc, khmc, SqlDialect::toDb(db, QDateTime(jhrq, QTime(0, 0))), path, true}));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The file is flushed and closed when f goes out of scope, so it is complete as soon as this
    // function returns.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The editor as the products window prepares it for a new product.
struct NewEditor {
    TFormxzcp form;
    // The iid from each saved signal, in order. Its size tells how often the editor reported a
    // save.
    QList<int> saved;
    template <class T>
    T *c(const char *name)
    {
        return child<T>(&form, name);
    }
    QString text(const char *name) { return c<QLineEdit>(name)->text(); }
    void set(const char *name, const QString &text) { c<QLineEdit>(name)->setText(text); }
    // Build this after TestEnv and after any rows the editor should see, since the number, the
    // date and the status choices are already filled when it returns. A later insert does not show
    // in an editor built before it.
    NewEditor()
    {
        QObject::connect(&form, &TFormxzcp::saved, &form, [this](int iid) { saved << iid; });
        form.prepareNew();
        form.show();
        form.activateWindow();
        // Focus checks need an active window, as QApplication::focusWidget() is null without one.
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    // Sets the four required fields and leaves the others alone. The order is code, name,
    // customer, delivery, as in the columns of the data-driven test.
    void fill(const QString &code, const QString &name, const QString &customer, const QString &delivery)
    {
        set("Edit1", code);
        set("Edit2", name);
        set("Edit3", customer);
        set("Edit5", delivery);
    }
    void click(const char *name) { QTest::mouseClick(c<QPushButton>(name), Qt::LeftButton); }
    void save() { click("BitBtn1"); }
};
}

class TestDbProducts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Runs before each test function and each data row, so none starts with the session of the one
    // before.
    void init() { Session::reset(); }

    // Operator 001 on 2024-03-15: the first product gets 20240010000001 and the generated
    // code 00130001; the editor stays open for the next one with the next number.
    void newProductExample()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        // Expected again below as czy of the stored row.
        CurrentOperatorCode = QStringLiteral("zhang");
        NewEditor e;
        QCOMPARE(e.form.windowTitle(), QStringLiteral("新增产品信息"));
        QCOMPARE(e.text("edjh"), QStringLiteral("20240010000001"));
        // The document number sits in a field the operator does not see, but its text can still be
        // read here.
        QVERIFY(!e.c<QLineEdit>("edjh")->isVisible());
        QCOMPARE(e.text("Edit9"), QStringLiteral("2024-03-15"));
        QCOMPARE(e.text("Edit5"), QString());
        QVERIFY(!e.c<QLineEdit>("Edit1")->isReadOnly());
        // Generates a product code instead of having one typed.
        e.click("BitBtn7");
        QCOMPARE(e.text("Edit1"), QStringLiteral("00130001"));
        e.set("Edit2", QStringLiteral("支架 Bracket"));
        e.c<QComboBox>("cblb")->setCurrentText(QStringLiteral("钣金件"));
        e.set("Edit3", QStringLiteral("华东机械厂"));
        e.set("Edit4", QStringLiteral("PO-2024-031"));
        e.set("Edit5", QStringLiteral("2024-04-30"));
        e.c<QComboBox>("cbywy")->setCurrentText(QStringLiteral("李明"));
        e.c<QComboBox>("cbzt")->setCurrentText(QStringLiteral("待报价"));
        e.c<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("表面喷塑"));

        // Enter walks the fields to "保存" and saves nothing
        e.c<QLineEdit>("Edit1")->setFocus();
        // Nine presses for the nine steps from Edit1 to the save button. The focus widget is asked
        // for anew each time, because the key has to go to whatever field the previous press
        // reached. One field more or less in the form changes this count.
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.c<QPushButton>("BitBtn1"));
        // Reaching the button must not press it, so the table is still empty.
        QCOMPARE(products(env.server()), 0);

        e.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QVERIFY(e.form.isVisible());
        QCOMPARE(e.saved.size(), 1);
        const QSqlRecord r = productRow(env.server(), QStringLiteral("20240010000001"));
        // The signal must carry the key of the row just written, since a listener has nothing else
        // to find it by.
        QCOMPARE(r.value(QStringLiteral("iid")).toInt(), e.saved.first());
        QCOMPARE(r.value(QStringLiteral("cpbh")).toString(), QStringLiteral("00130001"));
        QCOMPARE(r.value(QStringLiteral("cpmc")).toString(), QStringLiteral("支架 Bracket"));
        QCOMPARE(r.value(QStringLiteral("cplb")).toString(), QStringLiteral("钣金件"));
        QCOMPARE(r.value(QStringLiteral("khmc")).toString(), QStringLiteral("华东机械厂"));
        QCOMPARE(r.value(QStringLiteral("ddbh")).toString(), QStringLiteral("PO-2024-031"));
        QCOMPARE(r.value(QStringLiteral("czy")).toString(), QStringLiteral("zhang"));
        QCOMPARE(r.value(QStringLiteral("bjrq")).toString(), QStringLiteral("2024-03-15"));
        // The delivery date is stored as a date with time and has to be converted from the
        // engine's form, whereas the quotation date above is compared as plain text.
        QCOMPARE(SqlDialect::dateTimeFromDb(r.value(QStringLiteral("jhrq"))), QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
        QCOMPARE(r.value(QStringLiteral("ywy")).toString(), QStringLiteral("李明"));
        QCOMPARE(r.value(QStringLiteral("zt")).toString(), QStringLiteral("待报价"));
        QCOMPARE(r.value(QStringLiteral("bzsm")).toString(), QStringLiteral("表面喷塑"));
        // No file was attached, so none of the three paths may hold anything.
        for (const char *p : {"path", "path2", "path3"})
            QCOMPARE(r.value(QLatin1String(p)).toString(), QString());

        // ready for the next product
        QCOMPARE(e.text("edjh"), QStringLiteral("20240010000002"));
        for (const char *f : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"})
            QCOMPARE(e.text(f), QString());
        QCOMPARE(e.c<QComboBox>("cbzt")->currentText(), QString());
        QCOMPARE(e.text("Edit9"), QStringLiteral("2024-03-15"));
        // The category typed for the saved product is now offered in the list. Index 0 means it is
        // the first entry.
        QCOMPARE(e.c<QComboBox>("cblb")->findText(QStringLiteral("钣金件")), 0);
        e.click("BitBtn7");
        // The generated code moves on from 00130001 now that this one is stored.
        QCOMPARE(e.text("Edit1"), QStringLiteral("00130002"));
    }

    // The required fields are checked in the form's order; blanks are no code; nothing is
    // written until all are there.
    void requiredFieldsInOrder_data()
    {
        // The texts stand in the order that fill() takes them.
        QTest::addColumn<QStringList>("typed");   // code, name, customer, delivery
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{"", "", "", ""} << "产品编号不能为空！";
        QTest::newRow("code") << QStringList{"30001", "", "", ""} << "产品名称不能为空！";
        // The delivery date is given here, so the missing customer is the sole gap and must be
        // named.
        QTest::newRow("code, name") << QStringList{"30001", "支架", "", "2024-04-30"} << "客户名称不能为空！";
        QTest::newRow("no delivery") << QStringList{"30001", "支架", "华东机械厂", ""} << "交货日期不能为空！";
        // Three blanks count as empty, although the field's text is not.
        QTest::newRow("blank code") << QStringList{"   ", "支架", "华东机械厂", "2024-04-30"} << "产品编号不能为空！";
    }
    void requiredFieldsInOrder()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        TestEnv env;
        NewEditor e;
        e.fill(typed[0], typed[1], typed[2], typed[3]);
        e.save();
        // Comparing the whole list proves that checking stops at the first missing field and does
        // not report the others too.
        QCOMPARE(env.ui.texts(), QStringList{message});
        QCOMPARE(products(env.server()), 0);
        QVERIFY(e.form.isVisible());
    }

    // A delivery date that does not exist is refused in our words; nothing is written.
    void impossibleDateRefused()
    {
        TestEnv env;
        NewEditor e;
        // 2024 is a leap year, so February ends on the 29th and the 30th is no date, though the
        // text has the right shape.
        e.fill(QStringLiteral("30001"), QStringLiteral("支架"), QStringLiteral("华东机械厂"), QStringLiteral("2024-02-30"));
        e.save();
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Critical);
        // The message has to name the field and repeat what was typed. The rest of its wording is
        // left open.
        QVERIFY(env.ui.lastText().contains(QStringLiteral("交货日期")));
        QVERIFY(env.ui.lastText().contains(QStringLiteral("2024-02-30")));
        QCOMPARE(products(env.server()), 0);
        QVERIFY(e.form.isVisible());
    }

    // The status box offers exactly the values of x_fzb under "状态", in order; with none it
    // is empty and a typed status is saved.
    void statusBox()
    {
        TestEnv env;
        NewEditor empty;
        // x_fzb holds no rows yet, so the box offers nothing. The save below must still accept a
        // status typed freely.
        QCOMPARE(empty.c<QComboBox>("cbzt")->count(), 0);
        empty.fill(QStringLiteral("30001"), QStringLiteral("支架"), QStringLiteral("华东机械厂"),
                   QStringLiteral("2024-04-30"));
        empty.c<QComboBox>("cbzt")->setCurrentText(QStringLiteral("试制"));
        empty.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT zt FROM g_cpxxb")).toString(),
                 QStringLiteral("试制"));

        // The row under 单位 must not be offered. The two under 状态 go in as 完成, 关闭 and are expected
        // the other way round, so insertion order would not pass.
        for (const auto &[bz, nr] : {std::pair{"状态", "完成"}, std::pair{"单位", "件"}, std::pair{"状态", "关闭"}})
            QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO x_fzb (bz, nr) VALUES (?, ?)"),
                                  {QString::fromUtf8(bz), QString::fromUtf8(nr)}));
        // A second editor is built because the first one filled its box before these rows existed.
        NewEditor e;
        QComboBox *status = e.c<QComboBox>("cbzt");
        QStringList items;
        for (int i = 0; i < status->count(); ++i)
            items << status->itemText(i);
        QCOMPARE(items, (QStringList{QStringLiteral("关闭"), QStringLiteral("完成")}));
        // Offering values must not preselect one, or a product could be saved with a status nobody
        // chose.
        QCOMPARE(status->currentText(), QString());
    }

    // The attached file goes into YYYYMM_code_name beside the program under the time it was
    // saved; a hostile name stays one folder inside; a file that cannot be copied is said and
    // stores no path.
    void attachedFilesCopied()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        const QString drawing = env.path(QStringLiteral("drawing.dwg"));
        writeFile(drawing, "AC1032 bracket");
        NewEditor e;
        QVERIFY(!e.c<QPushButton>("BitBtn4")->isVisible());
        e.fill(QStringLiteral("30001"), QStringLiteral("Bracket"), QStringLiteral("华东机械厂"),
               QStringLiteral("2024-04-30"));
        env.ui.fileNames << drawing;
        // The button is hidden at this point, so it is triggered by click(), which needs no
        // position on the screen as a mouse event would.
        e.c<QPushButton>("BitBtn4")->click();
        QCOMPARE(e.text("Edit6"), QDir::toNativeSeparators(drawing));
        e.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        // Folder: month 202403, code and name. File: the fixed time 2024-03-15 09:30:05 put in
        // front of the original name. The stored path must equal this text exactly, hence the
        // cleanPath.
        const QString copy =
            QDir::cleanPath(env.folder()) + QStringLiteral("/202403_30001_Bracket/20240315093005drawing.dwg");
        QVERIFY(QFile::exists(copy));
        QCOMPARE(productRow(env.server(), QStringLiteral("20240010000001")).value(QStringLiteral("path")).toString(), copy);
        QCOMPARE(e.text("Edit6"), QString());   // the reset empties the file rows too

        env.ui.clear();
        e.fill(QStringLiteral("30002"), QStringLiteral("../x"), QStringLiteral("华东机械厂"), QStringLiteral("2024-04-30"));
        // Typed into the second and third file rows without the chooser. They are stored as path2
        // and path3.
        e.set("Edit7", drawing);
        // This file was never created, so copying it has to fail.
        e.set("Edit8", env.path(QStringLiteral("gone.dwg")));
        e.save();
        // The failed copy is reported first and the product is saved all the same, so a missing
        // file does not stop the save.
        QCOMPARE(env.ui.texts().size(), 2);
        QVERIFY(env.ui.texts().first().contains(QStringLiteral("gone.dwg")));
        QCOMPARE(env.ui.texts().last(), QStringLiteral("新增成功！"));
        const QSqlRecord r = productRow(env.server(), QStringLiteral("20240010000002"));
        // The name ../x appears as __x behind the separating underscore. Neither the dots nor the
        // slash are left, so the folder stays directly below the program folder instead of
        // climbing out of it.
        const QString inside =
            QDir::cleanPath(env.folder()) + QStringLiteral("/202403_30002___x/20240315093005drawing.dwg");
        QCOMPARE(r.value(QStringLiteral("path2")).toString(), inside);
        QVERIFY(QFile::exists(inside));
        // An empty path rather than the one typed: the row must not point at a copy that does not
        // exist.
        QCOMPARE(r.value(QStringLiteral("path3")).toString(), QString());
    }

    // "选择客户": no customer is said; the only one is taken without a dialog; among more the
    // pick dialog offers them by name without its editing buttons. "添加客户" always offers
    // the dialog, with them.
    void customerChoice_data()
    {
        QTest::addColumn<QStringList>("customers");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("taken");   // what the customer field holds afterwards
        QTest::newRow("none") << QStringList{} << "BitBtn8" << false << "";
        QTest::newRow("one") << QStringList{"华东机械厂"} << "BitBtn8" << false << "华东机械厂";
        QTest::newRow("more") << QStringList{"南方模具", "华东机械厂", "北方重工"} << "BitBtn8" << true << "华东机械厂";
        // The word cancelled in this name is read by the test and decides what is pressed in the
        // dialog.
        QTest::newRow("more, cancelled") << QStringList{"南方模具", "华东机械厂"} << "BitBtn8" << true << "";
        QTest::newRow("add, one") << QStringList{"华东机械厂"} << "BitBtn9" << true << "华东机械厂";
    }
    void customerChoice()
    {
        QFETCH(QStringList, customers);
        QFETCH(QString, button);
        QFETCH(bool, dialog);
        QFETCH(QString, taken);
        // The row's name steers the test, so renaming a data row can change what it does.
        const bool cancel = QString::fromUtf8(QTest::currentDataTag()).contains(QStringLiteral("cancel"));
        TestEnv env;
        // The codes 20001, 20002 and so on follow the listed order, which is not the order by
        // name. A dialog sorted by code would therefore fail the comparison below.
        for (int i = 0; i < customers.size(); ++i)
            QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc) VALUES (?, ?)"),
                                  {QStringLiteral("2000%1").arg(i + 1), customers[i]}));
        const bool editing = button == QLatin1String("BitBtn9");
        QStringList offered, buttons;
        // Queued for each data row, even those that must open no dialog. There it stays in the
        // queue, which the check on dialogs.isEmpty() below uses.
        env.ui.dialogs << [&](QDialog *d) {
            auto *grid = child<TListGrid>(d, "dbgrid3");
            for (int r = 0; r < grid->rowCount(); ++r)
                offered << grid->value(r, QStringLiteral("khmc")).toString();
            // Take and cancel come first, then the three editing buttons. Visibility is read while
            // the dialog is open, as a closed one shows none of them.
            for (const char *b : {"BitBtn1", "BitBtn2", "BitBtn4", "BitBtn5", "BitBtn6"})
                if (child<QPushButton>(d, b)->isVisible())
                    buttons << QLatin1String(b);
            if (cancel) {
                QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            } else {
                // The rows were collected from the top, so the position in offered is also the row
                // number in the grid.
                grid->setCurrentRowIndex(offered.indexOf(QStringLiteral("华东机械厂")));
                QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            }
            return d->result();
        };
        NewEditor e;
        e.click(qPrintable(button));
        QCOMPARE(e.text("Edit3"), taken);
        // An empty queue means the dialog was opened, a leftover function means it was not.
        QCOMPARE(env.ui.dialogs.isEmpty(), dialog);
        if (dialog) {
            QStringList byName = customers;
            // QString sorts by code unit: 北 is 5317, 华 is 534E and 南 is 5357, so 北方重工 comes first
            // and 南方模具 last.
            byName.sort();
            QCOMPARE(offered, byName);
            QCOMPARE(buttons, editing ? (QStringList{"BitBtn1", "BitBtn2", "BitBtn4", "BitBtn5", "BitBtn6"})
                                      : (QStringList{"BitBtn1", "BitBtn2"}));
        }
        if (customers.isEmpty()) {
            QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("没有找到您需要的记录！")});
            // With nothing to pick, the focus goes to the customer field so that a name can be
            // typed.
            QCOMPARE(QApplication::focusWidget(), e.c<QLineEdit>("Edit3"));
        } else {
            QVERIFY(env.ui.shown.isEmpty());
            // Once a customer is taken, the focus is already on the next field, Edit4.
            if (!taken.isEmpty())
                QCOMPARE(QApplication::focusWidget(), e.c<QLineEdit>("Edit4"));
        }
    }

    // "添加客户" with no customer yet: the operator adds one in the dialog and takes it.
    void customerAddedOnTheWay()
    {
        TestEnv env;
        env.ui.dialogs << [&](QDialog *d) {
            auto *tree = child<TCategoryTree>(d, "tree1");
            tree->setCurrentItem(tree->utils()->root());
            QTest::keyClick(tree, Qt::Key_Space);
            // The inner dialog opens from the click on BitBtn4 below, so its function has to be
            // queued before that click.
            env.ui.dialogs << [](QDialog *editor) {
                child<QLineEdit>(editor, "Edit1")->setText(QStringLiteral("20001"));
                child<QLineEdit>(editor, "Edit2")->setText(QStringLiteral("苏州精密机械"));
                QTest::mouseClick(child<QPushButton>(editor, "BitBtn1"), Qt::LeftButton);
                return editor->result();
            };
            QTest::mouseClick(child<QPushButton>(d, "BitBtn4"), Qt::LeftButton);
            auto *grid = child<TListGrid>(d, "dbgrid3");
            // A QCOMPARE cannot stand in a lambda that returns int. Rejecting leaves the customer
            // field empty, and the comparison after the click fails instead.
            if (grid->rowCount() != 1)
                return int(QDialog::Rejected);
            grid->setCurrentRowIndex(0);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        NewEditor e;
        e.click("BitBtn9");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QCOMPARE(e.text("Edit3"), QStringLiteral("苏州精密机械"));
        // Both queued functions must have been used, so the pick dialog and the customer editor
        // were really opened.
        QVERIFY(env.ui.dialogs.isEmpty() && env.ui.unexpected.isEmpty());
    }

    // The window lists every customer and every product by delivery date, then code; a
    // customer shows its own; the date and status bar filters nothing; the list exports.
    void windowLists()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        QSqlDatabase db = env.server();
        for (const auto &[code, name] :
             {std::pair{"20001", "南方模具"}, std::pair{"20002", "华东机械厂"}, std::pair{"20003", "北方重工"}})
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc) VALUES (?, ?)"),
                                  {QString::fromUtf8(code), QString::fromUtf8(name)}));
        // D1 and D3 share the delivery date 2024-06-01, and D1 is inserted first but has the
        // higher code. This shows whether the code decides between equal dates.
        addProduct(db, QStringLiteral("D1"), QStringLiteral("00130003"), QStringLiteral("轴"),
                   QStringLiteral("华东机械厂"), QDate(2024, 6, 1));
        addProduct(db, QStringLiteral("D2"), QStringLiteral("00130002"), QStringLiteral("模架"),
                   QStringLiteral("南方模具"), QDate(2024, 4, 30));
        addProduct(db, QStringLiteral("D3"), QStringLiteral("00130001"), QStringLiteral("法兰"),
                   QStringLiteral("华东机械厂"), QDate(2024, 6, 1));
        // This customer name is not in dd_khmcb. The product must still appear in the full list,
        // though no customer row leads to it.
        addProduct(db, QStringLiteral("D4"), QStringLiteral("00130004"), QStringLiteral("样件"),
                   QStringLiteral("无名客户"), QDate(2024, 5, 2));
        TFormcpgl w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *customers = child<TListGrid>(&w, "dbgrid3");
        auto *list = child<TListGrid>(&w, "dbgrid1");
        // Reads one field of each row from top to bottom, so a comparison checks content and order
        // at once.
        auto column = [](TListGrid *g, const char *field) {
            QStringList out;
            for (int r = 0; r < g->rowCount(); ++r)
                out << g->value(r, QLatin1String(field)).toString();
            return out;
        };
        QCOMPARE(w.windowTitle(), QStringLiteral("产品管理"));
        // 365 days before 2024-03-15 is 2023-03-16 and not the 15th, because 29 February 2024 lies
        // between.
        QCOMPARE(child<QLineEdit>(&w, "Edit1")->text(), QStringLiteral("2023-03-16"));
        QCOMPARE(child<QLineEdit>(&w, "Edit2")->text(), QStringLiteral("2024-09-11"));
        QCOMPARE(child<QComboBox>(&w, "ComboBox1")->currentText(), QStringLiteral("所有"));
        QCOMPARE(customers->rowCount(), 3);
        // By date: D2 on 04-30, D4 on 05-02, then the two of 06-01 by code, 00130001 (D3) before
        // 00130003 (D1).
        QCOMPARE(column(list, "djh"),
                 (QStringList{QStringLiteral("D2"), QStringLiteral("D4"), QStringLiteral("D3"), QStringLiteral("D1")}));
        QCOMPARE(list->columnCaption(0), QStringLiteral("产品编号"));
        QCOMPARE(list->columnField(6), QStringLiteral("jhrq"));
        // The column is stored with a time of midnight, but the grid must show the bare date.
        QCOMPARE(list->model()->index(0, 6).data().toString(), QStringLiteral("2024-04-30"));

        const int east = column(customers, "khmc").indexOf(QStringLiteral("华东机械厂"));
        QVERIFY(east >= 0);
        customers->setCurrentRowIndex(east);
        // Item views take mouse events on their viewport, and visualRect gives the cell in the
        // viewport's coordinates, so the click lands in the middle of the row.
        QTest::mouseClick(customers->viewport(), Qt::LeftButton, {},
                          customers->visualRect(customers->model()->index(east, 0)).center());
        QCOMPARE(column(list, "djh"), (QStringList{QStringLiteral("D3"), QStringLiteral("D1")}));
        const int north = column(customers, "khmc").indexOf(QStringLiteral("北方重工"));
        QTest::mouseClick(customers->viewport(), Qt::LeftButton, {},
                          customers->visualRect(customers->model()->index(north, 0)).center());
        // A known customer without products gives an empty list, not the full one.
        QCOMPARE(list->rowCount(), 0);
        // The list is empty now, so this button and the export button must return quietly. No
        // dialog or file name has been queued for them.
        QTest::mouseClick(child<QPushButton>(&w, "BitBtn2"), Qt::LeftButton);   // nothing to change
        QTest::mouseClick(child<QPushButton>(&w, "BitBtn4"), Qt::LeftButton);   // nothing to export
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());

        // the filter bar shows its values and filters nothing
        child<QComboBox>(&w, "ComboBox1")->setCurrentText(QStringLiteral("完成"));
        child<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("2024-06-01"));
        QTest::mouseClick(child<QPushButton>(&w, "BitBtn9"), Qt::LeftButton);
        QCOMPARE(list->rowCount(), 4);
        QPushButton *picker = child<QPushButton>(&w, "BitBtn6");
        // Each date field has its own button, BitBtn6 for Edit1 and BitBtn7 for Edit2, visible
        // while the focus is in that field.
        QVERIFY(!picker->isVisible());
        child<QLineEdit>(&w, "Edit1")->setFocus();
        QVERIFY(picker->isVisible());
        child<QLineEdit>(&w, "Edit2")->setFocus();
        QVERIFY(!picker->isVisible());
        QVERIFY(child<QPushButton>(&w, "BitBtn7")->isVisible());
        picker = child<QPushButton>(&w, "BitBtn7");
        picker->setFocus();   // its own button took the focus: it stays
        QVERIFY(picker->isVisible());
        picker->click();   // and picks nothing
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());

        const QString file = env.path(QStringLiteral("products.xls"));
        // The same button as before, but with rows in the list it now asks for a file.
        env.ui.fileNames << file;
        QTest::mouseClick(child<QPushButton>(&w, "BitBtn4"), Qt::LeftButton);
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("数据导出完毕！")});
    }

    // "修改" opens the current product read afresh; the change keeps its document number, its
    // row, its cost lines and selection flag and the file stored earlier, writes who saved
    // it, closes the editor and lists all products.
    void changeKeepsDocumentNumberAndCosts()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        QSqlDatabase db = env.server();
        CurrentOperatorCode = QStringLiteral("wang");
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc) VALUES ('20001', '华东机械厂')")));
        // The stored path points to a file this test never creates. The change must carry the text
        // over without needing the file.
        addProduct(db, QStringLiteral("20240010000007"), QStringLiteral("00130007"), QStringLiteral("法兰"),
                   QStringLiteral("华东机械厂"), QDate(2024, 6, 1), QStringLiteral("/srv/old/20240301080000flange.dwg"));
        addProduct(db, QStringLiteral("20240010000008"), QStringLiteral("00130008"), QStringLiteral("模架"),
                   QStringLiteral("南方模具"), QDate(2024, 4, 30));
        const int iid = productRow(db, QStringLiteral("20240010000007")).value(QStringLiteral("iid")).toInt();
        // Created here if the schema has no such table yet. The test needs nothing but the
        // document number in it.
        QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS g_clcbb (djh VARCHAR(30))")));
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_clcbb (djh) VALUES ('20240010000007')")));

        TFormcpgl w;
        w.show();
        auto *customers = child<TListGrid>(&w, "dbgrid3");
        auto *list = child<TListGrid>(&w, "dbgrid1");
        // Narrows the list to this customer's one product first, so that the return to both
        // products after the save can be seen.
        QTest::mouseClick(customers->viewport(), Qt::LeftButton, {},
                          customers->visualRect(customers->model()->index(0, 0)).center());
        QCOMPARE(list->rowCount(), 1);
        QStringList shown;
        env.ui.dialogs << [&](QDialog *d) {
            // Edit6 is expected empty although the row has a path. An empty file row thus means no
            // new file, and saving must not clear the stored path.
            for (const char *f : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit9", "edjh", "Edit6"})
                shown << child<QLineEdit>(d, f)->text();
            shown << child<QComboBox>(d, "cbzt")->currentText() << child<QComboBox>(d, "cbywy")->currentText();
            // The code of an existing product is locked and cannot be generated again. Otherwise
            // the function leaves without saving, and the missing success message fails the test.
            if (!child<QLineEdit>(d, "Edit1")->isReadOnly() || child<QPushButton>(d, "BitBtn7")->isEnabled())
                return -1;
            child<QLineEdit>(d, "Edit2")->setText(QStringLiteral("法兰 DN50"));
            child<QLineEdit>(d, "Edit5")->setText(QStringLiteral("2024-06-15"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(child<QPushButton>(&w, "BitBtn2"), Qt::LeftButton);
        QCOMPARE(shown, (QStringList{QStringLiteral("00130007"), QStringLiteral("法兰"), QStringLiteral("华东机械厂"),
                                     QStringLiteral("PO-7"), QStringLiteral("2024-06-01"), QStringLiteral("2024-03-01"),
                                     QStringLiteral("20240010000007"), QString(), QStringLiteral("待报价"),
                                     QStringLiteral("李明")}));
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("修改成功！")});
        QVERIFY(env.ui.dialogs.isEmpty());

        QCOMPARE(products(db), 2);
        const QSqlRecord r = productRow(db, QStringLiteral("20240010000007"));
        // The same iid shows that the row was updated in place and not deleted and inserted again.
        QCOMPARE(r.value(QStringLiteral("iid")).toInt(), iid);
        QCOMPARE(r.value(QStringLiteral("cpmc")).toString(), QStringLiteral("法兰 DN50"));
        QCOMPARE(SqlDialect::dateFromDb(r.value(QStringLiteral("jhrq"))), QDate(2024, 6, 15));
        // The row was seeded with admin, so the save must write the operator who made the change.
        QCOMPARE(r.value(QStringLiteral("czy")).toString(), QStringLiteral("wang"));
        QCOMPARE(r.value(QStringLiteral("path")).toString(), QStringLiteral("/srv/old/20240301080000flange.dwg"));
        // The editor has no part in this flag here, so a save that rewrote the whole row could
        // drop it.
        QVERIFY(TestEnv::scalar(db, QStringLiteral("SELECT sfxz FROM g_cpxxb WHERE iid = ?"), {iid}).toBool());
        // Cost lines refer to the product by document number and would lose it if the number
        // changed.
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_clcbb WHERE djh = '20240010000007'")).toInt(),
                 1);
        QCOMPARE(list->rowCount(), 2);   // all products again, on the changed one
        QCOMPARE(list->currentValue(QStringLiteral("iid")).toInt(), iid);
    }

    // The date range starts a year back and half a year ahead; showing the window again keeps
    // what the operator typed.
    void startDates()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        TFormcpgl w;
        w.show();
        const QDate today = Now.date();
        QCOMPARE(child<QLineEdit>(&w, "Edit1")->text(), today.addDays(-365).toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(child<QLineEdit>(&w, "Edit2")->text(), today.addDays(180).toString(QStringLiteral("yyyy-MM-dd")));
        // Differs from the default of 2023-03-16, so a second show that filled the field again
        // would be noticed.
        child<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("2024-01-02"));
        w.hide();
        w.show();
        QCOMPARE(child<QLineEdit>(&w, "Edit1")->text(), QStringLiteral("2024-01-02"));
        QCOMPARE(child<QLineEdit>(&w, "Edit2")->text(), today.addDays(180).toString(QStringLiteral("yyyy-MM-dd")));
    }

    // A product deleted by another desk after the list was read is said to be gone.
    void changeOfAVanishedProduct()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        addProduct(db, QStringLiteral("D1"), QStringLiteral("00130001"), QStringLiteral("法兰"),
                   QStringLiteral("华东机械厂"), QDate(2024, 6, 1));
        TFormcpgl w;
        w.show();
        env.ui.clear();   // the empty customer list
        // Deletes behind the window's back. Its list still shows the row, and the click below
        // works on that outdated entry.
        QVERIFY(TestEnv::exec(db, QStringLiteral("DELETE FROM g_cpxxb")));
        QTest::mouseClick(child<QPushButton>(&w, "BitBtn2"), Qt::LeftButton);
        QCOMPARE(env.ui.texts().size(), 1);
        // Just the part of the message that says the product does not exist is fixed here.
        QVERIFY(env.ui.lastText().contains(QStringLiteral("不存在")));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void menuItemOpensTheWindow()
    {
        TestEnv env;
        TFormmain m;
        m.show();
        // Stopped so that it cannot fire while the test lets events run.
        m.loginTimer()->stop();
        m.menuItem(QStringLiteral("N21"))->trigger();
        TFormcpgl *w = TFormmain::instance<TFormcpgl>();
        // instance() gives null if no such window is open, so the pointer is checked before it is
        // used.
        QVERIFY(w && w->isVisible());
        // The main window's title takes in the title of the opened child in brackets.
        QCOMPARE(m.windowTitle(), QStringLiteral("产品报价管理系统 - [产品管理]"));
        QTest::mouseClick(child<QPushButton>(w, "BitBtn5"), Qt::LeftButton);
        // The window must no longer be found as soon as the click returns.
        QVERIFY(!TFormmain::instance<TFormcpgl>());
        // The surrounding subwindow may go away a little later through the event loop, so this
        // check is repeated until it holds or times out.
        QTRY_VERIFY(m.mdiArea()->subWindowList().isEmpty());
        QVERIFY(env.ui.shown.isEmpty());
    }
};

// Supplies main() with a QApplication for the widgets. The moc file below belongs to the Q_OBJECT
// class defined in this source file.
QTEST_MAIN(TestDbProducts)
#include "test_db_products.moc"
