/*
 * Drives the material editor dialog through its own widgets and then reads g_ycljgb and g_ycltpb
 * to see what a save wrote. A test builds a TestEnv, usually files four categories, opens an
 * editor through NewEditor or prepareEdit, fills fields by object name and saves. The editor's
 * questions and file choices are answered from queues in env.ui, so an answer has to be queued
 * before the click that needs it. Messages are collected there too, and the tests compare them
 * word for word or by a fragment.
 */
#include "core/data/docnumbers.h"
#include "core/reference/materialstore.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "testenv.h"
#include "reference/tformxzclgg.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Categories 1 › 3 › 7, and 9 at the top level.
void categories(QSqlDatabase db)
{
    // Each row is ID, PID and caption, and PID 0 marks the top level. A failing QVERIFY returns
    // from this helper only, not from the test that called it, so the test would go on with fewer
    // categories.
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("金属")}, QVariantList{3, 1, QStringLiteral("钢材")},
                            QVariantList{7, 3, QStringLiteral("板材")}, QVariantList{9, 0, QStringLiteral("塑料")}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
}

// The table name is joined into the statement because SQL cannot bind an identifier as a
// parameter. Pass fixed names from the tests only.
int count(QSqlDatabase db, const QString &table = QStringLiteral("g_ycljgb"))
{
    return TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

// Reads one material as a whole record so that a test can check columns by name. If the query
// fails or no row has this iid, the record is empty: its values are then invalid and convert to 0
// or an empty string, so a check against a nonzero value fails.
QSqlRecord row(QSqlDatabase db, int iid)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM g_ycljgb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (q.exec() && q.next())
        return q.record();
    return {};
}

// The editor as the list window prepares it for a new material of category 7.
struct NewEditor {
    TFormxzclgg form;
    // Finds a widget of the form by type and object name. The names are the only link between
    // these tests and the form, so renaming a widget there breaks the lookups here.
    template <class T>
    T *c(const char *name)
    {
        return child<T>(&form, name);
    }
    // The list passed to setCategory is caption, ID, parent caption and parent ID. The category is
    // set before prepareNew, and the form is shown last because later checks ask whether it is
    // still visible after a save.
    NewEditor()
    {
        form.setCategory({QStringLiteral("板材"), QStringLiteral("7"), QStringLiteral("钢材"), QStringLiteral("3")});
        form.prepareNew();
        form.show();
    }
    // Sets name, price and code, in that order. The date is left as prepareNew preset it. setText
    // sends no key events, so a text reaches the save even if the keyboard filter of a field would
    // have refused it.
    void fill(const QString &name, const QString &price, const QString &code)
    {
        c<QLineEdit>("Edit1")->setText(name);
        c<QLineEdit>("Edit4")->setText(price);
        c<QLineEdit>("eclbh")->setText(code);
    }
    // Clicks the real button, so the path from the button to the save is covered as well. Tests
    // that never show the form call its save() directly.
    void save() { QTest::mouseClick(c<QPushButton>("BitBtn1"), Qt::LeftButton); }
};

// Writes a plain 40 by 30 picture, since the tests need a real file but not a particular image.
// The path is returned so that a caller can create the file and keep its name in one statement.
QString writeJpeg(const QString &path)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    img.save(path, "JPG");
    return path;
}
}

// Each slot below is one test with a TestEnv of its own. A slot ending in _data only supplies rows
// for the slot of the same name, which Qt Test then runs once per row.
class TestDbMaterialEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Qt Test calls this before each test and each data row. The session is shared by the whole
    // process, and some tests set CurrentUserId, so it is reset here to keep them independent of
    // their order.
    void init() { Session::reset(); }

    // Saves a new material and checks three things in turn: what the user is told, what the row
    // holds, and how the form looks afterwards. The form must stay open and be ready for another
    // material.
    void newMaterialIsFiledAndEditorStaysOpenEmpty()
    {
        TestEnv env;
        categories(env.server());
        // The clock is fixed before the editor is built because prepareNew presets the date field
        // from it. Set later, the check of Edit7 below would depend on the day the test runs.
        env.ui.fixedNow = QDateTime(QDate(2024, 5, 6), QTime(9, 0));
        NewEditor ed;
        int saves = 0;
        // Counts the signal instead of only noting it, so that a save announced twice would fail
        // too.
        connect(&ed.form, &TFormxzclgg::saved, this, [&saves] { ++saves; });
        QCOMPARE(ed.c<QLineEdit>("Edit7")->text(), QStringLiteral("2024-05-06"));
        ed.fill(QStringLiteral("钢板"), QStringLiteral("12.5"), QStringLiteral("M001"));
        QCOMPARE(ed.c<QLineEdit>("Edit2")->text(), QStringLiteral("gb"));   // mnemonic from the name
        ed.c<QComboBox>("cbdw")->setCurrentText(QStringLiteral("公斤"));
        ed.c<QLineEdit>("Edit8")->setText(QStringLiteral("δ3"));
        ed.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QCOMPARE(saves, 1);
        QVERIFY(ed.form.isVisible());
        // The test does not choose the iid, so the new row is found by the code typed above.
        const int iid =
            TestEnv::scalar(env.server(), QStringLiteral("SELECT iid FROM g_ycljgb WHERE clbh = 'M001'")).toInt();
        const QSqlRecord r = row(env.server(), iid);
        // One typed price goes to two columns: 12.5 in Edit4 ends up in both dj1 and dj2.
        QCOMPARE(r.value(QStringLiteral("dj1")).toDouble(), 12.5);
        QCOMPARE(r.value(QStringLiteral("dj2")).toDouble(), 12.5);
        // These number fields were left blank. A NULL also converts to 0.0, so this check accepts
        // either a stored zero or no value.
        for (const char *zero : {"tldj", "clbz", "xcmmzl"})
            QCOMPARE(r.value(QLatin1String(zero)).toDouble(), 0.0);
        QCOMPARE(r.value(QStringLiteral("cllb")).toString(), QStringLiteral("板材"));
        QCOMPARE(r.value(QStringLiteral("pyzjh")).toString(), QStringLiteral("gb"));
        QCOMPARE(r.value(QStringLiteral("dw")).toString(), QStringLiteral("公斤"));
        // No number was generated for this material, so the column for generated numbers stays
        // empty, although clbh holds the typed M001.
        QCOMPARE(r.value(QStringLiteral("zdclbh")).toString(), QString());
        QCOMPARE(SqlDialect::dateFromDb(r.value(QStringLiteral("drq"))), QDate(2024, 5, 6));
        // The expected path up the tree: category 7 itself, its parent 3, then that one's parent
        // 1, whose parent is 0. The remaining columns are filled with 0, so a shorter path leaves
        // no gaps. The order has to match cols below.
        const QList<int> filing = {7, 3, 1, 0, 0, 0, 0, 0, 0};
        const QStringList cols = {QStringLiteral("jiid"), QStringLiteral("fid"),  QStringLiteral("fid2"),
                                  QStringLiteral("fid3"), QStringLiteral("fid4"), QStringLiteral("fid5"),
                                  QStringLiteral("fid6"), QStringLiteral("fid7"), QStringLiteral("fid8")};
        for (int i = 0; i < cols.size(); ++i)
            QCOMPARE(r.value(cols.at(i)).toInt(), filing.at(i));
        // emptied for the next material of the same category, the unit list from the table
        for (QLineEdit *e : {ed.c<QLineEdit>("Edit1"), ed.c<QLineEdit>("Edit2"), ed.c<QLineEdit>("Edit4"),
                             ed.c<QLineEdit>("eclbh"), ed.c<QLineEdit>("Edit8")})
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        // The date is not blanked like the fields above but holds the current day again, so the
        // next material can be saved without typing it.
        QCOMPARE(ed.c<QLineEdit>("Edit7")->text(), QStringLiteral("2024-05-06"));
        // The unit typed for the first material is now the only entry of the list, because no
        // other material in the table has one. The selection itself is empty again.
        QCOMPARE(ed.c<QComboBox>("cbdw")->count(), 1);
        QCOMPARE(ed.c<QComboBox>("cbdw")->currentText(), QString());
        QCOMPARE(ed.c<QLabel>("lblNodeIndex")->text(), QStringLiteral("7"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // The first four rows also fix the order of the checks. Each fills one more field than the row
    // before, and the test accepts only one message, so the all-blank first row must complain
    // about the name and nothing else.
    void refusedSavesWriteNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("density");
        QTest::newRow("name") << ""
                              << ""
                              << ""
                              << ""
                              << "材料名称及规格不能为空！"
                              << "";
        QTest::newRow("price") << "钢"
                               << ""
                               << ""
                               << ""
                               << "厂内单价不能为空！"
                               << "";
        QTest::newRow("date") << "钢"
                              << "3"
                              << ""
                              << ""
                              << "登记日期不能为空！"
                              << "";
        QTest::newRow("code") << "钢"
                              << "3"
                              << "2024-01-02"
                              << ""
                              << "材料编号不能为空！"
                              << "";
        // Digits and points are allowed characters in the price, yet 1.2.3 is no number. The save
        // has to check the whole text and not rely on the filter for single keys.
        QTest::newRow("two points") << "钢"
                                    << "1.2.3"
                                    << "2024-01-02"
                                    << "M1"
                                    << "不是有效的数字"
                                    << "";
        // The price is valid here; the bad number 7-8 goes into Edit6 through the density column.
        // An optional field is therefore checked as well once it has content.
        QTest::newRow("minus inside") << "钢"
                                      << "3"
                                      << "2024-01-02"
                                      << "M1"
                                      << "不是有效的数字"
                                      << "7-8";
        // February 2024 has 29 days, so the text has the right shape but names no day.
        QTest::newRow("no date") << "钢"
                                 << "3"
                                 << "2024-02-30"
                                 << "M1"
                                 << "不是有效的日期"
                                 << "";
    }
    // Runs once per row above. A refused save must show one message, write no row, and leave the
    // form open with its typed name.
    void refusedSavesWriteNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, date);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, density);
        TestEnv env;
        categories(env.server());
        NewEditor ed;
        ed.fill(name, price, code);
        // Replaces the date that prepareNew preset. The rows with an empty date need this,
        // otherwise the editor would still hold the current day and the date check would never be
        // reached.
        ed.c<QLineEdit>("Edit7")->setText(date);
        ed.c<QLineEdit>("Edit6")->setText(density);
        ed.save();
        QCOMPARE(env.ui.shown.size(), 1);
        // Some rows give only a fragment of the message, hence contains instead of an exact
        // comparison. On failure the full text is printed.
        QVERIFY2(env.ui.lastText().contains(message), qPrintable(env.ui.lastText()));
        QCOMPARE(count(env.server()), 0);
        QCOMPARE(ed.c<QLineEdit>("Edit1")->text(), name);   // the fields keep what was typed
        QVERIFY(ed.form.isVisible());
    }

    // Saves M1 once, then types the same code in a second editor. Answering No must leave the row
    // and the typing alone; answering Yes must update the one row instead of adding another.
    void existingCodeAsksBeforeUpdating()
    {
        TestEnv env;
        categories(env.server());
        {
            // The inner block destroys the first editor before the second is opened, so only the
            // table carries anything over.
            NewEditor first;
            first.fill(QStringLiteral("圆钢"), QStringLiteral("5"), QStringLiteral("M1"));
            first.save();
        }
        env.ui.clear();
        NewEditor ed;
        // The second editor stands on category 9 while the stored material belongs to 7. This
        // makes it visible below that an update does not move the material.
        ed.form.setCategory({QStringLiteral("塑料"), QStringLiteral("9"), QStringLiteral("所有"), QStringLiteral("0")});
        ed.fill(QStringLiteral("方钢"), QStringLiteral("8"), QStringLiteral("M1"));
        ed.c<QComboBox>("cbjffs")->setCurrentIndex(1);
        // Queued before the click, because the question is asked while save() is still running.
        env.ui.answers << QMessageBox::No;
        ed.save();
        QCOMPARE(env.ui.shown.first().text, QStringLiteral("存在相同的材料编号，您确定要更新此条记录吗？"));
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("询问"));
        // The table has a single row, so no condition is needed. Its price is still the 5 of the
        // first save and not the typed 8.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT dj2 FROM g_ycljgb")).toDouble(), 5.0);
        QCOMPARE(ed.c<QLineEdit>("Edit1")->text(), QStringLiteral("方钢"));
        QVERIFY(ed.form.isVisible());

        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        // The same form is saved again without refilling it, which works only because the refused
        // update kept the fields.
        ed.save();
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        // An update closes the dialog as accepted, while a new material leaves it open for the
        // next one.
        QCOMPARE(ed.form.result(), int(QDialog::Accepted));
        QCOMPARE(count(env.server()), 1);
        QSqlQuery q(env.server());
        // Shows which fields an update replaces. Name, both prices and jffs follow the form;
        // category, its caption and the mnemonic keep the values of the first save. The mnemonic
        // stays yg although the initials of the new name would be fg.
        QVERIFY(q.exec(QStringLiteral("SELECT clmcgg, dj1, dj2, jiid, pyzjh, jffs, cllb FROM g_ycljgb")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("方钢"));
        QCOMPARE(q.value(1).toDouble(), 8.0);
        QCOMPARE(q.value(2).toDouble(), 8.0);
        QCOMPARE(q.value(3).toInt(), 7);                         // category stays
        QCOMPARE(q.value(4).toString(), QStringLiteral("yg"));   // mnemonic stays
        QCOMPARE(q.value(5).toString(), QStringLiteral("件"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("板材"));
    }

    // Edits one of two materials that both lack a code. The save has to find its row by iid,
    // because an empty code cannot tell the two apart.
    void codelessMaterialsAreEditedInPlace()
    {
        TestEnv env;
        // two imported materials: no code, no category
        for (const char *name : {"甲", "乙"})
            QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO g_ycljgb (clmcgg, dj1, dj2) VALUES (?, 1, 1)"),
                                  {QString::fromUtf8(name)}));
        // Takes the smaller iid as the row to edit; the other row serves as the control at the
        // end.
        const int first = TestEnv::scalar(env.server(), QStringLiteral("SELECT min(iid) FROM g_ycljgb")).toInt();
        TFormxzclgg form;
        // An empty list stands for no category, and the caption label is then hidden, as checked
        // below.
        form.setCategory({});
        form.prepareEdit(row(env.server(), first));
        // With an existing material open, the code can be neither typed nor generated, so the
        // edited row keeps its identity.
        QVERIFY(child<QLineEdit>(&form, "eclbh")->isReadOnly());
        QVERIFY(!child<QToolButton>(&form, "SpeedButton1")->isEnabled());
        QVERIFY(child<QLabel>(&form, "lblNodeCaption")->isHidden());
        child<QLineEdit>(&form, "Edit4")->setText(QStringLiteral("2.25"));
        // The inserted rows have no date, and a blank date is refused, so one must be given before
        // the save can succeed.
        child<QLineEdit>(&form, "Edit7")->setText(QStringLiteral("2024-03-04"));
        env.ui.answers << QMessageBox::Yes;
        form.save();
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        QCOMPARE(count(env.server()), 2);
        QCOMPARE(row(env.server(), first).value(QStringLiteral("dj2")).toDouble(), 2.25);
        // The other material still has its price of 1. An update that matched on the empty code
        // would have changed both rows.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT dj2 FROM g_ycljgb WHERE iid <> ?"), {first}).toDouble(),
                 1.0);
    }

    // Tests the table itself, without the editor. Several materials may have an empty code, but a
    // second K is refused by the database.
    void emptyCodeIsNoKeyButACodeIsUnique()
    {
        TestEnv env;
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg) VALUES ('', 'a')")));
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg) VALUES ('', 'b')")));
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg) VALUES ('K', 'c')")));
        // Must come before the failing statement. Qt Test removes the expected warning from the
        // log and fails the test if it never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("statement failed")));
        QVERIFY(!TestEnv::exec(env.server(), QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg) VALUES ('K', 'd')")));
        // Two rows with an empty code exist at this point, and the lookup still gives 0, so an
        // empty code never leads to some codeless material.
        QCOMPARE(MaterialStore(env.server()).iidByCode(QString()), 0);
    }

    // Checks that a generated number starts with the user's ID and counts on from 80001: user 007
    // gets 00780001, and after that one is saved, 00780002.
    void generatedNumberFillsCodeAndNumber()
    {
        TestEnv env;
        categories(env.server());
        // The number is built from this ID, so it has to be set before the button is clicked.
        CurrentUserId = QStringLiteral("007");
        NewEditor ed;
        QTest::mouseClick(ed.c<QToolButton>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(ed.c<QLineEdit>("eclbh")->text(), QStringLiteral("00780001"));
        QCOMPARE(ed.c<QLineEdit>("ezdbh")->text(), QStringLiteral("00780001"));
        // Sets the two fields one by one, because fill() would also overwrite the generated code.
        ed.c<QLineEdit>("Edit1")->setText(QStringLiteral("铜"));
        ed.c<QLineEdit>("Edit4")->setText(QStringLiteral("1"));
        ed.save();
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT zdclbh FROM g_ycljgb")).toString(),
                 QStringLiteral("00780001"));
        // The same editor, emptied by the save, asks again. The number moves on because the first
        // one is now stored in the table.
        QTest::mouseClick(ed.c<QToolButton>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(ed.c<QLineEdit>("eclbh")->text(), QStringLiteral("00780002"));
    }

    // Two desks press "自动生成编号" and get the same number; the first saves. The second is
    // told and given the next free number instead of being asked to update the first's
    // material, and both materials stay.
    void generatedNumberTakenMeanwhileIsProposedAgain()
    {
        TestEnv env;
        categories(env.server());
        CurrentUserId = QStringLiteral("001");
        // Two editors on one database play the two desks. Both are opened before either saves.
        NewEditor first, second;
        QTest::mouseClick(first.c<QToolButton>("SpeedButton1"), Qt::LeftButton);
        // Generating only proposes a number and reserves nothing, so the second editor gets the
        // same 00180001 as the first.
        QTest::mouseClick(second.c<QToolButton>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(second.c<QLineEdit>("eclbh")->text(), QStringLiteral("00180001"));
        first.fill(QStringLiteral("圆钢 Φ45"), QStringLiteral("15800.25"), QStringLiteral("00180001"));
        first.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});

        env.ui.clear();
        second.fill(QStringLiteral("方钢 20x20"), QStringLiteral("6.5"), QStringLiteral("00180001"));
        env.ui.answers << QMessageBox::Yes;   // were it asked to update, it would overwrite
        second.save();
        // The expected text comes from the function that builds the message, so rewording it does
        // not break this test. Only the two numbers, the taken one and its replacement, are fixed
        // here.
        QCOMPARE(env.ui.texts(),
                 QStringList{DocNumbers::reproposedText(QStringLiteral("00180001"), QStringLiteral("00180002"))});
        QCOMPARE(second.c<QLineEdit>("eclbh")->text(), QStringLiteral("00180002"));
        QCOMPARE(second.c<QLineEdit>("ezdbh")->text(), QStringLiteral("00180002"));
        QCOMPARE(second.c<QLineEdit>("Edit1")->text(), QStringLiteral("方钢 20x20"));   // the typing stays
        // The refused save only changes the proposal on the screen. Still one row is stored, and
        // the user has to save again.
        QCOMPARE(count(env.server()), 1);
        env.ui.clear();
        second.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QSqlQuery q(env.server());
        QVERIFY(q.exec(QStringLiteral("SELECT clbh, zdclbh, clmcgg, dj2 FROM g_ycljgb ORDER BY clbh")));
        // Joins the columns of each row with a bar, so that one comparison covers both materials
        // and a failure prints readable rows.
        QStringList rows;
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                        .join(QLatin1Char('|'));
        QCOMPARE(rows, (QStringList{QStringLiteral("00180001|00180001|圆钢 Φ45|15800.25"),
                                    QStringLiteral("00180002|00180002|方钢 20x20|6.5")}));

        // the generator counts generated numbers only: one that matches a code typed by hand
        // for another material is passed over, however many such codes follow
        for (const char *typed : {"00180003", "00180004"})
            QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg) VALUES (?, '手工编号')"),
                                  {QLatin1String(typed)}));
        env.ui.clear();
        QTest::mouseClick(second.c<QToolButton>("SpeedButton1"), Qt::LeftButton);
        // The highest generated number is 00180002, because the rows inserted above have no
        // zdclbh. The button therefore proposes 00180003 although a typed code already uses it;
        // the clash is noticed only when saving.
        QCOMPARE(second.c<QLineEdit>("eclbh")->text(), QStringLiteral("00180003"));
        second.fill(QStringLiteral("扁钢 5x50"), QStringLiteral("4.2"), QStringLiteral("00180003"));
        env.ui.answers << QMessageBox::Yes;
        second.save();
        // Both 00180003 and 00180004 are taken, so the new proposal skips two codes at once and
        // gives 00180005.
        QCOMPARE(env.ui.texts(),
                 QStringList{DocNumbers::reproposedText(QStringLiteral("00180003"), QStringLiteral("00180005"))});
        env.ui.clear();
        second.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QCOMPARE(
            TestEnv::scalar(env.server(), QStringLiteral("SELECT clmcgg FROM g_ycljgb WHERE clbh = '00180005'")).toString(),
            QStringLiteral("扁钢 5x50"));
        // The two materials with typed codes are still there, so neither was overwritten although
        // Yes was queued.
        QCOMPARE(
            TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_ycljgb WHERE clmcgg = '手工编号'")).toInt(),
            2);

        // a code typed by hand that another material already has is still the question
        env.ui.clear();
        NewEditor third;
        // This code is typed without pressing the generate button. That is what separates a real
        // question about updating from a number that has to be proposed again.
        third.fill(QStringLiteral("扁钢"), QStringLiteral("3"), QStringLiteral("00180002"));
        env.ui.answers << QMessageBox::No;
        third.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("存在相同的材料编号，您确定要更新此条记录吗？")});
    }

    // Follows a picture from the file choice into g_ycltpb, first for a new material and then for
    // an edited one, and last checks that a missing file stops the save.
    void pictureIsStoredWithTheMaterial()
    {
        TestEnv env;
        categories(env.server());
        const QString jpg = writeJpeg(env.path(QStringLiteral("p.jpg")));
        QFile f(jpg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Kept for a comparison with the stored column later, which shows that the file goes into
        // the table byte for byte and is not encoded again.
        const QByteArray bytes = f.readAll();
        NewEditor ed;
        // Name and code are typed with blanks around them. The picture row below holds them
        // without, so a picture is filed under the trimmed code J1.
        ed.fill(QStringLiteral(" 角钢 "), QStringLiteral("3"), QStringLiteral(" J1 "));
        // The answer for the file dialog that the next click opens; the chosen path then appears
        // in Edit23.
        env.ui.fileNames << jpg;
        QTest::mouseClick(ed.c<QPushButton>("BitBtn4"), Qt::LeftButton);
        QCOMPARE(ed.c<QLineEdit>("Edit23")->text(), jpg);
        ed.c<QLineEdit>("Edit17")->setText(QStringLiteral("正面 "));
        ed.save();
        QSqlQuery q(env.server());
        QVERIFY(q.exec(QStringLiteral("SELECT clbh, clmc, tpmc, tp FROM g_ycltpb")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("J1"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("角钢"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("正面"));
        QCOMPARE(q.value(3).toByteArray(), bytes);
        // The path is emptied with the other fields, so the next material does not get the same
        // picture by accident.
        QVERIFY(ed.c<QLineEdit>("Edit23")->text().isEmpty());

        // while editing, a chosen picture is stored too
        const int iid = TestEnv::scalar(env.server(), QStringLiteral("SELECT iid FROM g_ycljgb")).toInt();
        TFormxzclgg edit;
        edit.prepareEdit(row(env.server(), iid));
        env.ui.fileNames << jpg;
        QTest::mouseClick(child<QPushButton>(&edit, "BitBtn4"), Qt::LeftButton);
        env.ui.answers << QMessageBox::Yes;
        edit.save();
        // A picture chosen while editing is added beside the first one and does not replace it.
        QCOMPARE(count(env.server(), QStringLiteral("g_ycltpb")), 2);

        // a path to a missing file is refused before anything is written
        env.ui.clear();
        NewEditor third;
        third.fill(QStringLiteral("扁钢"), QStringLiteral("3"), QStringLiteral("J2"));
        // Typed straight into the field, since the path need not come from the file dialog. The
        // folder exists but the file does not.
        third.c<QLineEdit>("Edit23")->setText(env.path(QStringLiteral("gone.jpg")));
        third.save();
        QVERIFY(env.ui.lastText().startsWith(QStringLiteral("图片文件不存在")));
        QCOMPARE(count(env.server()), 1);
        QCOMPARE(count(env.server(), QStringLiteral("g_ycltpb")), 2);
    }

    // Forces the material write to fail by renaming its table and checks that the picture does not
    // stay behind alone. The picture path is set directly in Edit23, so no file dialog is
    // involved.
    void pictureAndMaterialAreOneWrite()
    {
        TestEnv env;
        categories(env.server());
        const QString jpg = writeJpeg(env.path(QStringLiteral("p.jpg")));
        // the material row cannot be written: the picture row written before it goes too
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("ALTER TABLE g_ycljgb RENAME TO g_ycljgb_away")));
        NewEditor ed;
        ed.fill(QStringLiteral("角钢"), QStringLiteral("3"), QStringLiteral("J1"));
        ed.c<QLineEdit>("Edit23")->setText(jpg);
        ed.save();
        // One critical message and no success text: a database error is reported once, in contrast
        // to a refused field, and the form keeps its content for another try.
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Critical);
        QCOMPARE(count(env.server(), QStringLiteral("g_ycltpb")), 0);
        QCOMPARE(ed.c<QLineEdit>("Edit1")->text(), QStringLiteral("角钢"));   // nothing lost on screen
    }

    // Prices read back exactly: only the note changes, every stored number stays as it was,
    // and a hidden field holding a large value does not stop the save.
    void editKeepsStoredNumbers_data()
    {
        // Each row gives a stored number and the text the editor must show for it. The texts have
        // no exponent, so 1e-7 appears as 0.0000001.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cents") << 15800.25 << "15800.25";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("million") << 1234567.5 << "1234567.5";
        QTest::newRow("tiny") << 1e-7 << "0.0000001";
        // The display stops at 15 significant digits: 1.2345678901234567 becomes 1.23456789012346.
        // The text is then no longer the stored number, so a save that parsed it back would change
        // a value nobody edited.
        QTest::newRow("tiny digits") << 1.2345678901234567e-7 << "0.000000123456789012346";
    }
    void editKeepsStoredNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        TestEnv env;
        categories(env.server());
        QVERIFY(
            TestEnv::exec(env.server(),
                          QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg, dj1, dj2, tldj, clbz, xcmmzl, drq, jiid) "
                                         "VALUES ('M7', '钢板', ?, ?, ?, ?, ?, ?, 7)"),
                          {value, value, value, value, value,
                           SqlDialect::toDb(env.server(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)))}));
        const int iid = TestEnv::scalar(env.server(), QStringLiteral("SELECT iid FROM g_ycljgb")).toInt();
        TFormxzclgg form;
        form.prepareEdit(row(env.server(), iid));
        // These five fields show the five number columns filled above, each with the same value
        // and therefore the same text.
        for (const char *name : {"Edit3", "Edit4", "Edit5", "Edit6", "Edit9"})
            QCOMPARE(child<QLineEdit>(&form, name)->text(), shown);
        // The field shows the day only, although the row also holds 14:30.
        QCOMPARE(child<QLineEdit>(&form, "Edit7")->text(), QStringLiteral("2024-03-05"));
        child<QPlainTextEdit>(&form, "Memo1")->setPlainText(QStringLiteral("只改备注"));
        env.ui.answers << QMessageBox::Yes;
        form.save();
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        const QSqlRecord r = row(env.server(), iid);
        for (const char *col : {"dj1", "dj2", "tldj", "clbz", "xcmmzl"})
            QCOMPARE(r.value(QLatin1String(col)).toDouble(), value);   // exact: no rounding on the way
        // The time of day survives because the date text was left alone; the hidden 14:30 was not
        // replaced by what the field shows.
        QCOMPARE(SqlDialect::dateTimeFromDb(r.value(QStringLiteral("drq"))), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        QCOMPARE(r.value(QStringLiteral("bzsm")).toString(), QStringLiteral("只改备注"));

        // a typed price is stored as typed
        form.prepareEdit(row(env.server(), iid));
        child<QLineEdit>(&form, "Edit4")->setText(shown);
        // This time the day is changed. The old time no longer belongs to it, so the stored value
        // becomes midnight of the new day.
        child<QLineEdit>(&form, "Edit7")->setText(QStringLiteral("2024-03-06"));
        env.ui.answers << QMessageBox::Yes;
        form.save();
        QCOMPARE(row(env.server(), iid).value(QStringLiteral("dj2")).toDouble(), value);
        QCOMPARE(SqlDialect::dateTimeFromDb(row(env.server(), iid).value(QStringLiteral("drq"))),
                 QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    }

    // Enter in a field outside the chain saves nothing, even with every required field filled.
    void enterOutsideTheChainWritesNothing_data()
    {
        // One row per field, named after the widget, so a failure tells which field let Enter
        // through.
        QTest::addColumn<QString>("field");
        for (const char *name :
             {"Edit8", "cbdw", "Memo1", "Edit23", "Edit17", "Edit3", "Edit5", "Edit6", "Edit9", "cbjffs", "ezdbh"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void enterOutsideTheChainWritesNothing()
    {
        QFETCH(QString, field);
        TestEnv env;
        categories(env.server());
        NewEditor ed;
        // Keyboard focus works only in an active window, so the test waits for that before it sets
        // any focus.
        ed.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ed.form));
        ed.fill(QStringLiteral("钢板"), QStringLiteral("15800.25"), QStringLiteral("M1"));
        QWidget *w = child<QWidget>(&ed.form, qPrintable(field));
        // A hidden field cannot take the focus. It still gets the key events below, because they
        // are sent straight to the widget.
        if (w->isVisible())
            w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        // The main Enter key and the one on the keypad are different key codes in Qt, so both are
        // tried.
        QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(env.ui.texts(), QStringList());
        QCOMPARE(count(env.server()), 0);
        QVERIFY(ed.form.isVisible());
        // A QDialog presses its default button on Enter, and a button with autoDefault can become
        // that one. Every push button of the form therefore has to have both switched off, or
        // Enter in some field could save.
        for (QPushButton *b : ed.form.findChildren<QPushButton *>())
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    }

    void keysOfTheEditor()
    {
        TestEnv env;
        NewEditor ed;
        ed.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ed.form));
        ed.c<QLineEdit>("Edit1")->setFocus();
        // The key is pressed in the name field, but the sign lands in Edit8, so F5 works for the
        // form and not just for the field with the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(ed.c<QLineEdit>("Edit8")->text(), QStringLiteral("±"));
        // Enter walks name → mnemonic → price → date → save
        for (QWidget *expected :
             {static_cast<QWidget *>(ed.c<QLineEdit>("Edit2")), static_cast<QWidget *>(ed.c<QLineEdit>("Edit4")),
              static_cast<QWidget *>(ed.c<QLineEdit>("Edit7")), static_cast<QWidget *>(ed.c<QPushButton>("BitBtn1"))}) {
            // Each key goes to whichever widget has the focus, so every step starts where the last
            // one ended. The walk stops on the save button without pressing it, and nothing is
            // saved.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        // The code field has its own entry into the chain: Enter leads to the mnemonic and not to
        // the next field in the layout.
        ed.c<QLineEdit>("eclbh")->setFocus();
        QTest::keyClick(ed.c<QLineEdit>("eclbh"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ed.c<QLineEdit>("Edit2")));
        // the price takes digits, "-" and "." only
        ed.c<QLineEdit>("Edit4")->clear();
        // Sends real key presses, as setText would bypass the filter. The a and the x are dropped
        // and 12.5 remains.
        QTest::keyClicks(ed.c<QLineEdit>("Edit4"), QStringLiteral("1a2.5x"));
        QCOMPARE(ed.c<QLineEdit>("Edit4")->text(), QStringLiteral("12.5"));
        QVERIFY(env.ui.shown.isEmpty());
    }
};

// Supplies main() with an application object for the widgets. The moc file has to be included
// below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestDbMaterialEditor)
#include "test_db_materialeditor.moc"
