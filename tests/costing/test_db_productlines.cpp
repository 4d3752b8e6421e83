/*
 * Drives the purchased-part and auxiliary-material line windows through their widgets against a
 * test database, then compares the widgets' text, the messages and the stored rows of g_wgjmxb and
 * g_plmxb. Each test builds its own TestEnv and seeds rows before the window lists them. Answers
 * for dialogs, questions and file choosers are queued in env.ui ahead of the click that needs
 * them, and a queued function operates the open dialog and returns its result code. Messages pile
 * up in env.ui, so a test with several stages clears them in between and compares just the new
 * ones.
 */
#include "app/helpers/tlistgrid.h"
#include "core/data/recordstore.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "costing/tformplgl.h"
#include "costing/tproductlineeditor.h"
#include "costing/tformwgjcx.h"
#include "testenv.h"
#include "workbookcheck.h"
#include "workbookfixture.h"
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

namespace {
void fixture(QSqlDatabase db)
{
    // Later expectations rest on these values. Price 1.5 gives 4.5 for three pieces, and the unit,
    // the supplier and lm must reach the saved line although the tests never type them there. A
    // failing QVERIFY in here marks the test failed but returns from this helper alone.
    QVERIFY(TestEnv::exec(
        db,
        QStringLiteral(
            "INSERT INTO g_wgjb (wlbh, wlmc, pyzjh, xh, gg, dw, dj, gysmc, drq) VALUES ('B-100', '螺母', 'lm', 'M12', "
            "'GB/T 6170', '个', 1.5, '宁波紧固件厂', ?)"),
        {SqlDialect::toDb(db, QDate(2024, 1, 2))}));
    // a line of another product: neither listed nor counted
    QVERIFY(TestEnv::exec(
        db, QStringLiteral(
                "INSERT INTO g_wgjmxb (wlbh, wlmc, sl, dj, je, cpbh) VALUES ('Z-9', '轴承', 2, 49.5, 99, 'P-002')")));
}

void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
QLineEdit *e(QWidget *w, const char *name) { return child<QLineEdit>(w, name); }
// typed over whatever the field holds
void type(QWidget *w, const char *name, const QString &text)
{
    // Typed keys go in at the cursor, so without the selection a 3 typed into a field holding 1
    // would leave both digits. Key presses also emit textEdited, which setText does not.
    e(w, name)->selectAll();
    QTest::keyClicks(e(w, name), text);
}
QString total(QWidget *w) { return child<QLabel>(w, "sb1Total1")->text(); }

QSqlRecord line(QSqlDatabase db, const QString &table, int iid)
{
    // A table name cannot be a bound value, so it is pasted into the text while iid is bound.
    return TestEnv::record(db, QStringLiteral("SELECT * FROM %1 WHERE iid = ?").arg(table), {iid});
}
}

class TestDbProductLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Runs before each test function and each data row, so session state set by one does not reach
    // the next.
    void init() { Session::reset(); }

    void purchasedLinesEnteredEditedDeleted()
    {
        TestEnv env;
        fixture(env.server());
        // Set before the window exists, because the new line's date field is expected to show this
        // day.
        env.ui.fixedNow = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        TFormwgjcx w;
        w.setProduct(QStringLiteral("苏州精密机械"), QStringLiteral("P-001"), QStringLiteral("减速箱"),
                     QStringLiteral("BJ2024001"));
        w.show();
        auto *grid = child<TListGrid>(&w, "dbgrid2");
        // The table already holds the Z-9 line of P-002, so zero rows here also proves that the
        // window filters by product.
        QCOMPARE(grid->rowCount(), 0);
        QCOMPARE(total(&w), QStringLiteral("0"));

        QStringList amounts;
        // The function runs while the click on BitBtn1 below is still being handled. It collects
        // what it reads in amounts, because QCOMPARE returns without a value and cannot stand in a
        // lambda that returns int.
        env.ui.dialogs << [&](QDialog *d) {
            amounts << e(d, "Edit10")->text() << e(d, "edjh")->text();
            // required, in order
            click(d, "BitBtn3");
            // Each further field filled moves the refusal on by one: first the code, then the
            // name, then the quantity is reported missing.
            e(d, "Edit1")->setText(QStringLiteral("X"));
            click(d, "BitBtn3");
            e(d, "Edit2")->setText(QStringLiteral("Y"));
            click(d, "BitBtn3");
            // the part from the lookup: quantity 1, amount its price, then three of them
            env.ui.dialogs << [](QDialog *lookup) {
                child<TListGrid>(lookup, "dbgrid1")->setCurrentRowIndex(0);
                click(lookup, "BitBtn1");
                return lookup->result();
            };
            // Opens the lookup. Its function had to be queued from inside this one, just before
            // the click, so that it is next in turn.
            click(d, "BitBtn5");
            amounts << e(d, "Edit5")->text() << e(d, "Edit8")->text() << e(d, "Edit4")->text();
            type(d, "Edit5", QStringLiteral("3"));
            // Retyping the quantity recalculates the amount: 3 × 1.5 = 4.5.
            amounts << e(d, "Edit8")->text();
            click(d, "BitBtn3");
            amounts << e(d, "Edit1")->text();   // emptied for the next line
            // the same code again: 0.1 × 3 shows as 0.3; an amount typed over it is kept
            e(d, "Edit1")->setText(QStringLiteral("B-100"));
            e(d, "Edit2")->setText(QStringLiteral("螺母"));
            type(d, "Edit5", QStringLiteral("0.1"));
            type(d, "Edit7", QStringLiteral("3"));
            // In binary floating point 0.1 × 3 is 0.30000000000000004, so this reads 0.3 only if
            // the product is rounded before it is shown.
            amounts << e(d, "Edit8")->text();
            // Typed last and different from the calculated 0.3, so the stored 0.35 shows that
            // saving does not calculate the amount again.
            type(d, "Edit8", QStringLiteral("0.35"));
            click(d, "BitBtn3");
            // Both lines are already stored at this point. Rejecting the dialog must not take them
            // back, and the grid must still list two rows.
            return int(QDialog::Rejected);
        };
        click(&w, "BitBtn1");
        QCOMPARE(amounts, (QStringList{"2024-03-05", "BJ2024001", "1", "1.5", "M12", "4.5", "", "0.3"}));
        QCOMPARE(env.ui.texts(),
                 (QStringList{"编号不能为空！", "物料名称不能为空！", "数量不能为空！", "保存成功！", "保存成功！"}));
        QCOMPARE(grid->rowCount(), 2);
        // 4.5 for the first line plus the typed 0.35.
        QCOMPARE(total(&w), QStringLiteral("4.85"));
        // Both lines carry the code B-100, so from here on they are told apart by iid.
        const int first = grid->value(0, QStringLiteral("iid")).toInt();
        const int second = grid->value(1, QStringLiteral("iid")).toInt();
        QSqlRecord r = line(env.server(), QStringLiteral("g_wgjmxb"), first);
        QCOMPARE(r.value("cpbh").toString(), QStringLiteral("P-001"));
        QCOMPARE(r.value("cpmc").toString(), QStringLiteral("减速箱"));
        QCOMPARE(r.value("djh").toString(), QStringLiteral("BJ2024001"));
        QCOMPARE(r.value("pyzjh").toString(), QStringLiteral("lm"));
        QCOMPARE(r.value("gysmc").toString(), QStringLiteral("宁波紧固件厂"));
        QCOMPARE(r.value("dw").toString(), QStringLiteral("个"));
        QCOMPARE(r.value("je").toDouble(), 4.5);
        QCOMPARE(line(env.server(), QStringLiteral("g_wgjmxb"), second).value("je").toDouble(), 0.35);

        // two lines of one code are edited apart
        env.ui.clear();
        grid->setCurrentRowIndex(1);
        env.ui.dialogs << [](QDialog *d) {
            // The code must be locked while editing and the second line must be the one loaded. If
            // not, the function returns without saving, and the missing success message fails the
            // comparison below.
            if (!e(d, "Edit1")->isReadOnly() || e(d, "Edit8")->text() != QStringLiteral("0.35"))
                return int(QDialog::Accepted);
            // Changing the quantity replaces the hand-typed amount: 2 × the line's own price of 3
            // gives 6, not 2 × 1.5 from the parts table.
            type(d, "Edit5", QStringLiteral("2"));
            click(d, "BitBtn3");
            return d->result();
        };
        click(&w, "BitBtn2");
        QCOMPARE(env.ui.texts(), QStringList{"修改成功！"});
        QCOMPARE(line(env.server(), QStringLiteral("g_wgjmxb"), first).value("sl").toDouble(), 3.0);
        QCOMPARE(line(env.server(), QStringLiteral("g_wgjmxb"), second).value("je").toDouble(), 6.0);
        // After the save the grid must still stand on the edited line, not jump back to the first.
        QCOMPARE(grid->currentValue(QStringLiteral("iid")).toInt(), second);
        // 4.5 of the untouched line plus the new 6.
        QCOMPARE(total(&w), QStringLiteral("10.5"));

        // deleted after the question
        env.ui.clear();
        grid->setCurrentRowIndex(0);
        env.ui.answers << QMessageBox::Yes;
        click(&w, "BitBtn3");
        QCOMPARE(env.ui.shown.value(0).title, QStringLiteral("询问"));
        QCOMPARE(grid->rowCount(), 1);
        // Row 0 was the 4.5 line, so the 6 of the edited one remains.
        QCOMPARE(total(&w), QStringLiteral("6"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // A line editor left open while another desk changes the line: its save is refused with
    // our message, the editor shows the line as stored now and stays open; saved again it
    // writes. Neither desk's change is lost without a word.
    void editorAfterAnotherDesksChange_data()
    {
        QTest::addColumn<bool>("purchased");   // else the auxiliary materials
        QTest::newRow("外购件") << true;
        QTest::newRow("辅料") << false;
    }
    void editorAfterAnotherDesksChange()
    {
        QFETCH(bool, purchased);
        TestEnv env;
        QSqlDatabase db = env.server();
        const QString table = purchased ? QStringLiteral("g_wgjmxb") : QStringLiteral("g_plmxb");
        // One statement serves both tables. For g_plmxb the cpbh column and its value drop out
        // together, so column and value counts stay equal. The row starts consistent, with 4 × 1.5
        // = 6.
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO %1 (djh, %2 wlbh, wlmc, sl, dj, je, bzsm) VALUES "
                                                 "('BJ2024001', %3 'B-100', '螺母', 4, 1.5, 6, '现货')")
                                      .arg(table, purchased ? "cpbh," : "", purchased ? "'P-001'," : "")));
        // Needs no condition, since this test does not call fixture() and the table holds just the
        // row inserted above.
        const int iid = TestEnv::scalar(db, QStringLiteral("SELECT iid FROM %1").arg(table)).toInt();
        std::unique_ptr<TProductLinesWindow> w;
        if (purchased)
            w = std::make_unique<TFormwgjcx>();
        else
            w = std::make_unique<TFormplgl>();
        w->setProduct(QStringLiteral("苏州精密机械"), QStringLiteral("P-001"), QStringLiteral("减速箱"),
                      QStringLiteral("BJ2024001"));
        w->show();
        // Both windows share setProduct and the button names used here, but their grids are named
        // differently.
        auto *grid = child<TListGrid>(w.get(), purchased ? "dbgrid2" : "DBGrid1");
        QCOMPARE(grid->rowCount(), 1);
        grid->setCurrentRowIndex(0);

        const QString deskB = QStringLiteral("desk_b");
        {
            // The clone is a second connection with its own name, so the update really comes from
            // outside the window's connection. It has to be opened separately. The enclosing block
            // ends the handle's life before removeDatabase, which would otherwise warn that the
            // connection is still in use.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(db, deskB);
            QVERIFY(other.open());
            QStringList shown;
            env.ui.dialogs << [&](QDialog *d) {
                // Typed before desk B writes, so the save that follows is based on the old row
                // with quantity 4.
                type(d, "Edit5", QStringLiteral("3"));
                // desk B writes quantity 7 and its amount meanwhile
                if (!TestEnv::exec(other, QStringLiteral("UPDATE %1 SET sl = 7, je = 10.5 WHERE iid = ?").arg(table), {iid}))
                    return int(QDialog::Rejected);
                // This save must be refused. The result stays 0 because the dialog has not
                // finished, and the fields change from the typed 3 to the stored 7 and 10.5.
                click(d, "BitBtn3");
                shown << QString::number(d->result()) << e(d, "Edit5")->text() << e(d, "Edit8")->text();
                // The reload made the editor current with desk B's row, so the same entry now
                // saves: 3 × 1.5 = 4.5.
                type(d, "Edit5", QStringLiteral("3"));
                click(d, "BitBtn3");
                return d->result();
            };
            click(w.get(), "BitBtn2");
            other.close();
            QVERIFY(env.ui.unexpected.isEmpty());
            QCOMPARE(shown, (QStringList{"0", "7", "10.5"}));
            QCOMPARE(env.ui.texts().size(), 2);
            QVERIFY2(env.ui.texts().value(0).contains(RecordStore::RowChanged), qPrintable(env.ui.texts().value(0)));
            QCOMPARE(env.ui.texts().value(1), QStringLiteral("修改成功！"));
        }
        QSqlDatabase::removeDatabase(deskB);
        const QSqlRecord r = line(db, table, iid);
        QCOMPARE(r.value("sl").toDouble(), 3.0);
        QCOMPARE(r.value("je").toDouble(), 4.5);
        // A column that neither desk touched keeps its value through the refused and the repeated
        // save.
        QCOMPARE(r.value("bzsm").toString(), QStringLiteral("现货"));
        QCOMPARE(grid->value(0, QStringLiteral("sl")).toDouble(), 3.0);
    }

    void importFromWorkbook()
    {
        TestEnv env;
        fixture(env.server());
        env.ui.fixedNow = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        const QString path = env.path(QStringLiteral("外购件.xls"));
        const QJsonArray heading{"物料编号", "物料名称", "规格",   "数量", "单位",    "单价",
                                 "",         "备注",     "供货商", "",     "产品编号"};
        // Each row is one case. W-1 has blanks around its name and an amount that needs rounding,
        // W-2 has no product number and is left out, W-3 has a price that is no number, and W-4
        // belongs to another product than the window's.
        QVERIFY(WriteWorkbook(
            path, QJsonArray{
                      heading,
                      QJsonArray{"W-1", " 六角螺栓 ", "M8×30", 3, "个", 0.3335, "", "镀锌", "宁波紧固件厂", "", "P-001"},
                      QJsonArray{"W-2", "平垫圈", "", 10, "个", 0.05, "", "", "", "", ""},
                      QJsonArray{"W-3", "密封圈", "", 4, "只", "abc", "", "", "", "", "P-001"},
                      QJsonArray{"W-4", "轴承", "6204", 2, "套", 15800.25, "", "", "", "", "P-002"},
                  }));
        TFormwgjcx w;
        w.setProduct(QStringLiteral("苏州精密机械"), QStringLiteral("P-001"), QStringLiteral("减速箱"), QString());
        w.show();
        // The same file is imported twice. The first pass must add three lines and the second must
        // update those three, so a repeated import makes no duplicates.
        for (int pass = 0; pass < 2; ++pass) {
            env.ui.fileNames << path;
            env.ui.dialogs << [](QDialog *d) {
                click(d, "BitBtn1");
                return d->result();
            };
            click(&w, "BitBtn6");
        }
        // the second pass replaces the lines the first wrote
        QCOMPARE(env.ui.texts(), (QStringList{"导入完成：新增3行，更新0行，1行未导入。\n已写入的3行已保存在数据库中。\n"
                                              "有1个数值单元格不是数字，已按0导入。",
                                              "导入完成：新增0行，更新3行，1行未导入。\n已写入的3行已保存在数据库中。\n"
                                              "有1个数值单元格不是数字，已按0导入。"}));
        const auto count = [&](const char *cpbh) {
            return TestEnv::scalar(env.server(), QStringLiteral("SELECT COUNT(*) FROM g_wgjmxb WHERE cpbh = ?"),
                                   {QString::fromUtf8(cpbh)})
                .toInt();
        };
        QCOMPARE(count("P-001"), 2);   // once each, however often imported
        QCOMPARE(count("P-002"), 2);   // the fixture's line and the imported one
        const QSqlRecord bolt =
            TestEnv::record(env.server(), QStringLiteral("SELECT * FROM g_wgjmxb WHERE wlbh = 'W-1'"));
        QCOMPARE(bolt.value("wlmc").toString(), QStringLiteral("六角螺栓"));
        // 3 × 0.3335 = 1.0005, which rounds to three decimals as 1.001.
        QCOMPARE(bolt.value("je").toDouble(), 1.001);
        QCOMPARE(bolt.value("bzsm").toString(), QStringLiteral("镀锌"));
        // The window was given no document number, so the imported line has none either.
        QCOMPARE(bolt.value("djh").toString(), QString());
        const QSqlRecord seal =
            TestEnv::record(env.server(), QStringLiteral("SELECT * FROM g_wgjmxb WHERE wlbh = 'W-3'"));
        // The cell held abc. The price becomes 0, so the amount is 4 × 0 = 0, yet the line is
        // still written.
        QCOMPARE(seal.value("dj").toDouble(), 0.0);
        QCOMPARE(seal.value("je").toDouble(), 0.0);
        auto *grid = child<TListGrid>(&w, "dbgrid2");
        QCOMPARE(grid->rowCount(), 2);
        // 1.001 for W-1 plus 0 for W-3. W-4 went to P-002 and does not count here.
        QCOMPARE(total(&w), QStringLiteral("1.001"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void auxiliaryLines()
    {
        TestEnv env;
        fixture(env.server());
        env.ui.fixedNow = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        // no document number: every product would share one list
        TFormplgl::openFor(nullptr, QStringLiteral("苏州精密机械"), QStringLiteral("P-001"), QStringLiteral("减速箱"),
                           QString());
        QCOMPARE(env.ui.texts(), QStringList{TFormplgl::NoDocument});
        QVERIFY(env.ui.unexpected.isEmpty());
        env.ui.clear();

        TFormplgl w;
        w.setProduct(QStringLiteral("苏州精密机械"), QStringLiteral("P-001"), QStringLiteral("减速箱"),
                     QStringLiteral("BJ2024001"));
        w.show();
        QCOMPARE(total(&w), QStringLiteral("0"));
        QStringList seen;
        env.ui.dialogs << [&](QDialog *d) {
            click(d, "BitBtn3");
            // Set before the lookup and unlike the part's own unit, so that an overwritten field
            // would show.
            e(d, "Edit6")->setText(QStringLiteral("kg"));
            e(d, "Edit1")->setText(QStringLiteral("无此物料"));
            click(d, "BitBtn1");   // found nothing: the code is emptied
            seen << e(d, "Edit1")->text();
            // Just the beginning of B-100. It is enough because a single part matches.
            e(d, "Edit1")->setText(QStringLiteral("B-1"));
            click(d, "BitBtn1");   // one part: code, name, model, size; unit and price stay
            seen << e(d, "Edit1")->text() << e(d, "Edit2")->text() << e(d, "Edit3")->text() << e(d, "Edit4")->text()
                 << e(d, "Edit6")->text() << e(d, "Edit7")->text();
            type(d, "Edit5", QStringLiteral("2"));
            type(d, "Edit7", QStringLiteral("3.5"));
            // 2 × 3.5 = 7, from the typed price and not the 1.5 of the parts table.
            seen << e(d, "Edit8")->text();
            click(d, "BitBtn3");
            return int(QDialog::Rejected);
        };
        click(&w, "BitBtn1");
        QCOMPARE(seen, (QStringList{"", "B-100", "螺母", "M12", "GB/T 6170", "kg", "", "7"}));
        QCOMPARE(env.ui.texts(), (QStringList{"辅料编号不能为空！", TProductLineEditor::NoMatch, "保存成功！"}));
        QCOMPARE(total(&w), QStringLiteral("7"));
        // Reads without a condition, which works because the dialog above saved exactly one line.
        const QSqlRecord r = TestEnv::record(env.server(), QStringLiteral("SELECT * FROM g_plmxb"));
        QCOMPARE(r.value("djh").toString(), QStringLiteral("BJ2024001"));
        QCOMPARE(r.value("pyzjh").toString(), QStringLiteral("lm"));

        // another document number of the same product has its own lines
        TFormplgl other;
        other.setProduct(QStringLiteral("苏州精密机械"), QStringLiteral("P-001"), QStringLiteral("减速箱"),
                         QStringLiteral("BJ2024002"));
        other.show();
        QCOMPARE(child<TListGrid>(&other, "DBGrid1")->rowCount(), 0);

        // exported and read back
        env.ui.clear();
        const QString xlsx = env.path(QStringLiteral("辅料.xlsx"));
        env.ui.fileNames << xlsx;
        click(&w, "BitBtn4");
        const QJsonArray cells = readXlsxCells(xlsx);
        QCOMPARE(cells.size(), 2);
        // Each cell is read as address, kind and value. Numbers must arrive as numbers and not as
        // text. I2 is missing between H2 and J2, so an empty column writes no cell and does not
        // shift the next one.
        QCOMPARE(QJsonDocument(cells[1].toArray()).toJson(QJsonDocument::Compact),
                 QStringLiteral(R"([["A2","s","B-100"],["B2","s","螺母"],["C2","s","M12"],["D2","s","GB/T 6170"],)"
                                R"(["E2","n",2],["F2","s","kg"],["G2","n",3.5],["H2","n",7],["J2","s","2024-03-05"]])")
                     .toUtf8());
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included because a
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestDbProductLines)
#include "test_db_productlines.moc"
