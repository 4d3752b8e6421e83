/*
 * Clicks through the hidden parts panel of the cost window and compares the messages, the grids
 * and the table rows that result. Apart from the last one, a test builds a Desk with a fixed clock
 * and the fixture, then opens its windows. Handlers for the dialogs are queued before the button
 * is clicked, because the click runs them and returns only when they are done. A handler can't
 * abort the test, so its checks gather in a shared list that is emptied before each test and
 * reported after it. What a handler sees on screen is copied into local lists and compared once
 * the click has returned.
 */
#include "app/helpers/tlistgrid.h"
#include "core/data/apppaths.h"
#include "core/files/attachments.h"
#include "core/costing/partstore.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "costing/tformgygl2.h"
#include "desk.h"
#include "twopartproduct.h"
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The desk's fixed clock. The part editor is expected to propose its date, 2024-05-06, and the
// fixture counts the delivery dates from it.
const QDateTime Now(QDate(2024, 5, 6), QTime(9, 30));
const QString Bracket = QStringLiteral("00730001");   // 安装支架
const QString Housing = QStringLiteral("00730002");   // 电机壳体
// Both products hold a part with this document number, so a query on djh alone finds two rows.
// Ordered by cpbh, the row of Bracket comes first.
const QString BasePlate = QStringLiteral("L0010000007");

// Two products; the base plate LJ-07 of 安装支架 with two material lines, a process line and
// its unit costs, and a copy of it in 电机壳体 under the same document number; the side plate
// LJ-08 of 安装支架; two planners.
void fixture(QSqlDatabase db)
{
    // The helper macros return from this function only, so a failed insert is recorded as a
    // failure while the calling test runs on.
    const QString product = QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, khmc, jhrq, zt, sfxz) "
                                           "VALUES (?, ?, ?, ?, ?, '待报价', ?)");
    QVERIFY(TestEnv::exec(
        db, product,
        {"20240070000001", Bracket, "安装支架", "华东机械厂", SqlDialect::toDb(db, Now.date().addDays(10)), false}));
    QVERIFY(TestEnv::exec(
        db, product,
        {"20240070000002", Housing, "电机壳体", "南方模具", SqlDialect::toDb(db, Now.date().addDays(30)), false}));
    // These names fill the planner box of the part editor, which partEditor expects to hold
    // exactly two entries.
    for (const char *name : {"张三", "李四"})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_ygb (ygxm) VALUES (?)"), {name}));
    const QString part =
        QStringLiteral("INSERT INTO g_gyljxxb (djh, ljbh, ljmc, cpbh, zsl, gyr) VALUES (?, ?, ?, ?, ?, ?)");
    // The order and number of these three inserts matter: partEditor picks out the parts it added
    // with iid > 3. The highest document number here, L0010000008, also decides that the next new
    // part gets L0010000009.
    QVERIFY(TestEnv::exec(db, part, {BasePlate, "LJ-07", "底板", Bracket, 2, "张三"}));
    QVERIFY(TestEnv::exec(db, part, {"L0010000008", "LJ-08", "侧板", Bracket, 1, "李四"}));
    QVERIFY(TestEnv::exec(db, part, {BasePlate, "LJ-07", "底板", Housing, 2, "张三"}));
    for (const QString &cpbh : {Bracket, Housing}) {
        // Each line starts at quantity 2, the same as zsl of the part, so quantity() can scale the
        // totals by new / 2. The bound values go to clmc, zzl, clje, zmj, khszlz and sclje in that
        // order.
        const QString line =
            QStringLiteral("INSERT INTO g_gyclxxb (cpbh, ljbh_djh, ljbh, ljmc, clmc, sl, zzl, clje, zmj, "
                           "khszlz, sclje) VALUES (?, ?, 'LJ-07', '底板', ?, 2, ?, ?, ?, ?, ?)");
        QVERIFY(TestEnv::exec(db, line, {cpbh, BasePlate, "冷轧板 SPCC", 10, 50, 3.5, 0.75, 15800.25}));
        QVERIFY(TestEnv::exec(db, line, {cpbh, BasePlate, "圆钢 45#", 7.25, 31.5, 1.125, 0.4, 0}));
        QVERIFY(TestEnv::exec(db,
                              QStringLiteral("INSERT INTO g_gygxmcb (cpbh, ljbh_djh, ljbh, ljmc, gxmc, jgje) "
                                             "VALUES (?, ?, 'LJ-07', '底板', '铣削', 36.5)"),
                              {cpbh, BasePlate}));
        // This table gets no part name, which is why rename() checks it apart from the tables that
        // carry ljmc.
        QVERIFY(TestEnv::exec(
            db, QStringLiteral("INSERT INTO g_cpxxbhljb (cpbh, ljbh_djh, ljbh, ljsl) VALUES (?, ?, 'LJ-07', 2)"),
            {cpbh, BasePlate}));
        // A table name can't be bound as a parameter, so it is put into the text with arg().
        for (const char *t : {"g_cpbjmxb", "g_cpbjmxbbakz"})
            QVERIFY(TestEnv::exec(
                db,
                QStringLiteral("INSERT INTO %1 (cpbh, ljbh_djh, ljbh, ljmc) VALUES (?, ?, 'LJ-07', '底板')").arg(QLatin1String(t)),
                {cpbh, BasePlate}));
    }
    // Only Bracket gets a drawing. Its path is a mere placeholder; deleteLeavesTheProgramsFiles()
    // points it at real files.
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO dd_bjwjb (cpbh, ljbh, ljbh_djh, ljmc, wjpath, wjm) "
                                         "VALUES (?, 'LJ-07', ?, '底板', 'x', '底板.dwg')"),
                          {Bracket, BasePlate}));
}

using TwoPartProduct::rows;

// The cost window with 安装支架 current and its parts listed in the hidden panel.
struct PartsWindow {
    TFormgygl2 w;
    // Belongs to w and is looked up only after w is shown; don't delete it or keep it beyond this
    // struct.
    TListGrid *parts;
    PartsWindow()
    {
        w.show();
        parts = child<TListGrid>(&w, "DBGridEh1");
        auto *products = child<TListGrid>(&w, "dbgrid1");
        // The product has to be current before the click slot is called, since that slot lists the
        // parts of the chosen product.
        products->setCurrentRowIndex(products->gridModel()->locateRow(QStringLiteral("cpbh"), Bracket, false, false));
        // The slot is found by its name at run time, so the compiler won't notice when it is
        // renamed.
        QMetaObject::invokeMethod(&w, "dbgrid1CellClick");
    }
    // The panel is never shown, so its buttons are clicked the only way they can be.
    void button(const char *name) { child<QPushButton>(&w, name)->click(); }
    // Makes the part current in the grid without any click. Call it again after an action that
    // reloads the list, as deletePart() does after the refused question.
    void choosePart(const QString &ljbh)
    {
        parts->setCurrentRowIndex(parts->gridModel()->locateRow(QStringLiteral("ljbh"), ljbh, false, false));
    }
    // Reads the grid, not the table, in the order shown. A comparison with it therefore also
    // proves that the panel was reloaded after a change.
    QStringList partNumbers() const
    {
        QStringList out;
        for (int r = 0; r < parts->rowCount(); ++r)
            out << parts->value(r, QStringLiteral("ljbh")).toString();
        return out;
    }
};

// Inside a dialog handler: a failed check is kept and reported after the dialog.
QStringList failed;
// QVERIFY ends with a bare return, which a handler returning int can't contain. This macro keeps
// the text of the failed condition and lets the handler go on, so the dialog still gets closed.
// The do/while makes it one statement, usable after an if without braces.
#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            failed << QStringLiteral(#cond);                                                                           \
    } while (false)

// Fits the part editor and the quantity dialog. Elsewhere BitBtn1 means something else: in the
// drawings window it opens the dialog for a new drawing, and there it chooses the file.
void save(QDialog *d) { child<QPushButton>(d, "BitBtn1")->click(); }
// setText emits textChanged but not textEdited, so code that hangs on the latter doesn't run here
// as it would for real typing.
void set(QDialog *d, const char *field, const QString &text) { child<QLineEdit>(d, field)->setText(text); }
QString text(QDialog *d, const char *field) { return child<QLineEdit>(d, field)->text(); }
}

class TestDbParts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init()
    {
        // Qt calls init before every test function and again for every data row, so no row
        // inherits the session or the failed checks of the one before.
        Session::reset();
        failed.clear();
    }
    // Runs after a test that failed as well, so the checks kept by CHECK are reported in either
    // case.
    void cleanup() { QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n')))); }

    // The editor refuses empty fields and a number the product has; a part saved without
    // "自动编号" still gets a document number; "自动编号" puts one number in both fields; the
    // panel lists each new part; the planners are the staff names.
    void partEditor()
    {
        // One editor stays open for the whole sequence: three refused saves, a good one, a
        // numbered one, then a duplicate. The expected messages below follow exactly that order.
        Desk desk(Now, fixture);
        PartsWindow win;
        QCOMPARE(win.partNumbers(), (QStringList{"LJ-07", "LJ-08"}));
        QStringList afterSave;
        desk.env.ui.dialogs << [&](QDialog *d) -> int {
            CHECK(d->windowTitle() == QStringLiteral("编辑零件信息"));
            CHECK(text(d, "Edit3") == Bracket);
            CHECK(text(d, "Edit4") == QStringLiteral("安装支架"));
            CHECK(text(d, "Edit5") == QStringLiteral("2024-05-06"));
            auto *planner = child<QComboBox>(d, "cbgy");
            CHECK(planner->count() == 2);
            CHECK(planner->findText(QStringLiteral("张三")) >= 0 && planner->findText(QStringLiteral("李四")) >= 0);
            // Number and name are both empty here, yet only the number is complained about: a
            // refusal stops at the first field that fails.
            save(d);
            set(d, "Edit1", QStringLiteral("  LJ-09 "));
            // The blanks around LJ-09 are typed on purpose; the stored number is expected without
            // them.
            save(d);
            set(d, "Edit2", QStringLiteral("支撑板"));
            set(d, "Edit5", QString());
            save(d);
            set(d, "Edit5", QStringLiteral("2024-05-06"));
            planner->setCurrentText(QStringLiteral("李四"));
            // With the quantity left empty the part is stored with zsl 1, and its document number
            // L0010000009 is drawn during the save.
            save(d);   // no "自动编号", no quantity
            // The four fields are joined into one entry, so a single empty string proves that all
            // of them were cleared for the next part.
            afterSave << text(d, "Edit1") + text(d, "Edit2") + text(d, "Edit9") + text(d, "edjh");
            // Read while the editor is still open: the panel behind it must list the new part
            // already.
            afterSave << win.partNumbers().join(QLatin1Char(','));
            // The save before has used L0010000009, so the number drawn now is L0010000010, and it
            // appears as part number and document number alike.
            child<QPushButton>(d, "BitBtn8")->click();
            afterSave << text(d, "Edit1") << text(d, "edjh");
            set(d, "Edit2", QStringLiteral("加强筋"));
            set(d, "Edit9", QStringLiteral("2.5"));
            save(d);
            set(d, "Edit1", QStringLiteral("LJ-07"));
            set(d, "Edit2", QStringLiteral("底板"));
            // LJ-07 belongs to this product since the fixture, so this save is refused and adds no
            // row.
            save(d);
            child<QPushButton>(d, "BitBtn2")->click();
            return d->result();
        };
        win.button("BitBtn2");
        QCOMPARE(desk.env.ui.texts(), (QStringList{"零件编号不能为空！", "零件名称不能为空！", "日期不能为空！",
                                                   "新增成功", "新增成功", "存在同一产品里存在相同零件编号，不能保存"}));
        QCOMPARE(afterSave, (QStringList{"", "LJ-07,LJ-08,LJ-09", "L0010000010", "L0010000010"}));
        // rows() gives each record as one string with its columns joined by "|". Just two records
        // may follow the fixture's three, one for each save that succeeded.
        QCOMPARE(
            rows(desk.db,
                 QStringLiteral("SELECT djh, ljbh, ljmc, zsl, gyr, czy FROM g_gyljxxb WHERE cpbh = ? AND iid > 3 "
                                "ORDER BY iid"),
                 {Bracket}),
            (QStringList{"L0010000009|LJ-09|支撑板|1|李四|admin", "L0010000010|L0010000010|加强筋|2.5|李四|admin"}));
        // the same number in another product is another part
        NewPart other{QString(), QStringLiteral("LJ-08"), QStringLiteral("侧板"), Housing};
        other.drq = Now;
        // LJ-08 exists in Bracket but not in Housing, so the insert goes through. The empty djh of
        // the passed part is filled in by the call, which continues the numbering at L0010000011
        // across products.
        QCOMPARE(PartStore(desk.db).insertPart(other), PartStore::Saved::Done);
        QCOMPARE(other.djh, QStringLiteral("L0010000011"));
        QVERIFY(desk.env.ui.unexpected.isEmpty());
    }

    void partEditorRefuses_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        // Each row has one bad field and a good other one, so the message can only come from the
        // bad one. This date has the right shape but names a day that doesn't exist.
        QTest::newRow("no date") << "2024-02-30"
                                 << "2.5"
                                 << "“2024-02-30”不是有效的日期！";
        QTest::newRow("blank date") << "   "
                                    << "2.5"
                                    << "日期不能为空！";
        QTest::newRow("no number") << "2024-05-06"
                                   << "2,5"
                                   << "制作数量格式不对！";
        QTest::newRow("exponent") << "2024-05-06"
                                  << "1e3"
                                  << "制作数量格式不对！";
        QTest::newRow("not a number") << "2024-05-06"
                                      << "nan"
                                      << "制作数量格式不对！";
    }
    // A refused date or quantity of a new part is said as before and writes nothing; an
    // exponent or "nan" is no quantity.
    void partEditorRefuses()
    {
        QFETCH(QString, date);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        Desk desk(Now, fixture);
        PartsWindow win;
        desk.env.ui.dialogs << [&](QDialog *d) -> int {
            set(d, "Edit1", QStringLiteral("LJ-09"));
            set(d, "Edit2", QStringLiteral("支撑板"));
            set(d, "Edit5", date);
            set(d, "Edit9", quantity);
            save(d);
            child<QPushButton>(d, "BitBtn2")->click();
            return d->result();
        };
        win.button("BitBtn2");
        // Exactly one message is expected: the refused save says one thing and closing the editor
        // says nothing.
        QCOMPARE(desk.env.ui.texts(), QStringList{message});
        QCOMPARE(win.partNumbers(), (QStringList{"LJ-07", "LJ-08"}));
        QVERIFY(desk.env.ui.unexpected.isEmpty());
    }

    // The hidden ">>>" takes over a part of any product: none found, one found, or picked.
    void takeOver()
    {
        // Two handlers are queued up front: the first serves the editor, the second the pick list
        // that opens inside it. The pick list comes up only at the third search, so the order of
        // the queue fits.
        Desk desk(Now, fixture);
        PartsWindow win;
        QStringList taken;
        desk.env.ui.dialogs << [&](QDialog *d) -> int {
            set(d, "Edit1", QStringLiteral("齿轮"));
            // No part matches, which gives the only message of this test.
            child<QPushButton>(d, "BitBtn4")->click();
            set(d, "Edit1", QStringLiteral("LJ-08"));
            // LJ-08 matches a single part, so number and name are filled in without a pick list.
            child<QPushButton>(d, "BitBtn4")->click();
            taken << text(d, "Edit1") + text(d, "Edit2");
            set(d, "Edit1", QStringLiteral("板"));
            // This text is found in the part names: 底板 in both products and 侧板 once, hence three
            // rows to pick from. The click returns only after the pick list is closed, so its row
            // count "3" enters the list before the fields read next.
            child<QPushButton>(d, "BitBtn4")->click();
            taken << text(d, "Edit1") + text(d, "Edit2");
            child<QPushButton>(d, "BitBtn2")->click();
            return d->result();
        };
        desk.env.ui.dialogs << [&](QDialog *pick) -> int {
            auto *grid = child<TListGrid>(pick, "DBGrid1");
            taken << QString::number(grid->rowCount());
            // Row 2 counts from zero and is the third match, 侧板.
            grid->setCurrentRowIndex(2);
            child<QPushButton>(pick, "BitBtn1")->click();
            return pick->result();
        };
        win.button("BitBtn2");
        QCOMPARE(desk.env.ui.texts(), QStringList{"没有查询到您需要的记录！"});
        QCOMPARE(taken, (QStringList{"LJ-08侧板", "3", "LJ-08侧板"}));
    }

    // Deleting a part takes its lines and unit costs in this product only; drawings stay.
    void deletePart()
    {
        Desk desk(Now, fixture);
        PartsWindow win;
        win.choosePart(QStringLiteral("LJ-07"));
        // The answers are used up in order: the first click is declined and must change nothing,
        // the second one deletes.
        desk.env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        win.button("BitBtn4");
        QCOMPARE(win.partNumbers(), (QStringList{"LJ-07", "LJ-08"}));
        win.choosePart(QStringLiteral("LJ-07"));
        win.button("BitBtn4");
        QCOMPARE(desk.env.ui.texts(), (QStringList(2, QStringLiteral("您确定要删除你选择的这条零件记录吗？"))));
        QCOMPARE(win.partNumbers(), QStringList{"LJ-08"});
        // After the delete only Housing's rows may be left. The material table has two lines for
        // the part, so Housing appears twice there and once in the others.
        for (const char *t : {"g_gyljxxb", "g_gyclxxb", "g_gygxmcb", "g_cpxxbhljb"})
            QCOMPARE(rows(desk.db,
                          QStringLiteral("SELECT cpbh FROM %1 WHERE ljbh = 'LJ-07' ORDER BY cpbh").arg(QLatin1String(t))),
                     QStringList(t == QByteArray("g_gyclxxb") ? 2 : 1, Housing));
        QCOMPARE(rows(desk.db, QStringLiteral("SELECT wjm FROM dd_bjwjb")), QStringList{"底板.dwg"});
    }

    // A rename refuses another part's number, then reaches every copy of this product's
    // part; the other product's copy and the drawings keep the old number.
    void rename()
    {
        Desk desk(Now, fixture);
        PartsWindow win;
        win.choosePart(QStringLiteral("LJ-07"));
        desk.env.ui.dialogs << [&](QDialog *d) -> int {
            CHECK(d->windowTitle() == QStringLiteral("修改零件图号资料"));
            CHECK(child<QComboBox>(d, "cbgy")->currentText() == QStringLiteral("张三"));
            CHECK(text(d, "edjh") == BasePlate);
            set(d, "Edit1", QStringLiteral("LJ-08"));
            // LJ-08 is the other part of this product, so the save is refused and the dialog stays
            // usable for the second try.
            save(d);
            set(d, "Edit1", QStringLiteral(" LJ-07A "));
            set(d, "Edit2", QStringLiteral("加厚底板"));
            child<QComboBox>(d, "cbgy")->setCurrentText(QStringLiteral("李四"));
            save(d);
            return d->result();
        };
        win.button("BitBtn3");
        QCOMPARE(desk.env.ui.texts(), (QStringList{"存在同一产品里存在相同零件编号，不能保存", "修改成功！"}));
        QCOMPARE(win.partNumbers(), (QStringList{"LJ-07A", "LJ-08"}));
        // Both copies share this djh, so the rename has to go by product as well; by djh alone it
        // would change the Housing row too.
        QCOMPARE(rows(desk.db, QStringLiteral("SELECT ljbh, ljmc, gyr FROM g_gyljxxb WHERE djh = ? ORDER BY cpbh"),
                      {BasePlate}),
                 (QStringList{"LJ-07A|加厚底板|李四", "LJ-07|底板|张三"}));
        // DISTINCT folds the two material lines of a product into one row if they agree. A line
        // the rename missed would show up as an extra row and fail the comparison.
        for (const char *t : {"g_gyclxxb", "g_gygxmcb", "g_cpbjmxb", "g_cpbjmxbbakz"})
            QCOMPARE(rows(desk.db,
                          QStringLiteral("SELECT DISTINCT cpbh, ljbh, ljmc FROM %1 ORDER BY cpbh").arg(QLatin1String(t))),
                     (QStringList{Bracket + "|LJ-07A|加厚底板", Housing + "|LJ-07|底板"}));
        QCOMPARE(rows(desk.db, QStringLiteral("SELECT cpbh, ljbh FROM g_cpxxbhljb ORDER BY cpbh")),
                 (QStringList{Bracket + "|LJ-07A", Housing + "|LJ-07"}));
        // The drawing still carries LJ-07 although its part is now LJ-07A.
        QCOMPARE(rows(desk.db, QStringLiteral("SELECT ljbh FROM dd_bjwjb")), QStringList{"LJ-07"});
    }

    void quantityRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "制作数量不能为空！";
        QTest::newRow("no number") << "abc"
                                   << "制作数量格式不对！";
        // Blanks count as empty, not as a badly formed number.
        QTest::newRow("blank") << "   "
                               << "制作数量不能为空！";
        QTest::newRow("exponent") << "1e3"
                                  << "制作数量格式不对！";
        QTest::newRow("zero") << "0"
                              << "制作数量不能为 0 ！";
        // Zero is judged by value, not by the typed text: "0.0" gets the same message as "0".
        QTest::newRow("zero point zero") << "0.0"
                                         << "制作数量不能为 0 ！";
    }
    // A refused quantity writes nothing.
    void quantityRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Desk desk(Now, fixture);
        PartsWindow win;
        win.choosePart(QStringLiteral("LJ-07"));
        desk.env.ui.dialogs << [&](QDialog *d) -> int {
            // In this dialog Edit5 holds the quantity, while in the part editor Edit5 is the date
            // and Edit9 the quantity.
            CHECK(text(d, "Edit5") == QStringLiteral("2"));
            set(d, "Edit5", typed);
            save(d);
            child<QPushButton>(d, "BitBtn2")->click();
            return d->result();
        };
        win.button("BitBtn10");
        QCOMPARE(desk.env.ui.texts(), QStringList{message});
        QCOMPARE(rows(desk.db, QStringLiteral("SELECT zsl FROM g_gyljxxb WHERE djh = ? ORDER BY cpbh"), {BasePlate}),
                 (QStringList{"2", "2"}));
    }

    void quantity_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("lines");   // sl|zzl|clje|zmj|khszlz|sclje of the two lines
        // The factor is 4 / 2 = 2, so every total doubles: 10 becomes 20, 3.5 becomes 7 and
        // 15800.25 becomes 31600.5. A total of 0 stays 0.
        QTest::newRow("2 to 4 doubles") << "4" << QStringList{"4|20|100|7|1.5|31600.5", "4|14.5|63|2.25|0.8|0"};
        // The factor is 3 / 2 = 1.5. It shows the rounding to three decimals: 1.125 * 1.5 = 1.6875
        // is expected as 1.688, while 23700.375 fits as it is.
        QTest::newRow("2 to 3") << "3" << QStringList{"3|15|75|5.25|1.125|23700.375", "3|10.875|47.25|1.688|0.6|0"};
        // The factor is 1: the save still reports success and the totals must come out unchanged.
        QTest::newRow("same again") << "2" << QStringList{"2|10|50|3.5|0.75|15800.25", "2|7.25|31.5|1.125|0.4|0"};
    }
    // The totals of the part's material lines follow new / old quantity; the other
    // product's copy keeps its own.
    void quantity()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, lines);
        Desk desk(Now, fixture);
        PartsWindow win;
        win.choosePart(QStringLiteral("LJ-07"));
        desk.env.ui.dialogs << [&](QDialog *d) -> int {
            set(d, "Edit5", typed);
            save(d);
            return d->result();
        };
        win.button("BitBtn10");
        QCOMPARE(desk.env.ui.texts(), QStringList{"修改成功！"});
        QCOMPARE(rows(desk.db, QStringLiteral("SELECT zsl FROM g_gyljxxb WHERE djh = ? ORDER BY cpbh"), {BasePlate}),
                 (QStringList{typed, "2"}));
        // Sorting by iid keeps the lines in the order the fixture inserted them, which the
        // expected lists rely on.
        const QString select = QStringLiteral("SELECT sl, zzl, clje, zmj, khszlz, sclje FROM g_gyclxxb WHERE cpbh = ? "
                                              "ORDER BY iid");
        QCOMPARE(rows(desk.db, select, {Bracket}), lines);
        QCOMPARE(rows(desk.db, select, {Housing}),
                 (QStringList{"2|10|50|3.5|0.75|15800.25", "2|7.25|31.5|1.125|0.4|0"}));
    }

    // Drawings: two files of one name are stored apart; a delete removes only its own copy;
    // a missing file is refused; a part click lists that part's files only.
    void drawings()
    {
        Desk desk(Now, fixture);
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(outside.filePath("a")) && QDir().mkpath(outside.filePath("b")));
        // Both files have the same name in different folders, so their copies collide in the
        // product's folder.
        const QString first = outside.filePath("a/part.dwg"), second = outside.filePath("b/part.dwg");
        for (const QString &f : {first, second}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file contains its own path, so the copy that is left at the end can be traced
            // back to its source.
            file.write(f.toUtf8());
        }
        PartsWindow win;
        win.choosePart(QStringLiteral("LJ-08"));
        QStringList listed;
        // Builds a handler for one "new drawing" dialog. Path and title are captured by value
        // because the handler runs long after this call has returned; the references are to locals
        // of the test, which outlive it.
        auto choose = [&](const QString &path, const QString &title) {
            return [&, path, title](QDialog *d) -> int {
                CHECK(text(d, "Edit1") == QStringLiteral("侧板"));
                // The file name has to be queued before the click, because the file dialog opened
                // by that click takes it.
                desk.env.ui.fileNames << path;
                child<QPushButton>(d, "BitBtn1")->click();
                // An empty title leaves what the dialog filled in itself; the list then shows the
                // file name, part.dwg.
                if (!title.isEmpty())
                    set(d, "Edit2", title);
                // The remark counts the snapshots taken so far: 第1版 for the first drawing, 第2版 for
                // the second.
                child<QPlainTextEdit>(d, "Memo1")->setPlainText(QStringLiteral("第%1版").arg(listed.size() + 1));
                child<QPushButton>(d, "BitBtn2")->click();
                return d->result();
            };
        };
        desk.env.ui.dialogs << [&](QDialog *w) -> int {
            CHECK(w->windowTitle() == QStringLiteral("关联图纸管理"));
            CHECK(text(w, "Edit2") == QStringLiteral("华东机械厂"));
            auto *files = child<TListGrid>(w, "DBGridEh2");
            auto titles = [files] {
                QStringList out;
                for (int r = 0; r < files->rowCount(); ++r)
                    out << files->value(r, QStringLiteral("wjm")).toString() + "|"
                               + files->value(r, QStringLiteral("bzsm")).toString();
                return out.join(QLatin1Char(','));
            };
            // Queued while the drawings window is already running; each pass of the loop below
            // opens one dialog and uses up one handler.
            desk.env.ui.dialogs << choose(first, QString()) << choose(second, QStringLiteral("侧板 B 版"))
                                << choose(outside.filePath("gone.dwg"), QString());
            // The third file doesn't exist, so its pass must leave the list as it was after the
            // second.
            for (int i = 0; i < 3; ++i) {
                child<QPushButton>(w, "BitBtn1")->click();
                listed << titles();
            }
            files->setCurrentRowIndex(0);
            // Opens the first drawing before it is deleted; the address it was opened with is
            // checked further down.
            child<QPushButton>(w, "BitBtn3")->click();
            desk.env.ui.answers << QMessageBox::Yes;
            child<QPushButton>(w, "BitBtn2")->click();
            listed << titles();
            // the other part's files
            auto *parts = child<TListGrid>(w, "DBGridEh1");
            // Row 0 is LJ-07. Setting the row isn't the click itself, so the slot is called by
            // name, as with the products.
            parts->setCurrentRowIndex(0);
            QMetaObject::invokeMethod(w, "DBGridEh1CellClick");
            listed << text(w, "Edit4") + ":" + titles();
            return QDialog::Rejected;
        };
        win.button("BitBtn11");
        QCOMPARE(listed, (QStringList{"part.dwg|第1版", "part.dwg|第1版,侧板 B 版|第2版",
                                      "part.dwg|第1版,侧板 B 版|第2版", "侧板 B 版|第2版", "LJ-07:底板.dwg|"}));
        QCOMPARE(desk.env.ui.texts(), (QStringList{"请选择文件", "您确定要删除你选择的这条记录吗？"}));
        const QString folder = desk.env.path(Bracket);
        // The first copy took the name part.dwg, so the second was stored as "part (2).dwg".
        // Deleting the first drawing leaves just that one.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"part (2).dwg"});
        QFile kept(folder + "/part (2).dwg");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(kept.readAll()), second);
        // The chosen files themselves must survive: they are copied, not moved, and the delete
        // touches the stored copy only.
        QVERIFY(QFile::exists(first) && QFile::exists(second));
        QCOMPARE(desk.env.ui.opened.size(), 1);
        QCOMPARE(desk.env.ui.opened.first().toLocalFile(), folder + "/part.dwg");
        QCOMPARE(rows(desk.db, QStringLiteral("SELECT ljbh, ljbh_djh, ljmc FROM dd_bjwjb WHERE cpbh = ? AND ljbh = 'LJ-08'"),
                      {Bracket}),
                 QStringList{"LJ-08|L0010000008|侧板"});
    }

    // A drawing row whose path another desk pointed at the program's own files: "删除" removes
    // the row and leaves the file.
    void deleteLeavesTheProgramsFiles()
    {
        Desk desk(Now, fixture);
        // The second path starts in the product's folder and climbs out through "..", so a
        // comparison of the text's beginning alone would take it for one of the product's
        // drawings.
        QStringList files{AppPaths::localDatabaseFile(), desk.env.path(Bracket + QStringLiteral("/../dat/darerir.mdb"))};
        // With PostgreSQL the database name is no file, so there is nothing to add; otherwise it
        // is the path of the database file.
        if (!SqlDialect::isPostgres(desk.db))
            files << desk.db.databaseName();
        // The path with ".." goes through this folder, and on some systems it can't be resolved
        // unless the folder exists.
        QVERIFY(QDir().mkpath(desk.env.path(Bracket)));
        for (const QString &file : std::as_const(files)) {
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
            // No WHERE is needed: the table holds a single row at the start of each pass. The
            // window is created after the update so that it reads the new path.
            QVERIFY(TestEnv::exec(desk.db, QStringLiteral("UPDATE dd_bjwjb SET wjpath = ?"),
                                  {QDir::toNativeSeparators(file)}));
            // The size is compared after the delete too, so a file that was emptied but not
            // removed would also be noticed.
            const qint64 size = QFileInfo(file).size();
            PartsWindow win;
            win.choosePart(QStringLiteral("LJ-07"));
            int listed = -1;
            desk.env.ui.dialogs << [&](QDialog *w) -> int {
                auto *drawings = child<TListGrid>(w, "DBGridEh2");
                drawings->setCurrentRowIndex(0);
                desk.env.ui.answers << QMessageBox::Yes;
                child<QPushButton>(w, "BitBtn2")->click();
                listed = drawings->rowCount();
                return QDialog::Rejected;
            };
            win.button("BitBtn11");
            QCOMPARE(listed, 0);
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
            QCOMPARE(QFileInfo(file).size(), size);
            // The pass has deleted the only drawing row, and the next pass needs one to point at
            // its file.
            QVERIFY(TestEnv::exec(desk.db,
                                  QStringLiteral("INSERT INTO dd_bjwjb (cpbh, ljbh, ljbh_djh, ljmc, wjpath, wjm) "
                                                 "VALUES (?, 'LJ-07', ?, '底板', 'x', '底板.dwg')"),
                                  {Bracket, BasePlate}));
        }
        // The messages of all passes add up on the one desk, so the question is expected once per
        // file.
        QCOMPARE(desk.env.ui.texts(), QStringList(files.size(), QStringLiteral("您确定要删除你选择的这条记录吗？")));
    }

    // A code or file name typed by someone never reaches outside the program folder.
    void drawingFolderIsSafe()
    {
        TestEnv env;
        QTemporaryDir outside;
        const QString source = outside.filePath("..evil.dwg");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        DbError error;
        // The odd code isn't refused: the copy has to succeed and land inside the program folder
        // all the same.
        const QString stored =
            QDir::fromNativeSeparators(Attachments::copyBeside(source, QStringLiteral("../../etc"), &error));
        QVERIFY2(!stored.isEmpty(), qPrintable(error.message()));
        // The slash at the end matters: without it a neighbouring folder whose name merely begins
        // like the program folder would pass.
        QVERIFY(stored.startsWith(QDir::cleanPath(AppPaths::programFolder()) + "/"));
        // A path can begin with the program folder and still leave it through "..", so the start
        // alone proves too little.
        QVERIFY(!stored.contains(QStringLiteral("/../")));
        QVERIFY(Attachments::isStored(stored));
        QVERIFY(!Attachments::isStored(source));
    }
};

// Creates the application object the windows need, then runs the test slots in the order of their
// declaration.
QTEST_MAIN(TestDbParts)
#include "test_db_parts.moc"
