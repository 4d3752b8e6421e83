/*
 * Fills in a record editor form, saves it against a database table and reads the rows back to see
 * what was written. The fixture creates the table and a three-level category chain, ProbeEditor
 * builds the widgets and declares its fields on top of TRecordEditor, and the tests prepare the
 * form for a new or an existing row, type into it and save. Messages shown on the way are
 * collected in env.ui, which also holds the answers to questions, so an answer has to be queued
 * before the save that asks. The table is made with a plain CREATE TABLE, so each test starts with
 * its own TestEnv and calls createFixture once.
 */
#include "app/helpers/trecordeditor.h"
#include "core/lists/categoryfiling.h"
#include "core/data/recordstore.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "testenv.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

namespace {
// Shared by the editor's save rules and by the helpers that read and insert rows directly, so both
// sides agree on the columns. The rules receive its address; the description is a static local, so
// that pointer stays valid after the call.
const TableDesc &probeTable()
{
    using T = TableDesc::Type;
    static const QList<TableDesc::Column> own{
        {QStringLiteral("code"), T::Text},  {QStringLiteral("name"), T::Text},    {QStringLiteral("price"), T::Number},
        {QStringLiteral("qty"), T::Number}, {QStringLiteral("day"), T::DateTime}, {QStringLiteral("active"), T::Bool},
        {QStringLiteral("kind"), T::Text},  {QStringLiteral("note"), T::Text},    {QStringLiteral("cap"), T::Text},
    };
    // jiid and fid to fid8 are not in the list above: TCategoryFiling supplies them. The CREATE
    // TABLE in createFixture spells them out by hand, so a change to the filing columns has to be
    // repeated there.
    static const TableDesc desc(QStringLiteral("t_probe"),
                                TCategoryFiling::tableColumns(own, {{QStringLiteral("gen"), T::Text}}));
    return desc;
}

// A failed QVERIFY leaves only this function: the test is marked as failed, but its caller carries
// on without the complete fixture.
void createFixture(QSqlDatabase db)
{
    // The %...% marks stand for column types that differ between the engines; expand() fills them
    // in for the one in use, so a single statement serves both.
    QVERIFY(TestEnv::exec(
        db,
        SqlDialect::expand(
            db,
            QStringLiteral(
                "CREATE TABLE t_probe (code VARCHAR(20), name VARCHAR(50), price %DOUBLE%, qty %DOUBLE%, "
                "day %DATETIME%, active BOOLEAN, kind VARCHAR(10), note VARCHAR(100), cap VARCHAR(50), jiid INTEGER, "
                "fid INTEGER, fid2 INTEGER, fid3 INTEGER, fid4 INTEGER, fid5 INTEGER, fid6 INTEGER, fid7 INTEGER, "
                "fid8 INTEGER, gen VARCHAR(20), iid %IDENTITY%)"))));
    // The index covers only rows with a non-empty code: a second 'P1' is refused, while several
    // rows with '' are accepted.
    QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE UNIQUE INDEX t_probe_code ON t_probe (code) WHERE code <> ''")));
    // categories 1 › 3 › 7
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("金属")}, QVariantList{3, 1, QStringLiteral("钢材")},
                            QVariantList{7, 3, QStringLiteral("板材")}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
}

QVariantMap stored(QSqlDatabase db, int iid) { return RecordStore(db, probeTable()).row(iid); }

// The whole row, as an opener reads it for the editor.
QSqlRecord record(QSqlDatabase db, int iid)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM t_probe WHERE iid = ?"));
    q.addBindValue(iid);
    // next() has to succeed before record() is taken, because the record carries field values only
    // while the query stands on a row. A failed statement and an iid that is not there both give
    // an empty record.
    return q.exec() && q.next() ? q.record() : QSqlRecord();
}

int rows(QSqlDatabase db) { return TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM t_probe")).toInt(); }

// The smallest editor: one field of each kind, a hidden field inside the Enter chain, a
// generated key ("G" and three digits, recorded in gen) and the four category labels.
class ProbeEditor : public TRecordEditor
{
public:
    // The widgets are made and named first, since the field list further down looks them up by
    // object name through w().
    ProbeEditor()
    {
        auto *form = new QFormLayout(this);
        // The widgets come without a parent; addRow() on the installed layout makes them children
        // of the editor, which then owns them and can find them by name. The caption given here is
        // also what messages call the field: nothing in the field list says 日期, yet a wrong date
        // is reported under that name.
        const auto add = [this, form](QWidget *w, const char *name, const char *caption) {
            w->setObjectName(QLatin1String(name));
            auto *label = new QLabel(QString::fromUtf8(caption), this);
            label->setBuddy(w);
            form->addRow(label, w);
            return w;
        };
        add(new QLineEdit, "name", "名称");
        add(new QLineEdit, "code", "编号");
        add(new QLineEdit, "spare", "备用");
        add(new QLineEdit, "price", "单价");
        add(new QLineEdit, "qty", "数量");
        add(new QLineEdit, "day", "日期");
        add(new QCheckBox, "active", "启用");
        auto *kind = static_cast<QComboBox *>(add(new QComboBox, "kind", "类型"));
        // The tests lean on these two items: 乙 is index 1, and 丙 is deliberately missing so that a
        // stored value outside the list can be tried.
        kind->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
        add(new QPlainTextEdit, "note", "备注");
        add(new QLineEdit, "gen", "自动编号");
        // These labels are never passed to the base class, which still fills them after
        // setCategory(), so it finds them by object name and the names must stay as they are.
        for (const char *name : {"lblNodeCaption", "lblNodeIndex", "lblParentCaption", "lblParentIndex"}) {
            auto *l = new QLabel(this);
            l->setObjectName(QLatin1String(name));
            form->addRow(l);
        }
        auto *generate = new QToolButton(this);
        generate->setObjectName(QStringLiteral("generate"));
        auto *saveButton = new QPushButton(QStringLiteral("保存"), this);
        saveButton->setObjectName(QStringLiteral("saveButton"));
        auto *cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        form->addRow(generate);
        form->addRow(saveButton, cancel);
        // A child hidden explicitly stays hidden when the form is shown. Without this, spare would
        // be an ordinary stop at step 2 and Enter would not go straight to price.
        findChild<QWidget *>(QStringLiteral("spare"))->hide();

        using K = Kind;
        // The order of the entries is the order of the checks: price stands before code, although
        // code comes earlier on the form, so with both empty it is the price that is reported. The
        // enter numbers are steps, and fields with the same number share one: name and code are
        // both 1, spare and price both 2, day is 3. Entries without a number are outside the
        // chain. spare has no column, so it takes part in the Enter chain without standing for a
        // stored value.
        setFields(
            {
                {.column = QStringLiteral("name"),
                 .widget = w("name"),
                 .kind = K::Text,
                 .required = QStringLiteral("名称不能为空！"),
                 .enter = 1},
                {.widget = w("spare"), .kind = K::Text, .enter = 2},
                {.column = QStringLiteral("price"),
                 .widget = w("price"),
                 .kind = K::Number,
                 .required = QStringLiteral("单价不能为空！"),
                 .enter = 2},
                {.column = QStringLiteral("day"), .widget = w("day"), .kind = K::Date, .enter = 3},
                {.column = QStringLiteral("code"),
                 .widget = w("code"),
                 .kind = K::Text,
                 .flags = Key | InsertOnly,
                 .required = QStringLiteral("编号不能为空！"),
                 .enter = 1},
                {.column = QStringLiteral("qty"), .widget = w("qty"), .kind = K::Number, .flags = KeptOnUpdate},
                {.column = QStringLiteral("active"), .widget = w("active"), .kind = K::YesNo},
                {.column = QStringLiteral("kind"), .widget = w("kind"), .kind = K::Combo},
                {.column = QStringLiteral("note"), .widget = w("note"), .kind = K::Text},
                {.column = QStringLiteral("gen"), .widget = w("gen"), .kind = K::Text, .flags = InsertOnly | KeptOnUpdate},
            },
            saveButton);
        setRules(QStringLiteral("编号已存在，更新吗？"));
        // The proposed key goes into code and, through the last argument, into gen as well. With
        // no rows the proposal is G001; once a row with gen G001 is stored, the next is G002.
        setKeyGenerator(
            generate,
            [] {
            return DocNumbers::Kind{"t_probe", "gen", QStringLiteral("G"), 3};
            },
            e("gen"));
    }
    // Separate from the constructor so that a test can replace the question afterwards. An empty
    // question means that a row with the same key is updated without asking. jf_qybcl is the table
    // the category chain is read from, and cap is the column that receives the category's caption.
    void setRules(const QString &question)
    {
        setSaveRules({&probeTable(), question, QStringLiteral("新增成功！"), QStringLiteral("修改成功！"),
                      QStringLiteral("jf_qybcl"), QStringLiteral("cap")});
    }
    QWidget *w(const char *name) { return child<QWidget>(this, name); }
    // For the line edits only; active, kind and note are other widget types and are reached
    // through w() or child<>().
    QLineEdit *e(const char *name) { return child<QLineEdit>(this, name); }
    // The category is given as caption and ID of the node, then caption and ID of its parent, and
    // has to match the fixture: 7 板材 under 3 钢材. prepareNew() also puts today's date into day, so
    // a test that wants another date sets it after this call.
    void openNew()
    {
        setCategory({QStringLiteral("板材"), QStringLiteral("7"), QStringLiteral("钢材"), QStringLiteral("3")});
        prepareNew();
        show();
    }
    void fill(const QString &name, const QString &code, const QString &price)
    {
        e("name")->setText(name);
        e("code")->setText(code);
        e("price")->setText(price);
    }
};

// Goes past the editor, so a test can place a row the open form knows nothing about. An iid of 0
// means the insert failed; the reason is written to the test log and the 0 handed on to the
// caller.
int insertRow(QSqlDatabase db, const QVariantMap &values)
{
    RecordStore store(db, probeTable());
    const int iid = store.insertRow(values);
    if (iid == 0)
        qWarning("%s", qPrintable(store.lastError()));
    return iid;
}
}

class TestDbRecordEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Qt Test runs this before each test function and each of its data rows, so session state left
    // by one does not reach the next.
    void init() { Session::reset(); }

    void newRecordIsFiledAndTheFormEmptied()
    {
        TestEnv env;
        createFixture(env.server());
        // Set before openNew(), which fills day from this clock; otherwise the expected date would
        // depend on the day the test runs.
        env.ui.fixedNow = QDateTime(QDate(2024, 5, 6), QTime(9, 0));
        ProbeEditor ed;
        ed.openNew();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus check at the end depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&ed));
        QList<int> saved;
        connect(&ed, &TRecordEditor::saved, this, [&saved](int iid) { saved << iid; });
        QCOMPARE(ed.e("day")->text(), QStringLiteral("2024-05-06"));
        ed.fill(QStringLiteral("钢板"), QStringLiteral("  P1 "), QStringLiteral("15800.25"));
        child<QCheckBox>(&ed, "active")->setChecked(true);
        child<QComboBox>(&ed, "kind")->setCurrentIndex(1);
        // the node labels only show the category handed over; the record is filed by the value
        QCOMPARE(child<QLabel>(&ed, "lblNodeCaption")->text(), QStringLiteral("板材"));
        QCOMPARE(child<QLabel>(&ed, "lblNodeIndex")->text(), QStringLiteral("7"));
        for (const char *name : {"lblNodeCaption", "lblNodeIndex", "lblParentCaption", "lblParentIndex"})
            child<QLabel>(&ed, name)->clear();
        ed.save();
        // Comparing the whole list also shows that nothing was asked: the key is new, so the
        // question about an existing one must not appear.
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QCOMPARE(saved.size(), 1);
        const QVariantMap r = stored(env.server(), saved.first());
        QCOMPARE(r.value(QStringLiteral("code")).toString(), QStringLiteral("P1"));   // the key trimmed
        QCOMPARE(r.value(QStringLiteral("price")).toDouble(), 15800.25);
        QCOMPARE(r.value(QStringLiteral("qty")).toDouble(), 0.0);   // empty number: 0
        // The clock stands at 09:00, but the field holds a date only, so midnight is stored.
        QCOMPARE(r.value(QStringLiteral("day")).toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        QCOMPARE(r.value(QStringLiteral("active")), QVariant(true));   // bool on both engines
        QCOMPARE(r.value(QStringLiteral("kind")).toString(), QStringLiteral("乙"));
        QCOMPARE(r.value(QStringLiteral("note")).toString(), QString());
        QCOMPARE(r.value(QStringLiteral("cap")).toString(), QStringLiteral("板材"));
        // jiid is the node 7, fid its parent 3 and fid2 the root 1. Only 7 and 3 were handed to
        // the form; the 1 is read from jf_qybcl, where 3 has the PID 1. The PID 0 of category 1
        // ends the chain, and the remaining columns are 0.
        const QList<int> filing = {7, 3, 1, 0, 0, 0, 0, 0, 0};
        const QStringList cols = TCategoryFiling::columns();
        for (int i = 0; i < cols.size(); ++i)
            QCOMPARE(r.value(cols[i]).toInt(), filing[i]);
        // open for the next record of the category: emptied, today's date, focus on the first step
        QVERIFY(ed.isVisible());
        for (const char *name : {"name", "code", "price", "qty"})
            QVERIFY2(ed.e(name)->text().isEmpty(), name);
        QCOMPARE(ed.e("day")->text(), QStringLiteral("2024-05-06"));
        QVERIFY(!child<QCheckBox>(&ed, "active")->isChecked());
        // Emptied means no item chosen, not a return to the first item.
        QCOMPARE(child<QComboBox>(&ed, "kind")->currentIndex(), -1);
        QCOMPARE(QApplication::focusWidget(), ed.w("name"));
    }

    // The first two rows leave several fields wrong at once, which is what shows the order; the
    // later ones have a single wrong field and try the kinds of bad input.
    void checksRunInTableOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("message");
        QTest::newRow("name first") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "名称不能为空！";
        QTest::newRow("then price") << "钢"
                                    << ""
                                    << ""
                                    << ""
                                    << "单价不能为空！";
        // A code made of blanks counts as empty.
        QTest::newRow("then key") << "钢"
                                  << " "
                                  << "3"
                                  << "2024-01-02"
                                  << "编号不能为空！";
        QTest::newRow("number") << "钢"
                                << "P1"
                                << "1.2.3"
                                << "2024-01-02"
                                << "“单价”不是有效的数字：1.2.3";
        QTest::newRow("exponent") << "钢"
                                  << "P1"
                                  << "1e5"
                                  << "2024-01-02"
                                  << "“单价”不是有效的数字：1e5";
        // The form of the date is right, but February 2024 has 29 days, so the calendar is checked
        // and not just the pattern.
        QTest::newRow("date") << "钢"
                              << "P1"
                              << "3"
                              << "2024-02-30"
                              << "“日期”不是有效的日期：2024-02-30";
    }
    void checksRunInTableOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, price);
        QFETCH(QString, day);
        QFETCH(QString, message);
        TestEnv env;
        createFixture(env.server());
        ProbeEditor ed;
        ed.openNew();
        ed.fill(name, code, price);
        // Comes after openNew(), replacing the date that was filled in there.
        ed.e("day")->setText(day);
        ed.save();
        // Exactly one message: save() stops at the first failed check. In the row "name first" the
        // empty price and code would otherwise add theirs.
        QCOMPARE(env.ui.texts(), QStringList{message});
        QCOMPARE(rows(env.server()), 0);
        QCOMPARE(ed.e("price")->text(), price);   // what was typed stays
    }

    // A new record whose key exists updates that row, after the question when there is one;
    // the key, the kept columns and the filing stay.
    void existingKeyUpdatesItsRow_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("asks") << "编号已存在，更新吗？";
        QTest::newRow("does not ask") << "";
    }
    void existingKeyUpdatesItsRow()
    {
        QFETCH(QString, question);
        TestEnv env;
        createFixture(env.server());
        // The row differs from the form wherever something must be kept: it is filed under 3 钢材
        // while the form opens for 7 板材, and its qty is 4.5 against the 99 typed below. Equal
        // values would let an unwanted overwrite pass unnoticed.
        const int iid = insertRow(env.server(), {{QStringLiteral("code"), QStringLiteral("P1")},
                                                 {QStringLiteral("name"), QStringLiteral("旧")},
                                                 {QStringLiteral("qty"), 4.5},
                                                 {QStringLiteral("jiid"), 3},
                                                 {QStringLiteral("cap"), QStringLiteral("钢材")}});
        QVERIFY(iid > 0);
        ProbeEditor ed;
        ed.setRules(question);
        ed.openNew();
        ed.fill(QStringLiteral("新"), QStringLiteral("P1"), QStringLiteral("0.1"));
        ed.e("qty")->setText(QStringLiteral("99"));
        int savedIid = 0;
        connect(&ed, &TRecordEditor::saved, this, [&savedIid](int i) { savedIid = i; });
        // Refused first, then accepted. After No the row must be unchanged and the form still
        // open; the second save() uses what was typed before, as nothing is filled in again.
        if (!question.isEmpty()) {
            env.ui.answers << QMessageBox::No;
            ed.save();
            QCOMPARE(env.ui.shown.last().text, question);
            QCOMPARE(env.ui.shown.last().title, QStringLiteral("询问"));
            QCOMPARE(stored(env.server(), iid).value(QStringLiteral("name")).toString(), QStringLiteral("旧"));
            QVERIFY(ed.isVisible());
            env.ui.answers << QMessageBox::Yes;
        }
        ed.save();
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        // After an update the form closes as accepted, whereas after an insert it stays open for
        // the next record.
        QCOMPARE(ed.result(), int(QDialog::Accepted));
        QCOMPARE(savedIid, iid);
        QCOMPARE(rows(env.server()), 1);
        const QVariantMap r = stored(env.server(), iid);
        QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("新"));
        QCOMPARE(r.value(QStringLiteral("price")).toDouble(), 0.1);
        // The 99 from the form is dropped, because qty is marked KeptOnUpdate.
        QCOMPARE(r.value(QStringLiteral("qty")).toDouble(), 4.5);
        QCOMPARE(r.value(QStringLiteral("jiid")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("cap")).toString(), QStringLiteral("钢材"));
    }

    void editFillsFromTheRowAndWritesUntouchedFieldsBack()
    {
        TestEnv env;
        createFixture(env.server());
        // The form shows only the date, so a time other than midnight reveals whether an untouched
        // field is rebuilt from its text: that would turn 14:30 into 00:00.
        const QDateTime day(QDate(2024, 3, 5), QTime(14, 30));
        const int iid = insertRow(env.server(), {{QStringLiteral("code"), QStringLiteral("P1")},
                                                 {QStringLiteral("name"), QStringLiteral("钢板")},
                                                 {QStringLiteral("price"), 1234567.5},
                                                 {QStringLiteral("qty"), 1e-7},
                                                 {QStringLiteral("day"), day},
                                                 {QStringLiteral("active"), true},
                                                 {QStringLiteral("kind"), QStringLiteral("丙")}});
        ProbeEditor ed;
        ed.prepareEdit(record(env.server(), iid));
        // QString::number() with its defaults would give 1.23457e+06 here and 1e-07 for qty. That
        // would lose digits, and the editor's own number check refuses exponents, so the values
        // have to appear in plain digits.
        QCOMPARE(ed.e("price")->text(), QStringLiteral("1234567.5"));
        QCOMPARE(ed.e("qty")->text(), QStringLiteral("0.0000001"));
        QCOMPARE(ed.e("day")->text(), QStringLiteral("2024-03-05"));
        QVERIFY(child<QCheckBox>(&ed, "active")->isChecked());
        QCOMPARE(child<QComboBox>(&ed, "kind")->currentIndex(), -1);   // not one of the items
        QVERIFY(ed.e("code")->isReadOnly());
        // The key of an existing row is fixed, so no new one can be generated for it either.
        QVERIFY(!child<QToolButton>(&ed, "generate")->isEnabled());
        ed.e("name")->setText(QStringLiteral("钢板2"));
        env.ui.answers << QMessageBox::Yes;
        ed.save();
        QCOMPARE(env.ui.texts().last(), QStringLiteral("修改成功！"));
        const QVariantMap r = stored(env.server(), iid);
        QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("钢板2"));
        QCOMPARE(r.value(QStringLiteral("price")).toDouble(), 1234567.5);
        QCOMPARE(r.value(QStringLiteral("day")).toDateTime(), day);   // time kept: the date was not touched
        QCOMPARE(r.value(QStringLiteral("active")), QVariant(true));
        QCOMPARE(r.value(QStringLiteral("kind")).toString(), QString());   // a fixed list writes its item or nothing

        // a new record after an edit: insert-only fields editable again
        ed.prepareNew();
        QVERIFY(!ed.e("code")->isReadOnly());
        QVERIFY(child<QToolButton>(&ed, "generate")->isEnabled());
    }

    // Saving an edit whose row has vanished must end in an error message; falling back to an
    // insert would bring back what someone else removed.
    void aRowDeletedMeanwhileIsSaidAndNotRecreated()
    {
        TestEnv env;
        createFixture(env.server());
        ProbeEditor ed;
        const int iid = insertRow(env.server(), {{QStringLiteral("code"), QStringLiteral("P1")},
                                                 {QStringLiteral("name"), QStringLiteral("钢板")},
                                                 {QStringLiteral("price"), 3.0}});
        ed.prepareEdit(record(env.server(), iid));
        // Shown explicitly, since prepareEdit() is not relied on for that and the last check asks
        // whether the form is still visible.
        ed.show();
        // Happens behind the form's back: it still holds the values and the identity of the row it
        // was filled from, so the update finds nothing to change.
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DELETE FROM t_probe")));
        env.ui.clear();
        env.ui.answers << QMessageBox::Yes;
        ed.save();
        QVERIFY2(env.ui.lastText().contains(QStringLiteral("已不存在")), qPrintable(env.ui.lastText()));
        QCOMPARE(env.ui.shown.last().icon, QMessageBox::Critical);
        QCOMPARE(rows(env.server()), 0);
        QVERIFY(ed.isVisible());
    }

    // Enter walks name or code → price (the hidden field is skipped) → day → save, where it
    // saves; outside the chain it does nothing; no button is a default button.
    void enterChain()
    {
        TestEnv env;
        createFixture(env.server());
        ProbeEditor ed;
        ed.openNew();
        QVERIFY(QTest::qWaitForWindowActive(&ed));
        // Push buttons in a dialog are autoDefault unless told otherwise, and Enter in a line edit
        // would then press one of them, whatever the chain says.
        for (QPushButton *b : ed.findChildren<QPushButton *>())
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        // All required fields are filled, so a save set off by mistake from a field outside the
        // chain would succeed and show up as a row.
        ed.fill(QStringLiteral("钢板"), QStringLiteral("P1"), QStringLiteral("3"));
        for (const char *outside : {"qty", "note", "kind", "active"}) {
            ed.w(outside)->setFocus();
            QTest::keyClick(ed.w(outside), Qt::Key_Return);
        }
        QCOMPARE(rows(env.server()), 0);
        QCOMPARE(env.ui.texts(), QStringList());
        // Starts from code, which shares step 1 with name, so the next stop is price and not the
        // other field of the same step. Each key goes to whichever widget has the focus, so a step
        // that fails to move it breaks the ones after.
        ed.w("code")->setFocus();
        for (const char *expected : {"price", "day", "saveButton"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), ed.w(expected));
        }
        // The keypad sends Key_Enter, a different key from the Key_Return used so far; both have
        // to work, here on the save button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        QCOMPARE(rows(env.server()), 1);
    }

    // A generated key another desk saved meanwhile is proposed afresh, never an update.
    void generatedKeyTakenMeanwhile()
    {
        TestEnv env;
        createFixture(env.server());
        ProbeEditor ed;
        ed.openNew();
        QTest::mouseClick(child<QToolButton>(&ed, "generate"), Qt::LeftButton);
        QCOMPARE(ed.e("code")->text(), QStringLiteral("G001"));
        QCOMPARE(ed.e("gen")->text(), QStringLiteral("G001"));
        // Stored after the form proposed G001 and before it saves, as a second user would do it.
        const int theirs = insertRow(env.server(), {{QStringLiteral("code"), QStringLiteral("G001")},
                                                    {QStringLiteral("gen"), QStringLiteral("G001")},
                                                    {QStringLiteral("name"), QStringLiteral("他人的")}});
        // The fields are set one by one because fill() would also write code and replace the
        // generated key.
        ed.e("name")->setText(QStringLiteral("我的"));
        ed.e("price")->setText(QStringLiteral("2"));
        env.ui.answers << QMessageBox::Yes;   // were it asked to update, it would overwrite
        ed.save();
        // The only message is the notice of the new number. No question appears, and this save()
        // ends with the proposal, so the user sees G002 before saving again.
        QCOMPARE(env.ui.texts(),
                 QStringList{DocNumbers::reproposedText(QStringLiteral("G001"), QStringLiteral("G002"))});
        QCOMPARE(ed.e("code")->text(), QStringLiteral("G002"));
        QCOMPARE(ed.e("gen")->text(), QStringLiteral("G002"));
        QCOMPARE(stored(env.server(), theirs).value(QStringLiteral("name")).toString(), QStringLiteral("他人的"));
        env.ui.clear();
        ed.save();
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("新增成功！")});
        // The other row and the new one: the second save() inserted G002 instead of changing G001.
        QCOMPARE(rows(env.server()), 2);
    }
};

// Supplies main() with the application object the widgets need. The .moc include after it belongs
// to the Q_OBJECT class above: being declared in a .cpp, its generated code has to be compiled in
// here.
QTEST_MAIN(TestDbRecordEditor)
#include "test_db_recordeditor.moc"
