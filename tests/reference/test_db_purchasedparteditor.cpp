/*
 * Drives the purchased-part editor TFormxzwgj through its own widgets and checks what lands in the
 * tables g_wgjb (parts) and g_gysb (suppliers). Each test sets up a TestEnv, loads the rows of
 * fixture(), and opens the editor either through NewEditor or from the lookup TFormdcwgxx. It then
 * types, clicks and compares the fields, the messages recorded in env.ui and the stored rows.
 * Answers and dialog handlers have to be queued in env.ui before the click that needs them,
 * because the question or dialog runs inside that click.
 */
#include "app/helpers/tcategorytree.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "reference/tformdcwgxx.h"
#include "reference/tformxzwgj.h"
#include "testenv.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

namespace {
// Categories 1 外购件 › 4 标准件 › 6 螺栓; a nut under 4 whose stored mnemonic was typed by
// hand; two suppliers named 宁波… and one in 上海.
void fixture(QSqlDatabase db)
{
    // Each row is ID, PID and caption, and PID 0 marks a top-level category. A failing QVERIFY
    // returns from fixture() only, so the calling test would carry on with partial data.
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("外购件")}, QVariantList{4, 1, QStringLiteral("标准件")},
                            QVariantList{6, 4, QStringLiteral("螺栓")}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybwgj (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
    // jiid 4 is the part's own category and fid 1 the parent of 4; the remaining fid columns are
    // 0. The mnemonic lm2 is not the plain initials lm of 螺母, so a save that derived it anew would
    // show.
    QVERIFY(TestEnv::exec(
        db,
        QStringLiteral(
            "INSERT INTO g_wgjb (wlbh, wlmc, pyzjh, xh, gg, dw, dj, gysmc, lxr, drq, wgjlb, jiid, fid, fid2, fid3, "
            "fid4, "
            "fid5, fid6, fid7, fid8) VALUES ('B-100', '螺母', 'lm2', 'M12', 'GB/T 6170', '个', 0.35, '宁波紧固件厂', "
            "'王工', ?, '标准件', 4, 1, 0, 0, 0, 0, 0, 0, 0)"),
        {SqlDialect::toDb(db, QDate(2024, 1, 2))}));
    // The searches in supplierButton() rely on these values: 宁波 matches two names, 021 matches
    // only the telephone of the third row, and 天津 matches nothing. The third supplier has no
    // contact person, which existingCodeAsksBeforeUpdating() uses to see that nobody filled it in.
    for (const auto &row :
         {QVariantList{QStringLiteral("宁波紧固件厂"), QStringLiteral("王工"), QStringLiteral("0574-88812345"),
                       QStringLiteral("0574-88812346")},
          QVariantList{QStringLiteral("宁波密封件公司"), QStringLiteral("陈"), QStringLiteral("13812345678"), QString()},
          QVariantList{QStringLiteral("上海标准件公司"), QString(), QStringLiteral("021-5550000"), QString()}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_gysb (gysmc, lxr, lxdh, czhm) VALUES (?, ?, ?, ?)"), row));
}

// Reads the row afresh on each call, so a comparison after a save sees the stored values and not
// those of the form.
QSqlRecord part(QSqlDatabase db, const QString &wlbh)
{
    return TestEnv::record(db, QStringLiteral("SELECT * FROM g_wgjb WHERE wlbh = ?"), {wlbh});
}

// A NULL contact and an empty one both come back as an empty string.
QString supplierContact(QSqlDatabase db, const QString &name)
{
    return TestEnv::scalar(db, QStringLiteral("SELECT lxr FROM g_gysb WHERE gysmc = ?"), {name}).toString();
}

// The editor as the lookup's "新增" prepares it, under 螺栓.
struct NewEditor {
    TFormxzwgj form;
    NewEditor()
    {
        // Caption and ID of the category, then caption and ID of its parent, all as text. They
        // have to agree with fixture(), where 6 lies under 4.
        form.setCategory({QStringLiteral("螺栓"), QStringLiteral("6"), QStringLiteral("标准件"), QStringLiteral("4")});
        form.prepareNew();
        form.show();
    }
    QLineEdit *e(const char *name) { return child<QLineEdit>(&form, name); }
    // The key goes to the widget passed in, whether or not it has the focus, so a test of the
    // focus order must check hasFocus() itself.
    void enter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }
    void save() { QTest::mouseClick(child<QPushButton>(&form, "BitBtn2"), Qt::LeftButton); }
};
}

// QtTest runs the private slots as tests, apart from initTestCase(), init() and the _data
// function, which it calls around them.
class TestDbPurchasedPartEditor : public QObject
{
    Q_OBJECT
private slots:
    // When initTestCase() fails or skips, QtTest runs none of the tests, so one engine check
    // covers the whole class.
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Runs before each test and also before each data row of requiredFields().
    void init() { Session::reset(); }

    void newPartsByTheEnterChain()
    {
        TestEnv env;
        fixture(env.server());
        // The clock must be fixed before NewEditor is built, since its constructor calls
        // prepareNew() and the editor then shows this day in Edit11.
        env.ui.fixedNow = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        // The operator's ID becomes part of the generated number: W, then 007, then the
        // seven-digit counter 0000001.
        CurrentUserId = QStringLiteral("007");
        NewEditor ed;
        // hasFocus() is true only in the active window, so the focus checks below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&ed.form));
        QCOMPARE(ed.form.windowTitle(), QStringLiteral("编辑外购件及标准件和辅料"));
        QCOMPARE(ed.e("Edit11")->text(), QStringLiteral("2024-03-05"));
        QVERIFY(!ed.e("Edit1")->isReadOnly());
        // isVisibleTo() asks whether the widget would show along with the form. Edit4 is hidden
        // here and therefore has no place in the Enter chain below.
        QVERIFY(!ed.e("Edit4")->isVisibleTo(&ed.form));
        QVERIFY(child<QLabel>(&ed.form, "lblNodeCaption")->isVisibleTo(&ed.form));

        // the first generated number of this operator, into the code and the number field
        QTest::mouseClick(child<QToolButton>(&ed.form, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(ed.e("Edit1")->text(), QStringLiteral("W0070000001"));
        QCOMPARE(ed.e("ezdbh")->text(), QStringLiteral("W0070000001"));

        // Enter walks the visible fields in the form's order and ends on "保存"
        const QStringList typed{"",       "六角螺栓",    "", "M12×60",    "个", "1.25", " 宁波紧固件厂 ",
                                "李经理", "13812345678", "", "2024-03-01"};
        // Runs parallel to typed, index by index. An empty entry there leaves the field as it is:
        // Edit1 keeps the generated number and Edit12 the mnemonic derived from the name.
        const char *chain[] = {"Edit1", "Edit2", "Edit12", "Edit3",  "Edit5", "Edit6",
                               "Edit7", "Edit8", "Edit9",  "Edit10", "Edit11"};
        ed.e("Edit1")->setFocus();
        // The bound 11 is the length of both typed and chain; a field added to the form's order
        // needs an entry in each and a new bound.
        for (int i = 0; i < 11; ++i) {
            QLineEdit *field = ed.e(chain[i]);
            // Checked before typing, so from the second round on it proves that the previous Enter
            // moved to the right field. The message names the field where the chain broke.
            QVERIFY2(field->hasFocus(), chain[i]);
            if (!typed[i].isEmpty())
                field->setText(typed[i]);
            // Index 1 is Edit2. The mnemonic is there as soon as the text is set, before Enter:
            // 六角螺栓 gives the pinyin initials l, j, l, s.
            if (i == 1)   // the mnemonic follows the name
                QCOMPARE(ed.e("Edit12")->text(), QStringLiteral("ljls"));
            ed.enter(field);
        }
        auto *save = child<QPushButton>(&ed.form, "BitBtn2");
        QVERIFY(save->hasFocus());
        QVERIFY(env.ui.shown.isEmpty());   // no Enter so far has saved anything
        ed.enter(save);
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});

        const QSqlRecord r = part(env.server(), QStringLiteral("W0070000001"));
        QCOMPARE(r.value("wlmc").toString(), QStringLiteral("六角螺栓"));
        QCOMPARE(r.value("pyzjh").toString(), QStringLiteral("ljls"));
        QCOMPARE(r.value("dj").toDouble(), 1.25);
        // The name was typed with a blank on each side and is stored without them. That lets it
        // match the supplier row already present instead of adding a second one.
        QCOMPARE(r.value("gysmc").toString(), QStringLiteral("宁波紧固件厂"));
        // The generated number is stored twice, as the code in wlbh and from the number field in
        // zdbh.
        QCOMPARE(r.value("zdbh").toString(), QStringLiteral("W0070000001"));
        QCOMPARE(r.value("wgjlb").toString(), QStringLiteral("螺栓"));
        // The category is stored with its ancestors: 6 is the part's own, and 1 in fid2 is the
        // grandparent along 6, 4, 1. The editor was handed only 6 and 4.
        QCOMPARE(r.value("jiid").toInt(), 6);
        QCOMPARE(r.value("fid2").toInt(), 1);
        // dateFromDb() undoes the engine's way of storing dates, so the comparison is between two
        // QDate values.
        QCOMPARE(SqlDialect::dateFromDb(r.value("drq")), QDate(2024, 3, 1));
        // the supplier took the part's contact data, still one row for its name
        QCOMPARE(supplierContact(env.server(), QStringLiteral("宁波紧固件厂")), QStringLiteral("李经理"));
        // The fixture's three rows are still three, so the new contact was written into the
        // existing row.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_gysb")).toInt(), 3);

        // open for the next part: fields emptied, the date and the category kept
        for (const char *n :
             {"Edit1", "Edit2", "Edit12", "Edit3", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "ezdbh"})
            QVERIFY2(ed.e(n)->text().isEmpty(), n);
        // The date typed for the last part stays; it does not go back to the fixed clock's
        // 2024-03-05.
        QCOMPARE(ed.e("Edit11")->text(), QStringLiteral("2024-03-01"));
        QCOMPARE(child<QLabel>(&ed.form, "lblNodeIndex")->text(), QStringLiteral("6"));
        QVERIFY(ed.e("Edit1")->hasFocus());

        // a part without a supplier stores no supplier row; an empty price is 0
        env.ui.clear();
        // The blanks around the code are dropped as well, since the row is looked up as DP-3. The
        // date is not set again: the save passes the date check because Edit11 kept its value.
        ed.e("Edit1")->setText(QStringLiteral("  DP-3 "));
        ed.e("Edit2")->setText(QStringLiteral("垫片"));
        ed.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QCOMPARE(part(env.server(), QStringLiteral("DP-3")).value("dj").toDouble(), 0.0);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_gysb")).toInt(), 3);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // The rows also fix the order of the checks. With all three fields empty the code is reported,
    // with name and date empty the name, and the date only once the other two are filled.
    void requiredFields_data()
    {
        // The columns are QString because QtTest stores a plain char literal as one, and QFETCH
        // must ask for the same type.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::newRow("code") << ""
                              << ""
                              << ""
                              << "物料编号不能为空！";
        // A code made of blanks counts as empty, although name and date are filled in.
        QTest::newRow("blank code") << "   "
                                    << "螺钉"
                                    << "2024-03-05"
                                    << "物料编号不能为空！";
        QTest::newRow("name") << "W1"
                              << ""
                              << ""
                              << "物料名称不能为空！";
        QTest::newRow("date") << "W1"
                              << "螺钉"
                              << ""
                              << "日期不能为空！";
        // A text that cannot be read as a date gets a message of its own, different from the one
        // for an empty date.
        QTest::newRow("no date") << "W1"
                                 << "螺钉"
                                 << "3月5日"
                                 << "不是有效的日期";
    }
    // Runs once for each row of requiredFields_data(), with a new environment and editor each
    // time.
    void requiredFields()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, date);
        QFETCH(QString, message);
        TestEnv env;
        fixture(env.server());
        NewEditor ed;
        ed.e("Edit1")->setText(code);
        ed.e("Edit2")->setText(name);
        // Set even when empty: prepareNew() has already filled in a date, and the empty-date row
        // would otherwise never meet its check.
        ed.e("Edit11")->setText(date);
        ed.save();
        // One message only: the save stops at the first field that fails, even when others are
        // empty too.
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY2(env.ui.lastText().contains(message), qPrintable(env.ui.lastText()));
        // The one row is B-100 from fixture(), so the refused save stored nothing.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_wgjb")).toInt(), 1);
        QVERIFY(ed.form.isVisible());
    }

    // Saves over the code B-100 twice with the same input, first answering No and then Yes, and
    // compares the stored row after each.
    void existingCodeAsksBeforeUpdating()
    {
        TestEnv env;
        fixture(env.server());
        NewEditor ed;
        ed.e("Edit1")->setText(QStringLiteral("B-100"));
        ed.e("Edit2")->setText(QStringLiteral("六角螺母"));
        ed.e("Edit6")->setText(QStringLiteral("0.4"));
        ed.e("Edit7")->setText(QStringLiteral("上海标准件公司"));
        ed.e("Edit8")->setText(QStringLiteral("赵"));
        // Queued ahead of the save, which asks its question before the click returns.
        env.ui.answers << QMessageBox::No;
        ed.save();
        QCOMPARE(env.ui.shown.first().text, QStringLiteral("存在相同的外购件编号，您确定要更新此条记录吗？"));
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("询问"));
        // Still the fixture's price and not the 0.4 typed above.
        QCOMPARE(part(env.server(), QStringLiteral("B-100")).value("dj").toDouble(), 0.35);
        QVERIFY(ed.form.isVisible());

        // Empties the record of the first round, so that the texts compared below belong to the
        // second save.
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        ed.save();
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        // An update closes the editor with Accepted, whereas after a new part it stays open for
        // the next one.
        QCOMPARE(ed.form.result(), int(QDialog::Accepted));
        const QSqlRecord r = part(env.server(), QStringLiteral("B-100"));
        QCOMPARE(r.value("wlmc").toString(), QStringLiteral("六角螺母"));
        QCOMPARE(r.value("dj").toDouble(), 0.4);
        QCOMPARE(r.value("gysmc").toString(), QStringLiteral("上海标准件公司"));
        // the category stays, and an update leaves the supplier list alone
        QCOMPARE(r.value("jiid").toInt(), 4);
        QCOMPARE(r.value("wgjlb").toString(), QStringLiteral("标准件"));
        // 赵 was typed as the contact, but this supplier's empty contact stays empty. Saving a new
        // part does write it, as newPartsByTheEnterChain() shows.
        QVERIFY(supplierContact(env.server(), QStringLiteral("上海标准件公司")).isEmpty());
    }

    // A generated number is only a proposal until it is saved. When the save finds it taken it
    // stores nothing, puts the next number into the form and leaves it to the operator to save
    // again.
    void generatedNumberTakenMeanwhileIsProposedAgain()
    {
        TestEnv env;
        fixture(env.server());
        // Has to be set before the click on SpeedButton1, which builds the number from it.
        CurrentUserId = QStringLiteral("007");
        NewEditor ed;
        QTest::mouseClick(child<QToolButton>(&ed.form, "SpeedButton1"), Qt::LeftButton);
        ed.e("Edit2")->setText(QStringLiteral("弹簧垫圈"));
        // another desk saves the same number first
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO g_wgjb (wlbh, wlmc, zdbh) VALUES (?, ?, ?)"),
                              {QStringLiteral("W0070000001"), QStringLiteral("别人的"), QStringLiteral("W0070000001")}));
        ed.save();
        // The first save only reports the clash. The counter moves on from 0000001 to 0000002, and
        // the other desk's row keeps its name.
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(ed.e("Edit1")->text(), QStringLiteral("W0070000002"));
        QCOMPARE(part(env.server(), QStringLiteral("W0070000001")).value("wlmc").toString(), QStringLiteral("别人的"));
        env.ui.clear();
        ed.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QCOMPARE(part(env.server(), QStringLiteral("W0070000002")).value("wlmc").toString(),
                 QStringLiteral("弹簧垫圈"));
    }

    // The button searches suppliers with the text in Edit7, and the number of hits decides: none
    // moves to the contact field, one is taken directly, several open the list. The steps build on
    // each other, as the fields keep what the previous search left there.
    void supplierButton()
    {
        TestEnv env;
        fixture(env.server());
        NewEditor ed;
        QVERIFY(QTest::qWaitForWindowActive(&ed.form));
        auto *button = child<QPushButton>(&ed.form, "BitBtn4");
        // nothing found: on to the contact field, without a word
        ed.e("Edit7")->setText(QStringLiteral("天津"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(ed.e("Edit8")->hasFocus());
        QVERIFY(ed.e("Edit8")->text().isEmpty());
        // one found (by telephone): taken at once
        ed.e("Edit7")->setText(QStringLiteral("021"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(ed.e("Edit7")->text(), QStringLiteral("上海标准件公司"));
        QCOMPARE(ed.e("Edit9")->text(), QStringLiteral("021-5550000"));
        QVERIFY(ed.e("Edit11")->hasFocus());
        // more than one: the list, and the operator's choice
        QStringList offered;
        // Runs while the list is open, inside the click on the button further down. It captures
        // offered by reference, so that the test can count the entries afterwards.
        env.ui.dialogs << [&offered](QDialog *d) {
            auto *grid = child<TListGrid>(d, "DBGrid1");
            for (int r = 0; r < grid->rowCount(); ++r)
                offered << grid->value(r, QStringLiteral("gysmc")).toString();
            // The names were appended in row order, so an index in offered is also a row of the
            // grid, and the test need not know how the list is sorted.
            grid->setCurrentRowIndex(offered.indexOf(QStringLiteral("宁波紧固件厂")));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            return d->result();
        };
        ed.e("Edit7")->setText(QStringLiteral("宁波"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(offered.size(), 2);
        QCOMPARE(ed.e("Edit7")->text(), QStringLiteral("宁波紧固件厂"));
        QCOMPARE(ed.e("Edit8")->text(), QStringLiteral("王工"));
        QCOMPARE(ed.e("Edit9")->text(), QStringLiteral("0574-88812345"));
        QCOMPARE(ed.e("Edit10")->text(), QStringLiteral("0574-88812346"));
        QVERIFY(ed.e("Edit11")->hasFocus());
        // cancelled: the fields stay as they were
        env.ui.dialogs << [](QDialog *d) {
            QTest::mouseClick(child<QPushButton>(d, "BitBtn3"), Qt::LeftButton);
            return d->result();
        };
        // The fragment stays in Edit7 after the cancel, and Edit8 still holds the contact from the
        // choice before.
        ed.e("Edit7")->setText(QStringLiteral("宁波"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(ed.e("Edit7")->text(), QStringLiteral("宁波"));
        QCOMPARE(ed.e("Edit8")->text(), QStringLiteral("王工"));
        QVERIFY(env.ui.shown.isEmpty());
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Opens the editor by the lookup's own buttons, BitBtn5 to change a part and BitBtn4 to add
    // one, and checks that the lookup's list follows what was saved.
    void lookupOpensTheEditor()
    {
        TestEnv env;
        fixture(env.server());
        env.ui.fixedNow = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        TFormdcwgxx lookup;
        lookup.setEditButtonsVisible(true);
        lookup.show();
        auto *grid = child<TListGrid>(&lookup, "dbgrid1");

        // "修改": the stored row, its own mnemonic, the code fixed; the save asks first
        QStringList seen;
        // The values are collected here and compared after the click, because QCOMPARE leaves the
        // function with a plain return and this handler must return an int.
        env.ui.dialogs << [&seen](QDialog *d) {
            const auto text = [d](const char *n) { return child<QLineEdit>(d, n)->text(); };
            seen << text("Edit1") << text("Edit2") << text("Edit12") << text("Edit4") << text("Edit6") << text("Edit11");
            // The three flags become "1" or "0": the code is read-only (1), the number button
            // disabled (0) and Label16 hidden (0).
            seen << QString::number(child<QLineEdit>(d, "Edit1")->isReadOnly())
                 << QString::number(child<QToolButton>(d, "SpeedButton1")->isEnabled())
                 << QString::number(child<QLabel>(d, "Label16")->isVisible());
            child<QLineEdit>(d, "Edit6")->setText(QStringLiteral("15800.25"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            return d->result();
        };
        env.ui.answers << QMessageBox::Yes;
        // B-100 is the only part in the table, so the grid's cursor need not be placed first.
        QTest::mouseClick(child<QPushButton>(&lookup, "BitBtn5"), Qt::LeftButton);
        QCOMPARE(seen, (QStringList{"B-100", "螺母", "lm2", "GB/T 6170", "0.35", "2024-01-02", "1", "0", "0"}));
        QCOMPARE(env.ui.texts(), (QStringList{QStringLiteral("存在相同的外购件编号，您确定要更新此条记录吗？"),
                                              QStringLiteral("修改成功！")}));
        // The grid has been refreshed: its current row is still the edited part and shows the new
        // price.
        QCOMPARE(grid->currentValue(QStringLiteral("wlbh")).toString(), QStringLiteral("B-100"));
        QCOMPARE(grid->currentValue(QStringLiteral("dj")).toDouble(), 15800.25);
        // The name was not touched, so the mnemonic typed by hand survives the save.
        QCOMPARE(part(env.server(), QStringLiteral("B-100")).value("pyzjh").toString(), QStringLiteral("lm2"));

        // "新增" under the chosen category; the list shows the new part afterwards
        clickNode(child<TCategoryTree>(&lookup, "tree1"), 6);
        env.ui.clear();
        QString category;
        env.ui.dialogs << [&category](QDialog *d) {
            category = child<QLabel>(d, "lblNodeCaption")->text();
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("LS-16"));
            child<QLineEdit>(d, "Edit2")->setText(QStringLiteral("内六角螺栓"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            // After a new part the editor stays open, so the handler has to close it with BitBtn3.
            QTest::mouseClick(child<QPushButton>(d, "BitBtn3"), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(child<QPushButton>(&lookup, "BitBtn4"), Qt::LeftButton);
        QCOMPARE(category, QStringLiteral("螺栓"));
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        // Only LS-16 is filed under 6. B-100 belongs to the parent category 4 and does not appear.
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->value(0, QStringLiteral("wlbh")).toString(), QStringLiteral("LS-16"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestDbPurchasedPartEditor)
#include "test_db_purchasedparteditor.moc"
