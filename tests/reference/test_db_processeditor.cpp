/*
 * Drives the process price editor TFormxzjgdj through its widgets and compares the form, the
 * messages and the stored g_jgdjb row. Editor opens the dialog under a fixed category, either
 * empty or loaded from a row, and save presses its button; row and iidOf then read the outcome
 * back from the database. The tests cover the price hint, the rules linking the yes/no lists,
 * inserting, overwriting by name, editing by iid and the way Enter moves the focus. The TestEnv
 * has to come before the Editor, with answers and the fixed clock set before the step that uses
 * them.
 */
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "reference/tformxzjgdj.h"
#include "testenv.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Given to env.ui.fixedNow, so that the date the editor fills in by itself can be compared:
// 2024-03-05.
const QDateTime Now(QDate(2024, 3, 5), QTime(9, 30));

// Categories 2 车加工 › 5 数控车; 车削 filed under 5, 淬火 imported by weight, by piece.
void fixture(QSqlDatabase db)
{
    // The second row has PID 2 and so hangs under the first. QVERIFY returns from this function
    // alone when it fails, which is why fixture is void; the calling test goes on.
    for (const auto &row : {QVariantList{2, 0, "车加工"}, QVariantList{5, 2, "数控车"}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybgxmc (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
    // The category goes from the leaf upwards: jiid 5 is 数控车 itself, fid 2 its parent, and the
    // unused levels are 0.
    QVERIFY(
        TestEnv::exec(db,
                      QStringLiteral("INSERT INTO g_jgdjb (gxmc, pyzjh, dj1, dj2, dw, mclb, jiid, fid, fid2, fid3, "
                                     "fid4, fid5, fid6, fid7, fid8, drq) VALUES ('车削', 'cx', 30, 30, '件', '数控车', "
                                     "5, 2, 0, 0, 0, 0, 0, 0, 0, ?)"),
                      {SqlDialect::toDb(db, QDate(2023, 6, 1))}));
    // Has no category or unit, and its three flags are true. By weight and by count are thus both
    // set here, a pair the form's own rules do not allow; the tests below use it to see what a
    // save does with such a row.
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO g_jgdjb (gxmc, pyzjh, dj1, dj2, bzsm, sfzl, sfrcl, sfag, drq) "
                                         "VALUES ('淬火', 'ch', 8, 8, '导入', ?, ?, ?, ?)"),
                          {true, true, true, SqlDialect::toDb(db, QDate(2023, 6, 1))}));
}

// Gives 0 when no process has the name, and the tests compare with 0 to show that a name is
// absent.
int iidOf(QSqlDatabase db, const QString &name)
{
    return TestEnv::scalar(db, QStringLiteral("SELECT iid FROM g_jgdjb WHERE gxmc = ?"), {name}).toInt();
}

// Returns the first row of that name as a map, or an empty map if there is none or the query
// fails. Keys are put in lower case, so lookups do not depend on how the database spells column
// names.
QVariantMap row(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT gxmc, pyzjh, dj1, dj2, dw, sfzl, sfrcl, sfbmcl, sfag, dldj, jxdj, jgfs, bzsm, drq, mclb, "
        "jiid, fid, fid2 FROM g_jgdjb WHERE gxmc = ?"));
    q.addBindValue(name);
    QVariantMap out;
    if (q.exec() && q.next())
        for (int i = 0; i < q.record().count(); ++i)
            out.insert(q.record().fieldName(i).toLower(), q.value(i));
    return out;
}

// Holds the dialog for the length of a test. The category is set before the dialog is prepared,
// and the dialog is shown last, so a test meets it as a user would.
struct Editor {
    TFormxzjgdj d;
    explicit Editor(bool forNew, int iid = 0)
    {
        // Names and ids from the leaf upwards: 数控车 with id 5, then its parent 车加工 with id 2.
        d.setCategory({QStringLiteral("数控车"), QStringLiteral("5"), QStringLiteral("车加工"), QStringLiteral("2")});
        if (forNew) {
            d.prepareNew();
        } else {
            // the whole row, as the list hands it over
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("adoacccon")));
            q.prepare(QStringLiteral("SELECT * FROM g_jgdjb WHERE iid = ?"));
            q.addBindValue(iid);
            // The record of a positioned query carries the values along with the field names. For
            // an unknown iid the dialog is shown without being prepared.
            if (q.exec() && q.next())
                d.prepareEdit(q.record());
        }
        d.show();
    }
    QLineEdit *edit(const char *n) { return child<QLineEdit>(&d, n); }
    QComboBox *combo(const char *n) { return child<QComboBox>(&d, n); }
    void save() { QTest::mouseClick(child<QPushButton>(&d, "BitBtn2"), Qt::LeftButton); }
};
}

class TestDbProcessEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Runs before each test function and each data row, so that no session state passes from one
    // to the next.
    void init() { Session::reset(); }

    // The note takes the price hint of the flags that hold, the later ones winning.
    void priceHint_data()
    {
        QTest::addColumn<QString>("byWeight");
        QTest::addColumn<QString>("heat");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("note");
        // With no flag set, the note typed beforehand has to stay as it is.
        QTest::newRow("none") << "否"
                              << "否"
                              << "否"
                              << "留磨量0.2";
        QTest::newRow("by weight") << "是"
                                   << "否"
                                   << "否"
                                   << "按重量算费用,单价录入XX元/Kg";
        QTest::newRow("heat treatment") << "否"
                                        << "是"
                                        << "否"
                                        << "热处理工序,单价录入XX元/Kg";
        QTest::newRow("surface by area") << "否"
                                         << "否"
                                         << "是"
                                         << "表面处理,单价录入XX元/平方分米";
        // Here both by weight and surface hold. The surface text replaces the weight text, and its
        // unit changes from area to Kg.
        QTest::newRow("surface by weight") << "是"
                                           << "否"
                                           << "是"
                                           << "表面处理工序,单价录入XX元/Kg";
        // An empty choice is not "否", so the result is the Kg text, just as for "是"; the area
        // price needs an explicit "否".
        QTest::newRow("surface, weight not chosen") << ""
                                                    << "否"
                                                    << "是"
                                                    << "表面处理工序,单价录入XX元/Kg";
    }
    void priceHint()
    {
        QFETCH(QString, byWeight);
        QFETCH(QString, heat);
        QFETCH(QString, surface);
        QFETCH(QString, note);
        TestEnv env;
        Editor e(true);
        e.edit("Edit5")->setText(QStringLiteral("留磨量0.2"));
        // set without their change rules, then the hint written as "com" writes it
        for (auto [name, value] : {std::pair{"ComboBox2", byWeight}, {"ComboBox3", heat}, {"ComboBox4", surface}}) {
            // Blocks the list's signals until the end of this loop pass. Otherwise the linking
            // rules would change the other lists and the combination under test would be lost.
            QSignalBlocker block(e.combo(name));
            // For the empty value the current text ends up empty either way: an empty entry is
            // selected, or findText gives -1 and the choice is cleared.
            e.combo(name)->setCurrentIndex(e.combo(name)->findText(value));
        }
        QTest::mouseClick(child<QPushButton>(&e.d, "com"), Qt::LeftButton);
        QCOMPARE(e.edit("Edit5")->text(), note);
    }

    // The linking rules between the yes/no lists, and the hint that follows a change.
    void linkedLists()
    {
        TestEnv env;
        Editor e(true);
        // Signals stay on here, unlike in priceHint, so each call also runs the rules that follow
        // a change.
        const auto set = [&e](const char *name, const char *value) {
            e.combo(name)->setCurrentIndex(e.combo(name)->findText(QString::fromUtf8(value)));
        };
        // Joins by weight, heat treatment, surface and by count in this order. A list without a
        // choice adds nothing, so three characters at the start mean that the fourth list is
        // empty.
        const auto state = [&e] {
            return e.combo("ComboBox2")->currentText() + e.combo("ComboBox3")->currentText()
                   + e.combo("ComboBox4")->currentText() + e.combo("ComboBox5")->currentText();
        };
        QCOMPARE(state(), QStringLiteral("否否否"));   // a new record: no choice in ComboBox5
        set("ComboBox4", "是");
        // By weight is still "否" at this point, hence the price by area.
        QCOMPARE(e.edit("Edit5")->text(), QStringLiteral("表面处理,单价录入XX元/平方分米"));
        set("ComboBox3", "是");   // heat treatment: by weight, not surface
        QCOMPARE(state(), QStringLiteral("是是否"));
        QCOMPARE(e.edit("Edit5")->text(), QStringLiteral("热处理工序,单价录入XX元/Kg"));
        set("ComboBox4", "是");   // surface: not heat treatment
        // By weight stays "是" from the step before, so the surface hint now gives a price per Kg.
        QCOMPARE(state(), QStringLiteral("是否是"));
        QCOMPARE(e.edit("Edit5")->text(), QStringLiteral("表面处理工序,单价录入XX元/Kg"));
        set("ComboBox5", "是");   // by count only: not by weight
        // By count turns by weight off but leaves surface alone.
        QCOMPARE(state(), QStringLiteral("否否是是"));
        // isVisibleTo asks whether the list would show if the dialog did, so this finds lists that
        // are hidden themselves.
        for (const char *n : {"ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5", "cbjgfs"})
            QVERIFY(!e.combo(n)->isEditable() && !e.combo(n)->isVisibleTo(&e.d));
        QStringList modes;
        for (int i = 0; i < e.combo("cbjgfs")->count(); ++i)
            modes << e.combo("cbjgfs")->itemText(i);
        // Compares the order too, with the empty entry last.
        QCOMPARE(modes, (QStringList{"计时", "重量计算", "重量热处理", "表面处理", "重量表面处理", "单个", ""}));
    }

    // A new process: the checks in order, empty numbers as 0, filed under the category, and
    // the editor emptied for the next one.
    void insertNew()
    {
        TestEnv env;
        // Set before the editor is made, since the editor takes its date from this clock.
        env.ui.fixedNow = Now;
        fixture(env.server());
        Editor e(true);
        e.edit("Edit4")->clear();
        // Name and date are both empty now, but just the name is reported: a save stops at the
        // first check that fails.
        e.save();
        e.edit("Edit8")->setText(QStringLiteral("精车内孔"));
        // The mnemonic follows the name as it is set: the pinyin initials of 精车内孔 are j, c, n, k.
        QCOMPARE(e.edit("Edit1")->text(), QStringLiteral("jcnk"));
        e.save();
        e.edit("Edit4")->setText(QStringLiteral("2024-03-01"));
        // Two decimal points make this no number, and the name and date are valid by now, so the
        // third save reaches the price check.
        e.edit("Edit3")->setText(QStringLiteral("1.2.3"));
        e.save();
        QCOMPARE(env.ui.texts().mid(0, 2), (QStringList{"工序名称不能为空！", "日期不能为空！"}));
        QCOMPARE(env.ui.shown.size(), 3);   // the price that is no number
        // None of the three refused saves has stored a row.
        QCOMPARE(iidOf(env.server(), QStringLiteral("精车内孔")), 0);

        // Drops the three messages, so that the list below holds just those of the next save.
        env.ui.clear();
        e.edit("Edit3")->setText(QStringLiteral("15800.25"));
        // Typed in rather than picked; further down the same unit has to be found in the list.
        e.combo("cbdw")->setEditText(QStringLiteral("小时"));
        e.edit("Edit5")->setText(QStringLiteral("孔径公差H7"));
        e.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        // An insert leaves the dialog open for the next process, while the updates in the tests
        // below close it.
        QVERIFY(e.d.isVisible());
        const QVariantMap r = row(env.server(), QStringLiteral("精车内孔"));
        // The one price in Edit3 goes into both dj1 and dj2.
        QCOMPARE(r.value("dj1").toDouble(), 15800.25);
        QCOMPARE(r.value("dj2").toDouble(), 15800.25);
        QCOMPARE(r.value("dldj").toDouble(), 0.0);
        QCOMPARE(r.value("jxdj").toDouble(), 0.0);
        QCOMPARE(r.value("pyzjh").toString(), QStringLiteral("jcnk"));
        QCOMPARE(r.value("dw").toString(), QStringLiteral("小时"));
        QCOMPARE(r.value("bzsm").toString(), QStringLiteral("孔径公差H7"));
        QCOMPARE(SqlDialect::dateFromDb(r.value("drq")), QDate(2024, 3, 1));
        QCOMPARE(r.value("mclb").toString(), QStringLiteral("数控车"));
        // The ids given to setCategory arrive as jiid 5 and fid 2; a level that was not given is
        // stored as 0.
        QCOMPARE((QVariantList{r.value("jiid").toInt(), r.value("fid").toInt(), r.value("fid2").toInt()}),
                 (QVariantList{5, 2, 0}));
        // PostgreSQL returns the flag as a boolean, the other engine as a number, so each is read
        // in its own way.
        QCOMPARE(SqlDialect::isPostgres(env.server()) ? r.value("sfzl").toBool() : r.value("sfzl").toInt() != 0, false);
        QCOMPARE(SqlDialect::isPostgres(env.server()) ? r.value("sfag").toBool() : r.value("sfag").toInt() != 0, false);

        // emptied for the next one, the unit list holding every unit so far
        for (const char *n : {"Edit8", "Edit1", "Edit2", "Edit3", "Edit5", "Edit6", "Edit7"})
            QVERIFY2(e.edit(n)->text().isEmpty(), n);
        // Back to the fixed clock's day, not the 2024-03-01 typed for the saved process.
        QCOMPARE(e.edit("Edit4")->text(), QStringLiteral("2024-03-05"));
        // After a save these lists have no choice at all, whereas a newly opened editor starts the
        // first three at "否".
        for (const char *n : {"ComboBox2", "ComboBox3", "ComboBox4", "cbjgfs"})
            QCOMPARE(e.combo(n)->currentIndex(), -1);
        QCOMPARE(e.combo("cbdw")->currentText(), QString());
        QVERIFY(e.combo("cbdw")->findText(QStringLiteral("小时")) >= 0);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // A new process under a name that exists updates that process after the question;
    // its category, mnemonic and by-weight and by-count flags stay.
    void newUnderAnExistingName()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        fixture(env.server());
        // The whole row is kept, so that the refused update can be checked in every column read,
        // not just the price.
        const QVariantMap before = row(env.server(), QStringLiteral("淬火"));
        Editor e(true);
        // The spaces around the name must be trimmed for it to match the stored 淬火.
        e.edit("Edit8")->setText(QStringLiteral(" 淬火 "));
        e.edit("Edit3")->setText(QStringLiteral("9.5"));
        env.ui.answers << QMessageBox::No;
        e.save();
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("存在相同的材料编号，您确定要更新此条记录吗？"));
        QCOMPARE(env.ui.shown.last().title, QStringLiteral("询问"));
        QCOMPARE(row(env.server(), QStringLiteral("淬火")), before);
        QVERIFY(e.d.isVisible());

        env.ui.answers << QMessageBox::Yes;
        // The dialog stayed open with its fields after "No", so the same entries are saved again.
        e.save();
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        QVERIFY(!e.d.isVisible());
        const QVariantMap r = row(env.server(), QStringLiteral("淬火"));
        QCOMPARE(r.value("dj2").toDouble(), 9.5);
        QCOMPARE(r.value("pyzjh").toString(), QStringLiteral("ch"));
        // The editor was opened under category 5, yet the row it overwrites stays without one.
        QCOMPARE(r.value("jiid").toInt(), 0);
        QVERIFY(SqlDialect::isPostgres(env.server()) ? r.value("sfzl").toBool() : r.value("sfzl").toInt() != 0);
        QVERIFY(SqlDialect::isPostgres(env.server()) ? r.value("sfag").toBool() : r.value("sfag").toInt() != 0);
        // Still the two rows of the fixture: the save updated one and inserted none.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_jgdjb")).toInt(), 2);
    }

    // An edit updates its own row by iid, also under a new name; another process's name is
    // refused; the by-weight flag of an imported process survives the save.
    void editByIid()
    {
        TestEnv env;
        fixture(env.server());
        // Kept from before the rename, to prove later that the same row was changed.
        const int iid = iidOf(env.server(), QStringLiteral("淬火"));
        {
            Editor e(false, iid);
            // the flags loaded run their rules: by count only clears by weight on the form
            QCOMPARE(e.combo("ComboBox3")->currentText() + e.combo("ComboBox2")->currentText(), QStringLiteral("是否"));
            // Heat treatment sets the hint even with by weight at "否". Loading the row has thus
            // replaced its stored note 导入 on the form.
            QCOMPARE(e.edit("Edit5")->text(), QStringLiteral("热处理工序,单价录入XX元/Kg"));
            e.edit("Edit8")->setText(QStringLiteral("车削"));
            e.save();
            QVERIFY(e.d.isVisible());
            // The refusal is the one message shown, with no question whether to overwrite as for a
            // new process.
            QCOMPARE(env.ui.texts(), QStringList{TFormxzjgdj::NameTaken.arg(QStringLiteral("车削"))});
            QCOMPARE(row(env.server(), QStringLiteral("车削")).value("dj2").toDouble(), 30.0);
            QCOMPARE(iidOf(env.server(), QStringLiteral("淬火")), iid);

            e.edit("Edit8")->setText(QStringLiteral("真空淬火"));
            // Saving the edit under a free name asks for confirmation too.
            env.ui.answers << QMessageBox::Yes;
            e.save();
            QVERIFY(!e.d.isVisible());
        }
        QCOMPARE(iidOf(env.server(), QStringLiteral("真空淬火")), iid);
        // The old name is gone, so the row was renamed and not copied.
        QCOMPARE(iidOf(env.server(), QStringLiteral("淬火")), 0);
        const QVariantMap r = row(env.server(), QStringLiteral("真空淬火"));
        // The mnemonic was made anew from the new name; overwriting through a new process, as
        // above, keeps the old one.
        QCOMPARE(r.value("pyzjh").toString(), QStringLiteral("zkch"));
        // The form showed "否" for by weight after loading, yet the stored flag is still set.
        QVERIFY(SqlDialect::isPostgres(env.server()) ? r.value("sfzl").toBool() : r.value("sfzl").toInt() != 0);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_jgdjb")).toInt(), 2);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Enter moves mnemonic → price → note → date → "保存"; elsewhere it saves nothing.
    void enterChain()
    {
        TestEnv env;
        fixture(env.server());
        Editor e(true);
        // Focus moves reliably only in an active window; without one, focusWidget() can be null in
        // the loop below.
        QVERIFY(QTest::qWaitForWindowActive(&e.d));
        e.edit("Edit8")->setText(QStringLiteral("镗孔"));
        // The name is filled in, so a save set off by Enter here or in the unit list would show a
        // message.
        QTest::keyClick(e.edit("Edit8"), Qt::Key_Return);
        QTest::keyClick(e.combo("cbdw"), Qt::Key_Return);
        QVERIFY(env.ui.shown.isEmpty());
        e.edit("Edit1")->setFocus();
        QStringList path;
        for (int i = 0; i < 4; ++i) {
            // Each key goes to the widget that the previous Enter moved to, so one wrong step
            // shifts the rest of the path.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            path << QApplication::focusWidget()->objectName();
        }
        // The fourth Enter just puts the focus on the save button; it does not press it.
        QCOMPARE(path, (QStringList{"Edit3", "Edit5", "Edit4", "BitBtn2"}));
        QVERIFY(env.ui.shown.isEmpty());
        // Sends single key presses, so the field's input filter sees them: the letter is dropped
        // and 12.5 remains.
        QTest::keyClicks(e.edit("Edit3"), QStringLiteral("1a2.5"));
        QCOMPARE(e.edit("Edit3")->text(), QStringLiteral("12.5"));
    }
};

QTEST_MAIN(TestDbProcessEditor)
#include "test_db_processeditor.moc"
