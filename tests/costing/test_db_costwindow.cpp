/*
 * Drives the cost window on a test database as an operator would, with clicks, keys, typed cells
 * and dialogs. A test first builds a Desk with a fixed time and a set of rows, then a CostWindow
 * on top of it. Handlers for dialogs and answers to questions go into queues before the click that
 * needs them, because that click does not return until the dialog is closed. Results are checked
 * in the stored rows, in the grids and in the totals, which have to agree after every step.
 */
#include "app/helpers/tcategorytree.h"
#include "app/helpers/tlistgrid.h"
#include "app/helpers/trecordgrid.h"
#include "app/helpers/ttreeutils.h"
#include "core/costing/coststore.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "costing/tformgygl2.h"
#include "program/tformmain.h"
#include "quotation/tformbjdsc.h"
#include "categorylistwindow.h"
#include "desk.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QtTest>

// Lets CostList travel through a QVariant, which a QtTest data column needs. It has to stand at
// global scope and before the first use in addColumn and QFETCH.
Q_DECLARE_METATYPE(CostList)

namespace {
// The desk's clock is set to this moment, and delivery dates are counted from it, so the expected
// dates do not depend on the day of the run.
const QDateTime Now(QDate(2024, 5, 6), QTime(9, 30));
// The djh of 安装支架, by which its cost lines are tied to the product. The product code 00730001 is a
// separate value that is merely copied into the lines.
const QString Bracket = QStringLiteral("20240070000001");

// Material categories 3 钢材 › 4 板材; 冷轧板 filed under 4, 圆钢 under 3. Process categories
// 2 机加工 (车削, 铣削) and 5 表面处理 (镀锌). Products: 安装支架 of 华东机械厂 due in 30 days,
// 电机壳体 of 南方模具 due in 10 days (quoted), 端盖 of 华东机械厂 due in 400 days.
void fixture(QSqlDatabase db)
{
    // A table name cannot be bound as a value, so it is filled in as text and only the row is
    // bound.
    const QString category = QStringLiteral("INSERT INTO %1 (ID, PID, Caption2) VALUES (?, ?, ?)");
    for (const auto &row : {QVariantList{3, 0, "钢材"}, QVariantList{4, 3, "板材"}})
        QVERIFY(TestEnv::exec(db, category.arg(QStringLiteral("jf_qybcl")), row));
    for (const auto &row : {QVariantList{2, 0, "机加工"}, QVariantList{5, 0, "表面处理"}})
        QVERIFY(TestEnv::exec(db, category.arg(QStringLiteral("jf_qybgxmc")), row));
    const QString material =
        QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg, xhgg, dw, dj1, dj2, pyzjh, jiid, fid, fid2, "
                       "fid3, fid4, fid5, fid6, fid7, fid8, sfxz) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, "
                       "0, 0, 0, 0, ?)");
    // The two prices differ on purpose: a picked line takes dj2, here 1.2345, and not dj1. The 4
    // and 3 near the end are the category and its parent, through which a click on category 3
    // finds this material too.
    QVERIFY(TestEnv::exec(db, material, {"C0001", "冷轧板 SPCC", "δ1.5", "公斤", 1.5, 1.2345, "lzb", 4, 3, false}));
    QVERIFY(TestEnv::exec(db, material, {"C0002", "圆钢 45#", "Φ30", "米", 7, 6.5, "yg", 3, 0, false}));
    const QString process =
        QStringLiteral("INSERT INTO g_jgdjb (gxmc, dw, dj1, dj2, bzsm, pyzjh, jiid, fid, fid2, fid3, fid4, "
                       "fid5, fid6, fid7, fid8, sfxz) VALUES (?, '件', ?, ?, '', ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, ?)");
    // 0.0625 and 0.1875 are exact in binary and lie halfway between two values of three decimals,
    // so the rounding rule for ties shows in the outsourced lines.
    QVERIFY(TestEnv::exec(db, process, {"车削", 0.1, 0.0625, "cx", 2, false}));
    QVERIFY(TestEnv::exec(db, process, {"铣削", 0.2, 0.1875, "xx", 2, false}));
    QVERIFY(TestEnv::exec(db, process, {"镀锌", 0.4, 0.3335, "dx", 5, false}));
    QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc) VALUES ('K0001', '华东机械厂')")));
    const QString product =
        QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, cplb, khmc, ddbh, jhrq, zt, ywy, sfxz) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QDate today = Now.date();
    // This product is ticked and falls due within the year, while 端盖 below is ticked and falls due
    // after it. Together they show how far the clearing of ticks on opening reaches.
    QVERIFY(TestEnv::exec(db, product,
                          {Bracket, "00730001", "安装支架", "冲压件", "华东机械厂", "DD-2024-017",
                           SqlDialect::toDb(db, today.addDays(30)), "待报价", "李明", true}));
    QVERIFY(TestEnv::exec(db, product,
                          {"20240070000002", "00730002", "电机壳体", "铸件", "南方模具", "DD-2024-018",
                           SqlDialect::toDb(db, today.addDays(10)), "已报价", "王芳", false}));
    QVERIFY(TestEnv::exec(db, product,
                          {"20240070000003", "00730003", "端盖", "铸件", "华东机械厂", "DD-2024-019",
                           SqlDialect::toDb(db, today.addDays(400)), "已下单", "李明", true}));
}

// The cost window as the operator drives it.
struct CostWindow {
    TFormgygl2 w;
    TListGrid *customers, *products;
    // Build this after the Desk, because the window lists the desk's products as it opens. It is
    // shown at once, since clicks and visible cell positions need a window that has been laid out.
    CostWindow()
    {
        w.show();
        customers = child<TListGrid>(&w, "dbgrid3");
        products = child<TListGrid>(&w, "dbgrid1");
    }
    void button(const char *name) { QTest::mouseClick(child<QPushButton>(&w, name), Qt::LeftButton); }
    TRecordGrid *grid(const char *name) { return child<TRecordGrid>(&w, name); }
    // Each total is a label named after its bar, sbcl giving sbclTotal. The temporary byte array
    // lives until the end of the full expression, so the pointer stays valid during the call.
    QString total(const char *bar) { return child<QLabel>(&w, (QByteArray(bar) + "Total").constData())->text(); }
    // The order is materials, processing, other costs, outsourced processing, the same as the
    // order of the tabs 0 to 3.
    QStringList totals() { return {total("sbcl"), total("sbjg"), total("sbqt"), total("sbjgww")}; }
    // Reads what the grid holds and not what the database holds, so a comparison with lines()
    // shows whether the two agree.
    static QStringList column(TListGrid *g, const char *field)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->value(r, QLatin1String(field)).toString();
        return out;
    }
    static QStringList column(TRecordGrid *g, const char *field)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->value(r, QLatin1String(field)).toString();
        return out;
    }
    // Item views take mouse events on their viewport, so the click goes there. The cell is
    // scrolled into view first, since the rectangle of a cell outside the visible part gives no
    // point that can be clicked.
    static void clickCell(QAbstractItemView *view, int row, int column)
    {
        const QModelIndex i = view->model()->index(row, column);
        view->scrollTo(i);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
    }
    // Types into a cell as the operator does: the cell's editor, then a click elsewhere.
    static void type(TRecordGrid *g, int row, int column, const QString &text)
    {
        const QModelIndex i = g->model()->index(row, column);
        g->setCurrentIndex(i);
        g->edit(i);
        QLineEdit *editor = nullptr;
        // An editor that was closed earlier can still be among the children until the event loop
        // deletes it, so only a visible one counts.
        for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        // The text stands only in the editor at this point. It reaches the model when the editor
        // is committed by the next click or change of focus, and the database when the line is
        // posted.
        editor->setText(text);
    }
};

// A picker driven inside its dialog handler: tree clicks, ticks, "选择" or "取消".
struct Picker {
    QDialog *d;
    TCategoryTree *tree;
    TListGrid *grid;
    // Made inside the handler, since the dialog exists only while it is open. The material picker
    // and the process picker use the same child names, so one helper serves both.
    explicit Picker(QDialog *dialog) : d(dialog)
    {
        tree = child<TCategoryTree>(d, "tree1");
        grid = child<TListGrid>(d, "dbgrid1");
    }
    void click(int id) { clickCategory(tree, id); }
    // Column 0 holds the tick, and each click turns it over, so a second call on the same row
    // undoes the first.
    void tick(int row) { CostWindow::clickCell(grid, row, 0); }
    QStringList names(const char *field) const { return CostWindow::column(grid, field); }
    // The result is read after the click, so a handler that returns it reports how the dialog
    // itself ended.
    int choose()
    {
        QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
        return d->result();
    }
    int cancel()
    {
        QTest::mouseClick(child<QPushButton>(d, "BitBtn3"), Qt::LeftButton);
        return d->result();
    }
};

// Three more products due within the year, and a material line for each product of the
// list, its code telling whose line it is: 电机壳体 C0002, 安装支架 C0001, 轴承座 C0003,
// 法兰盘 C0004, 传动轴 C0005. The list by delivery date: 电机壳体, 安装支架, 轴承座, 法兰盘,
// 传动轴; 华东机械厂's products, whatever their date: 安装支架, 端盖.
void fiveProducts(QSqlDatabase db)
{
    // The delivery dates lie 10, 30, 40, 50 and 60 days ahead, which fixes the order of the list.
    // 端盖 at 400 days stays outside it.
    fixture(db);
    const QString product =
        QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, cplb, khmc, ddbh, jhrq, zt, ywy, sfxz) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, '待报价', '王芳', ?)");
    const QDate today = Now.date();
    QVERIFY(TestEnv::exec(db, product,
                          {"20240070000004", "00730004", "轴承座", "铸件", "北方重工", "DD-2024-020",
                           SqlDialect::toDb(db, today.addDays(40)), false}));
    QVERIFY(TestEnv::exec(db, product,
                          {"20240070000005", "00730005", "法兰盘", "锻件", "北方重工", "DD-2024-021",
                           SqlDialect::toDb(db, today.addDays(50)), false}));
    QVERIFY(TestEnv::exec(db, product,
                          {"20240070000006", "00730006", "传动轴", "机加件", "南方模具", "DD-2024-022",
                           SqlDialect::toDb(db, today.addDays(60)), false}));
    const QString line =
        QStringLiteral("INSERT INTO g_clcbb (djh, clbh, clmc, dj, sl, je, cpbh) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Each amount is price times quantity, here 6.5 × 2.4 = 15.6. The codes C0003 to C0005 have no
    // row in g_ycljgb, so these lines are shown from their own columns.
    QVERIFY(TestEnv::exec(db, line, {"20240070000002", "C0002", "圆钢 45#", 6.5, 2.4, 15.6, "00730002"}));
    QVERIFY(TestEnv::exec(db, line, {Bracket, "C0001", "冷轧板 SPCC", 1.2345, 12.5, 15.43125, "00730001"}));
    QVERIFY(TestEnv::exec(db, line, {"20240070000004", "C0003", "灰铸铁 HT250", 8.35, 6.2, 51.77, "00730004"}));
    QVERIFY(TestEnv::exec(db, line, {"20240070000005", "C0004", "锻钢 20CrMnTi", 15.8, 3.75, 59.25, "00730005"}));
    QVERIFY(TestEnv::exec(db, line, {"20240070000006", "C0005", "圆钢 40Cr", 7.9, 4.1, 32.39, "00730006"}));
}

// Gives the first row whose field equals the value, or -1 when there is none, so a caller has to
// check before using it as an index.
int rowOf(TListGrid *g, const char *field, const QString &value)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, QLatin1String(field)).toString() == value)
            return r;
    return -1;
}

// Presses on the current row, moves over the rows between and releases on `to`.
void drag(TListGrid *g, int to)
{
    // The position is worked out anew for each row, because scrolling to one row moves the others.
    const auto at = [g](int row) {
        const QModelIndex i = g->model()->index(row, 0);
        g->scrollTo(i);
        return g->visualRect(i).center();
    };
    // Starting on the current row means that the press changes nothing yet, and the change of row
    // comes from the moves.
    int row = g->currentRowIndex();
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at(row));
    // Goes one row at a time in either direction, so a drag from 0 to 4 passes over 1, 2 and 3.
    // When the target is already current there is no move and the drag is a plain click.
    while (row != to) {
        row += to > row ? 1 : -1;
        QTest::mouseMove(g->viewport(), at(row));
    }
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at(to));
}

// Reads the ticks from the table itself, since the pickers keep them there and not in the dialog.
// The order by iid is the order in which the rows were inserted.
QStringList ticked(QSqlDatabase db, const QString &table, const QString &name)
{
    return TestEnv::column(db, QStringLiteral("SELECT %1 FROM %2 WHERE sfxz = :on ORDER BY iid").arg(name, table),
                           {{QStringLiteral(":on"), true}}, name);
}

// Gives the stored lines of 安装支架 only, oldest first, each as its columns joined by bars. A null
// column comes out as empty text between two bars.
QStringList lines(QSqlDatabase db, const QString &table, const QString &columns)
{
    QStringList out;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE djh = ? ORDER BY iid").arg(columns, table));
    q.addBindValue(Bracket);
    // A failed query returns its error text as the only line, so the comparison in the test prints
    // the reason.
    if (!q.exec())
        return {q.lastError().text()};
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}
}

class TestDbCostWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // The session is shared by the whole program, so it is reset before each test and each data
    // row.
    void init() { Session::reset(); }

    // Opening lists the customers and products due from a year ago to a year ahead, by
    // delivery date; "查询" filters by status and orders by code; a customer click lists all
    // that customer's products, whatever their date or status; the flags of the products due
    // are cleared.
    void productSelection()
    {
        Desk desk(Now, fixture);
        TestEnv &env = desk.env;
        CostWindow win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("材料报价设置管理"));
        // The range is 365 days to either side of 2024-05-06. Back across 29 February 2024 that is
        // 2023-05-07, and ahead it is 2025-05-06.
        QCOMPARE(child<QLineEdit>(&win.w, "Edit1")->text(), QStringLiteral("2023-05-07"));
        QCOMPARE(child<QLineEdit>(&win.w, "Edit2")->text(), QStringLiteral("2025-05-06"));
        QCOMPARE(child<QComboBox>(&win.w, "ComboBox1")->currentText(), QStringLiteral("所有"));
        // dd_khmcb holds only 华东机械厂, yet 南方模具 is listed too, so the customers come from the
        // products found and not from the customer table.
        QCOMPARE(CostWindow::column(win.customers, "khmc"), (QStringList{"华东机械厂", "南方模具"}));
        QCOMPARE(CostWindow::column(win.products, "cpmc"), (QStringList{"电机壳体", "安装支架"}));
        QCOMPARE(win.w.currentProduct().value(QStringLiteral("cpmc")).toString(), QStringLiteral("电机壳体"));
        // 端盖 falls due after the range and keeps its tick, while 安装支架 has lost its own, so only
        // the products listed were cleared.
        QCOMPARE(TestEnv::column(env.server(), QStringLiteral("SELECT cpbh FROM g_cpxxb WHERE sfxz = :on"),
                                 {{QStringLiteral(":on"), true}}, QStringLiteral("cpbh")),
                 QStringList{"00730003"});
        QCOMPARE(child<QTabWidget>(&win.w, "pg1")->currentIndex(), 0);
        // a date button shows while its field has the focus
        QApplication::setActiveWindow(&win.w);
        auto *from = child<QPushButton>(&win.w, "BitBtn6");
        auto *to = child<QPushButton>(&win.w, "BitBtn7");
        // Focus goes to the list first, so the check starts from a state in which neither date
        // field has it.
        win.products->setFocus();
        QVERIFY(!from->isVisible() && !to->isVisible());
        child<QLineEdit>(&win.w, "Edit1")->setFocus();
        QVERIFY(from->isVisible() && !to->isVisible());
        child<QLineEdit>(&win.w, "Edit2")->setFocus();
        QVERIFY(!from->isVisible() && to->isVisible());
        QVERIFY(!child<QWidget>(&win.w, "GroupBox2")->isVisible());

        child<QComboBox>(&win.w, "ComboBox1")->setCurrentText(QStringLiteral("已报价"));
        win.button("BitBtn1");
        // The status filter narrows the customer list along with the product list.
        QCOMPARE(CostWindow::column(win.customers, "khmc"), QStringList{"南方模具"});
        QCOMPARE(CostWindow::column(win.products, "cpmc"), QStringList{"电机壳体"});

        child<QComboBox>(&win.w, "ComboBox1")->setCurrentText(QStringLiteral("所有"));
        // June has 30 days, so the text looks like a date but is none. The search is refused, and
        // both lists keep the rows of the last good one although the status box already says 所有.
        child<QLineEdit>(&win.w, "Edit2")->setText(QStringLiteral("2025-06-31"));
        win.button("BitBtn1");
        QCOMPARE(env.ui.lastText(), QStringLiteral("“2025-06-31”不是有效的日期！"));
        QCOMPARE(CostWindow::column(win.products, "cpmc"), QStringList{"电机壳体"});
        child<QLineEdit>(&win.w, "Edit2")->setText(QStringLiteral("2025-01-01"));
        win.button("BitBtn1");
        // Both products are inside the shorter range. The one due later now comes first, because a
        // search orders by code where opening ordered by delivery date.
        QCOMPARE(CostWindow::column(win.products, "cpbh"), (QStringList{"00730001", "00730002"}));

        win.customers->setCurrentRowIndex(0);
        CostWindow::clickCell(win.customers, 0, 0);
        QCOMPARE(CostWindow::column(win.products, "cpmc"), (QStringList{"安装支架", "端盖"}));
        QCOMPARE(win.w.currentProduct().value(QStringLiteral("djh")).toString(), Bracket);
        // The refused date is the only message of the whole test.
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // The main road: materials, processing and outsourced processing picked for the product,
    // edited in the grids with the posting rule, deleted after the question; the totals
    // follow every operation and every change of product.
    void costLines()
    {
        Desk desk(Now, fixture);
        TestEnv &env = desk.env;
        QSqlDatabase db = desk.db;
        CostWindow win;
        // Row 1 is 安装支架, since the list starts with the earlier delivery date. It has no lines
        // yet, so all four totals are 0.
        CostWindow::clickCell(win.products, 1, 0);
        QCOMPARE(win.w.currentProduct().value(QStringLiteral("djh")).toString(), Bracket);
        QCOMPARE(win.totals(), (QStringList{"0", "0", "0", "0"}));

        // materials: the category and everything below it, both ticked
        QStringList seen;
        // Only queued here, it runs while the button click below waits for the dialog. What it saw
        // is kept in a list outside and compared afterwards.
        env.ui.dialogs << [&seen](QDialog *d) {
            Picker p(d);
            seen << d->windowTitle() << child<QLineEdit>(d, "Edit1")->text() << child<QLineEdit>(d, "Edit8")->text();
            seen << QString::number(p.grid->rowCount());
            p.click(3);
            seen << p.names("clbh").join(QLatin1Char(','));
            p.tick(0);
            p.tick(1);
            return p.choose();
        };
        win.button("BitBtn5");
        // The 0 is the number of rows before any category was clicked. Category 3 then brings
        // C0002, filed there directly, and C0001 from category 4 below it.
        QCOMPARE(seen, (QStringList{"选择材料提示", "安装支架", "00730001", "0", "C0001,C0002"}));
        // A new line takes its price from dj2 and starts with quantity 1, so its amount equals the
        // price and is not rounded. Operator, product code and product class are written into the
        // line as well.
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("clbh, clmc, clxhgg, dw, dj, sl, je, czy, cpbh, cplb")),
                 (QStringList{"C0001|冷轧板 SPCC|δ1.5|公斤|1.2345|1|1.2345|李明|00730001|冲压件",
                              "C0002|圆钢 45#|Φ30|米|6.5|1|6.5|李明|00730001|冲压件"}));
        TRecordGrid *materials = win.grid("DBGridEh2");
        QCOMPARE(materials->rowCount(), 2);
        QCOMPARE(materials->currentValue(QStringLiteral("drq")).toDate(), Now.date());
        // 1.2345 + 6.5 = 7.7345, with all four decimals because neither line has been posted from
        // the grid.
        QCOMPARE(win.total("sbcl"), QStringLiteral("7.7345"));

        // quantity 2.5 and a typed amount: the post writes 2.5 × 1.2345 rounded, 3.086
        CostWindow::type(materials, 0, 5, QStringLiteral("2.5"));
        CostWindow::clickCell(materials, 0, 7);
        CostWindow::type(materials, 0, 6, QStringLiteral("99"));
        CostWindow::clickCell(materials, 1, 7);
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("sl, je")), (QStringList{"2.5|3.086", "1|6.5"}));
        QCOMPARE(materials->value(0, QStringLiteral("je")).toDouble(), 3.086);
        // 3.086 + 6.5 = 9.586: the total is built from the amounts as posted, not from price times
        // quantity.
        QCOMPARE(win.total("sbcl"), QStringLiteral("9.586"));

        // processing: ticks of one category are cleared by the next click; only 镀锌 is added
        env.ui.dialogs << [&seen](QDialog *d) {
            Picker p(d);
            seen = QStringList{d->windowTitle()};
            p.click(2);
            p.tick(0);
            p.tick(1);
            p.click(5);
            seen << p.names("gxmc").join(QLatin1Char(','));
            p.tick(0);
            return p.choose();
        };
        child<QTabWidget>(&win.w, "pg1")->setCurrentIndex(1);
        win.button("BitBtn13");
        QCOMPARE(seen, (QStringList{"选择加工工序信息", "镀锌"}));
        QCOMPARE(ticked(db, QStringLiteral("g_jgdjb"), QStringLiteral("gxmc")), QStringList{"镀锌"});
        QCOMPARE(lines(db, QStringLiteral("g_cljgb"), QStringLiteral("gxmc, dw, dj, sl, je, czy")),
                 QStringList{"镀锌|件|0.3335|1|0.3335|李明"});
        TRecordGrid *processing = win.grid("DBGridEh3");
        // 3 × 0.3335 = 1.0005, which the post stores as 1.001. A click in the same line is enough
        // to post it, as this grid has no other row to go to.
        CostWindow::type(processing, 0, 3, QStringLiteral("3"));
        CostWindow::clickCell(processing, 0, 0);
        QCOMPARE(lines(db, QStringLiteral("g_cljgb"), QStringLiteral("sl, je")), QStringList{"3|1.001"});
        QCOMPARE(win.total("sbjg"), QStringLiteral("1.001"));

        // opened again, "选择" at once adds the rows still ticked in the list it shows; "取消"
        // adds nothing and leaves the ticks
        env.ui.dialogs << [](QDialog *d) { return Picker(d).choose(); };
        win.button("BitBtn13");
        env.ui.dialogs << [](QDialog *d) {
            Picker p(d);
            p.tick(0);   // turned off, written at once
            p.tick(0);
            return p.cancel();
        };
        win.button("BitBtn13");
        QCOMPARE(lines(db, QStringLiteral("g_cljgb"), QStringLiteral("gxmc, je")),
                 (QStringList{"镀锌|1.001", "镀锌|0.3335"}));
        QCOMPARE(ticked(db, QStringLiteral("g_jgdjb"), QStringLiteral("gxmc")), QStringList{"镀锌"});
        // 1.001 from the posted line plus 0.3335 from the new one, which has not been rounded.
        QCOMPARE(win.total("sbjg"), QStringLiteral("1.3345"));

        // outsourced processing: untouched lines rounded by a click
        env.ui.dialogs << [](QDialog *d) {
            Picker p(d);
            p.click(2);
            p.tick(0);
            p.tick(1);
            return p.choose();
        };
        child<QTabWidget>(&win.w, "pg1")->setCurrentIndex(3);
        win.button("BitBtn20");
        // The processing picker left its tick on 镀锌 in this same table. The click on category 2
        // cleared it, or 镀锌 would have been added here as well.
        QCOMPARE(ticked(db, QStringLiteral("g_jgdjb"), QStringLiteral("gxmc")), (QStringList{"车削", "铣削"}));
        TRecordGrid *outsourced = win.grid("DBGridEh5");
        QCOMPARE(CostWindow::column(outsourced, "je"), (QStringList{"0.0625", "0.1875"}));
        // The lines were not edited, yet a click posts them and rounds their amounts. Both are
        // exact ties and go to the even last digit: 0.0625 to 0.062 and 0.1875 to 0.188.
        for (int row : {0, 1})
            CostWindow::clickCell(outsourced, row, 0);
        QCOMPARE(lines(db, QStringLiteral("g_cljgbww"), QStringLiteral("gxmc, je")),
                 (QStringList{"车削|0.062", "铣削|0.188"}));
        QCOMPARE(win.total("sbjgww"), QStringLiteral("0.25"));

        // delete: the question, "no" keeps the line, "yes" deletes the current one
        materials->setCurrentRowIndex(1);
        // Answers are used up in order, No by the first click on the button and Yes by the second.
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        win.button("BitBtn9");
        QCOMPARE(materials->rowCount(), 2);
        win.button("BitBtn9");
        QCOMPARE(env.ui.shown.last().title, QStringLiteral("询问"));
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("您确定要删除你选择的这条材料记录吗？"));
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("clbh")), QStringList{"C0001"});
        QCOMPARE(win.total("sbcl"), QStringLiteral("3.086"));
        outsourced->setCurrentRowIndex(0);
        env.ui.answers << QMessageBox::Yes;
        win.button("BitBtn21");
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("您确定要删除你选择的这条工序名称记录吗？"));
        QCOMPARE(win.total("sbjgww"), QStringLiteral("0.188"));

        // another product shows its own lists and totals, and back again
        CostWindow::clickCell(win.products, 0, 0);
        // 电机壳体 has no cost lines in the fixture, so each tab has to be emptied and not left with
        // the lines shown before.
        QCOMPARE(win.totals(), (QStringList{"0", "0", "0", "0"}));
        QCOMPARE(materials->rowCount(), 0);
        CostWindow::clickCell(win.products, 1, 0);
        // The totals return as they were, because they are worked out from the stored lines of the
        // product.
        QCOMPARE(win.totals(), (QStringList{"3.086", "1.3345", "0", "0.188"}));
        QCOMPARE(CostWindow::column(outsourced, "gxmc"), QStringList{"铣削"});
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Other costs: names from the item list or typed, an empty amount saved as 0 with
    // quantity 1, totals in general format; a grid edit keeps quantity 1 and takes the new
    // amount as price.
    void otherCosts()
    {
        Desk desk(Now, fixture);
        TestEnv &env = desk.env;
        QSqlDatabase db = desk.db;
        CostWindow win;
        CostWindow::clickCell(win.products, 1, 0);
        child<QTabWidget>(&win.w, "pg1")->setCurrentIndex(2);
        QStringList names;
        env.ui.dialogs << [&](QDialog *d) {
            // the item list: an empty name refused, a name twice, one deleted
            env.ui.dialogs << [&](QDialog *items) {
                QTest::mouseClick(child<QPushButton>(items, "BitBtn1"), Qt::LeftButton);
                for (const char *n : {"包装费", "运输费", "包装费"}) {
                    child<QLineEdit>(items, "Edit1")->setText(QString::fromUtf8(n));
                    QTest::mouseClick(child<QPushButton>(items, "BitBtn1"), Qt::LeftButton);
                }
                auto *list = child<TListGrid>(items, "DBGrid1");
                names << CostWindow::column(list, "xmmc").join(QLatin1Char(','));
                list->setCurrentRowIndex(1);
                env.ui.answers << QMessageBox::Yes;
                QTest::mouseClick(child<QPushButton>(items, "BitBtn2"), Qt::LeftButton);
                names << CostWindow::column(list, "xmmc").join(QLatin1Char(','));
                QTest::mouseClick(child<QPushButton>(items, "BitBtn3"), Qt::LeftButton);
                return int(QDialog::Rejected);
            };
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            auto *box = child<QComboBox>(d, "cbfymc");
            for (int i = 0; i < box->count(); ++i)
                names << box->itemText(i);
            names << child<QLineEdit>(d, "Edit3")->text();
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);   // no name
            box->setCurrentIndex(0);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);   // no amount: 0
            box->setEditText(QStringLiteral("模具费"));
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("12.7"));
            child<QLineEdit>(d, "Edit2")->setText(QStringLiteral("分摊"));
            child<QLineEdit>(d, "Edit3")->setText(QStringLiteral("2024-05-20"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            names << child<QLineEdit>(d, "Edit1")->text() << child<QLineEdit>(d, "Edit3")->text();
            box->setEditText(QStringLiteral("运输费"));
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("7.1"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn3"), Qt::LeftButton);
            return d->result();
        };
        win.button("BitBtn14");
        QCOMPARE(names, (QStringList{"包装费,包装费,运输费", "包装费,运输费", "包装费", "运输费", "2024-05-06", "",
                                     "2024-05-06"}));
        QCOMPARE(env.ui.texts().first(), QStringLiteral("费用名称不能为空！"));
        QCOMPARE(env.ui.texts().at(1), QStringLiteral("您确定要删除你选择的这条记录吗？"));
        QCOMPARE(env.ui.texts().at(2), QStringLiteral("费用名称不能为空！"));
        // Price equals amount in every line, as the quantity is 1.
        QCOMPARE(lines(db, QStringLiteral("g_clqtb"), QStringLiteral("xmmc, je, sl, dj, czy, bzsm, cpbh, cpmc")),
                 (QStringList{"包装费|0|1|0|李明||00730001|安装支架", "模具费|12.7|1|12.7|李明|分摊|00730001|安装支架",
                              "运输费|7.1|1|7.1|李明||00730001|安装支架"}));
        QCOMPARE(SqlDialect::dateFromDb(
                     TestEnv::scalar(db, QStringLiteral("SELECT drq FROM g_clqtb WHERE xmmc = '模具费'"))),
                 QDate(2024, 5, 20));
        // A name typed into the box is used for this line only and does not enter the item list.
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_clqtmcb WHERE xmmc = '模具费'")).toInt(), 0);
        // 0 + 12.7 + 7.1 = 19.8, shown without trailing zeros.
        QCOMPARE(win.total("sbqt"), QStringLiteral("19.8"));

        TRecordGrid *others = win.grid("DBGridEh4");
        // Row 1 is 模具费 and column 1 its amount. The post copies 15.2 into the price, and the total
        // becomes 0 + 15.2 + 7.1 = 22.3.
        CostWindow::type(others, 1, 1, QStringLiteral("15.2"));
        CostWindow::clickCell(others, 0, 0);
        QCOMPARE(lines(db, QStringLiteral("g_clqtb"), QStringLiteral("je, sl, dj")),
                 (QStringList{"0|1|0", "15.2|1|15.2", "7.1|1|7.1"}));
        QCOMPARE(win.total("sbqt"), QStringLiteral("22.3"));

        others->setCurrentRowIndex(0);
        env.ui.answers << QMessageBox::Yes;
        win.button("BitBtn16");
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("您确定要删除你选择的这条记录吗？"));
        QCOMPARE(others->rowCount(), 2);
        // The deleted line had the amount 0, so the total is the same and the row count is what
        // shows the deletion.
        QCOMPARE(win.total("sbqt"), QStringLiteral("22.3"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // The arrow keys in the product list load the product as a click does: the tabs show the
    // lines of the product under the cursor, and "新增材料" adds to that product. The same for
    // the customer list.
    void keyboardLoadsTheProduct()
    {
        Desk desk(Now, fixture);
        TestEnv &env = desk.env;
        QSqlDatabase db = desk.db;
        // The line is stored before the window opens, so the grid can only get it by loading the
        // product.
        QVERIFY(TestEnv::exec(db,
                              QStringLiteral("INSERT INTO g_clcbb (djh, clbh, clmc, dj, sl, je, cpbh) "
                                             "VALUES (?, 'C0002', '圆钢 45#', 6.5, 2.4, 15.6, '00730001')"),
                              {Bracket}));
        CostWindow win;
        TRecordGrid *materials = win.grid("DBGridEh2");
        QCOMPARE(CostWindow::column(win.products, "cpmc"), (QStringList{"电机壳体", "安装支架"}));
        QCOMPARE(materials->rowCount(), 0);
        // Key events depend on focus, which in turn needs an active window.
        QApplication::setActiveWindow(&win.w);
        win.products->setFocus();
        QTest::keyClick(win.products, Qt::Key_Down);
        QCOMPARE(win.w.currentProduct().value(QStringLiteral("djh")).toString(), Bracket);
        QCOMPARE(CostWindow::column(materials, "clbh"), QStringList{"C0002"});

        env.ui.dialogs << [](QDialog *d) {
            Picker p(d);
            // Category 4 holds C0001 alone, so row 0 is that material and the new line can be told
            // from the C0002 already there.
            p.click(4);
            p.tick(0);
            return p.choose();
        };
        win.button("BitBtn5");
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("clbh")), (QStringList{"C0002", "C0001"}));
        QCOMPARE(CostWindow::column(materials, "clbh"), (QStringList{"C0002", "C0001"}));
        // The window opened on 电机壳体, so a window that had kept the first product would have
        // written the line there.
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT COUNT(*) FROM g_clcbb WHERE djh <> ?"), {Bracket}).toInt(), 0);

        // back up: the other product's empty lists
        win.products->setFocus();
        QTest::keyClick(win.products, Qt::Key_Up);
        QCOMPARE(win.w.currentProduct().value(QStringLiteral("cpmc")).toString(), QStringLiteral("电机壳体"));
        QCOMPARE(materials->rowCount(), 0);

        // the customer list: the keys list the customer's products, and load the first
        win.customers->setFocus();
        QTest::keyClick(win.customers, Qt::Key_Down);
        // One step down is 南方模具. The delivery range still plays no part, but this customer has
        // just one product.
        QCOMPARE(CostWindow::column(win.products, "cpmc"), QStringList{"电机壳体"});
        QTest::keyClick(win.customers, Qt::Key_Up);
        QCOMPARE(CostWindow::column(win.products, "cpmc"), (QStringList{"安装支架", "端盖"}));
        // The step back up loads 安装支架 as the customer's first product, and its material lines
        // follow without a click in the product list.
        QCOMPARE(CostWindow::column(materials, "clbh"), (QStringList{"C0002", "C0001"}));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // However the product list or the customer list moves, the row it stands on is loaded:
    // the tabs show the lines of the product under the cursor, the product list the
    // products of the customer under the cursor.
    void rowChangeLoadsTheRow_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("way");
        // Two lists times six ways give twelve rows, named for instance "products drag".
        for (const char *list : {"products", "customers"})
            for (const char *way : {"click", "drag", "keys", "find", "program", "locate"})
                QTest::newRow(QByteArray(list).append(' ').append(way).constData()) << list << way;
    }
    void rowChangeLoadsTheRow()
    {
        QFETCH(QString, list);
        QFETCH(QString, way);
        Desk desk(Now, fiveProducts);
        CostWindow win;
        TRecordGrid *materials = win.grid("DBGridEh2");
        QCOMPARE(CostWindow::column(win.products, "cpmc"),
                 (QStringList{"电机壳体", "安装支架", "轴承座", "法兰盘", "传动轴"}));
        // Opening already loads the first product, so C0002 is what the change of row has to
        // replace.
        QCOMPARE(CostWindow::column(materials, "clbh"), QStringList{"C0002"});
        const bool products = list == QLatin1String("products");
        TListGrid *g = products ? win.products : win.customers;
        const char *field = products ? "cpmc" : "khmc";
        const QString target = products ? QStringLiteral("法兰盘") : QStringLiteral("华东机械厂");
        const int to = rowOf(g, field, target);
        // The target must be found and must not be the current row. Otherwise no change of row
        // would happen and the checks below would pass or fail for another reason.
        QVERIFY(to > 0 && to != g->currentRowIndex());
        QApplication::setActiveWindow(&win.w);
        g->setFocus();
        if (way == "click") {
            CostWindow::clickCell(g, to, 0);
        } else if (way == "drag") {
            drag(g, to);
        } else if (way == "keys") {
            // One key press per row, so from row 0 to row 3 there are three presses, and each row
            // between is loaded on the way.
            for (int r = g->currentRowIndex(); r != to; r += to > r ? 1 : -1)
                QTest::keyClick(g, to > r ? Qt::Key_Down : Qt::Key_Up);
        } else if (way == "find") {
            QVERIFY(g->findNext(target));
        } else if (way == "program") {
            g->setCurrentRowIndex(to);
        } else if (way == "locate") {
            QVERIFY(g->locate(QLatin1String(field), target));
        }
        QCOMPARE(g->currentRowIndex(), to);
        if (products) {
            QCOMPARE(win.w.currentProduct().value(QStringLiteral("cpmc")).toString(), target);
            QCOMPARE(CostWindow::column(materials, "clbh"), QStringList{"C0004"});
        } else {
            // A customer sets off two loads, first the product list and then the lines of its
            // first product, so C0001 appears only when both have run.
            QCOMPARE(CostWindow::column(win.products, "cpmc"), (QStringList{"安装支架", "端盖"}));
            QCOMPARE(win.w.currentProduct().value(QStringLiteral("cpmc")).toString(), QStringLiteral("安装支架"));
            QCOMPARE(CostWindow::column(materials, "clbh"), QStringList{"C0001"});
        }
        QVERIFY(desk.env.ui.unexpected.isEmpty());
    }

    // A drag with the mouse from the first product to the fifth: the fifth is current, the
    // tabs show its lines, and "生成报价单" generates the sheet of that product from them.
    void dragThenGenerate()
    {
        Desk desk(Now, fiveProducts);
        TestEnv &env = desk.env;
        // The cost window reaches the quotation form through the two functions handed in here.
        // They are set on the class and not on one window, and have to be in place before "生成报价单"
        // is pressed.
        TFormgygl2::setQuotationActions(&TFormbjdsc::generate, &TFormbjdsc::showSaved);
        CostWindow win;
        TRecordGrid *materials = win.grid("DBGridEh2");
        QCOMPARE(win.products->currentRowIndex(), 0);
        drag(win.products, 4);
        QCOMPARE(win.products->currentRowIndex(), 4);
        // The current row and the selected row are separate in a selection model, and a drag can
        // leave them on different rows, so both are checked.
        QCOMPARE(win.products->selectionModel()->selectedRows().value(0).row(), 4);   // highlighted
        QCOMPARE(CostWindow::column(materials, "clbh"), QStringList{"C0005"});
        // 7.9 × 4.1 = 32.39, the single line of 传动轴.
        QCOMPARE(win.total("sbcl"), QStringLiteral("32.39"));

        QStringList generated;
        // The product name is read before the sheet is generated, the head and the lines after it,
        // so all three have to belong to the product the drag ended on.
        env.ui.dialogs << [&](QDialog *d) {
            child<QLineEdit>(d, "Edit4")->setText(QStringLiteral("20"));
            child<QLineEdit>(d, "Edit5")->setText(QStringLiteral("6.5"));
            generated << child<QLineEdit>(d, "Edit2")->text();
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            auto *head = child<TListGrid>(d, "dbgrid1");
            generated << head->value(0, QStringLiteral("cpmc")).toString()
                      << CostWindow::column(child<TListGrid>(d, "dbgrid2"), "bh").join(QLatin1Char(','));
            return int(QDialog::Rejected);
        };
        win.button("BitBtn17");
        QCOMPARE(generated, (QStringList{"传动轴", "传动轴", "C0005"}));
        QCOMPARE(env.ui.lastText(), QStringLiteral("生成成功！"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Without a product the add buttons say so and open nothing; the picker's category
    // clicks clear every tick of its table, and a tick outlives the dialog.
    void noProductAndTicks()
    {
        Desk desk(Now, fixture);
        TestEnv &env = desk.env;
        QSqlDatabase db = desk.db;
        // Every material starts ticked, so the first category click has something to clear.
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE g_ycljgb SET sfxz = ?"), {true}));
        CostWindow win;
        // No product of the fixture has this status, so the search leaves the list empty and the
        // window without a product.
        child<QComboBox>(&win.w, "ComboBox1")->setCurrentText(QStringLiteral("完成"));
        win.button("BitBtn1");
        QCOMPARE(win.products->rowCount(), 0);
        for (const char *b : {"BitBtn5", "BitBtn13", "BitBtn20", "BitBtn14"})
            win.button(b);
        // One message per add button, and no dialog handler was queued, so a dialog opening here
        // would be unexpected.
        QCOMPARE(env.ui.texts(), QStringList(4, QStringLiteral("请先添加好产品信息！")));
        win.button("BitBtn9");   // an empty list: nothing asked
        QCOMPARE(env.ui.shown.size(), 4);

        child<QComboBox>(&win.w, "ComboBox1")->setCurrentText(QStringLiteral("所有"));
        win.button("BitBtn1");
        QStringList seen;
        env.ui.dialogs << [&](QDialog *d) {
            // Clicking 板材 clears both ticks. Row 0 is then ticked and cleared again by the click
            // on 所有, so only C0002, ticked last, is left.
            Picker p(d);
            p.click(4);   // 板材: every tick of the table cleared, its one material listed
            seen << ticked(db, QStringLiteral("g_ycljgb"), QStringLiteral("clbh")).join(QLatin1Char(','));
            seen << p.names("clbh").join(QLatin1Char(','));
            p.tick(0);
            p.click(0);   // 所有
            seen << p.names("clbh").join(QLatin1Char(','));
            p.tick(1);
            return p.cancel();
        };
        win.button("BitBtn5");
        QCOMPARE(seen, (QStringList{"", "C0001", "C0001,C0002"}));
        // A tick is written at the moment of the click, so "取消" does not take it back. It only
        // keeps the line from being added.
        QCOMPARE(ticked(db, QStringLiteral("g_ycljgb"), QStringLiteral("clbh")), QStringList{"C0002"});
        QCOMPARE(win.grid("DBGridEh2")->rowCount(), 0);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // A line that cannot be written is said in our words and shows what is stored again; a
    // line left for a button outside the grid is written; a number cell refuses other text.
    void failedPostAndFocusLoss()
    {
        Desk desk(Now, fixture);
        TestEnv &env = desk.env;
        QSqlDatabase db = desk.db;
        CostWindow win;
        QApplication::setActiveWindow(&win.w);
        CostWindow::clickCell(win.products, 1, 0);
        env.ui.dialogs << [](QDialog *d) {
            Picker p(d);
            p.click(3);
            p.tick(0);
            p.tick(1);
            return p.choose();
        };
        win.button("BitBtn5");
        TRecordGrid *materials = win.grid("DBGridEh2");
        // 300 characters are more than the note column takes. The quantity typed next belongs to
        // the same line, so both go into one post and fail together.
        CostWindow::type(materials, 0, 7, QString(300, QChar(0x6CE8)));
        CostWindow::type(materials, 0, 5, QStringLiteral("2"));
        CostWindow::clickCell(materials, 1, 0);
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY2(env.ui.lastText().startsWith(QStringLiteral("保存材料失败")), qPrintable(env.ui.lastText()));
        QVERIFY(env.ui.lastText().contains(QStringLiteral("备注")));
        // The quantity 2 was valid by itself, but the line is refused as a whole and the grid goes
        // back to the stored 1.
        QCOMPARE(materials->value(0, QStringLiteral("sl")).toDouble(), 1.0);
        QCOMPARE(materials->value(0, QStringLiteral("bzsm")).toString(), QString());
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("sl, je, bzsm")),
                 (QStringList{"1|1.2345|", "1|6.5|"}));

        // The model refuses the comma form by returning false, so the cell keeps its number and no
        // message is shown.
        QVERIFY(!materials->model()->setData(materials->model()->index(1, 5), QStringLiteral("2,5"), Qt::EditRole));
        materials->setFocus();
        CostWindow::type(materials, 1, 5, QStringLiteral("0.5"));
        // Focus first returns to the grid, which closes the cell's editor, and then leaves for a
        // field outside. It is the second step that posts the line: 0.5 × 6.5 = 3.25.
        materials->setFocus();
        child<QLineEdit>(&win.w, "Edit1")->setFocus();
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("sl, je")), (QStringList{"1|1.2345", "0.5|3.25"}));
        // 1.2345 + 3.25 = 4.4845: the first line still has its unrounded amount, as its failed
        // post wrote nothing.
        QCOMPARE(win.total("sbcl"), QStringLiteral("4.4845"));
        QCOMPARE(env.ui.shown.size(), 1);
    }

    // Two windows on one line (price 5, quantity 2, amount 10): B stores price 7; A's quantity,
    // typed over the line as A read it, is refused with our message and A's line and total
    // are read again; typed once more, it is stored with the amount 3 × 7.
    void twoWindowsOnOneLine()
    {
        Desk desk(Now, fixture);
        TestEnv &env = desk.env;
        QSqlDatabase db = desk.db;
        QVERIFY(TestEnv::exec(
            db,
            QStringLiteral("INSERT INTO g_clcbb (djh, cpbh, cpmc, clbh, clmc, dw, dj, sl, je, czy) "
                           "VALUES (?, '00730001', '安装支架', 'C0002', '圆钢 45#', '米', 5, 2, 10, '李明')"),
            {Bracket}));
        CostWindow a, b;
        // Both windows load the line before either changes it, so each holds price 5, quantity 2
        // and amount 10 as read.
        for (CostWindow *w : {&a, &b})
            CostWindow::clickCell(w->products, 1, 0);
        TRecordGrid *inA = a.grid("DBGridEh2"), *inB = b.grid("DBGridEh2");
        QCOMPARE(inA->rowCount(), 1);
        QCOMPARE(inB->rowCount(), 1);

        // Column 4 is the price. The post works out 2 × 7 = 14.
        CostWindow::type(inB, 0, 4, QStringLiteral("7"));
        CostWindow::clickCell(inB, 0, 0);
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("dj, sl, je")), QStringList{"7|2|14"});
        QCOMPARE(b.total("sbcl"), QStringLiteral("14"));
        QVERIFY(env.ui.shown.isEmpty());

        // Window A still shows price 5, so storing its own sum would put 3 × 5 = 15 beside a price
        // of 7.
        CostWindow::type(inA, 0, 5, QStringLiteral("3"));
        CostWindow::clickCell(inA, 0, 0);
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY2(env.ui.lastText().startsWith(QStringLiteral("保存材料失败")), qPrintable(env.ui.lastText()));
        QVERIFY(env.ui.lastText().contains(CostText::LineChanged));
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("dj, sl, je")), QStringList{"7|2|14"});
        // The refusal reads the line again, so the next attempt starts from price 7 and passes the
        // comparison with the stored line.
        QCOMPARE(inA->value(0, QStringLiteral("dj")).toDouble(), 7.0);
        QCOMPARE(inA->value(0, QStringLiteral("sl")).toDouble(), 2.0);
        QCOMPARE(a.total("sbcl"), QStringLiteral("14"));

        CostWindow::type(inA, 0, 5, QStringLiteral("3"));
        CostWindow::clickCell(inA, 0, 0);
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("dj, sl, je")), QStringList{"7|3|21"});
        QCOMPARE(a.total("sbcl"), QStringLiteral("21"));

        // a note typed in B over the old quantity touches no amount: it is stored as it is
        CostWindow::type(inB, 0, 7, QStringLiteral("按图纸下料"));
        CostWindow::clickCell(inB, 0, 0);
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("dj, sl, je, bzsm")),
                 QStringList{"7|3|21|按图纸下料"});
        // B still held quantity 2 and amount 14 when it posted the note. Afterwards it shows 3 and
        // 21, so a successful post reads the line back too.
        QCOMPARE(inB->value(0, QStringLiteral("sl")).toDouble(), 3.0);
        QCOMPARE(inB->value(0, QStringLiteral("je")).toDouble(), 21.0);
    }

    // Desk B posts quantity 7 in its grid while desk A has the line editor open on the line
    // (price 5, quantity 2, amount 10): A's quantity 3 is refused with our message, the editor
    // shows the line as B left it, and nothing of B's is lost; typed again, 3 is stored.
    void lineEditorAfterAnotherDesksPost_data()
    {
        QTest::addColumn<CostList>("list");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("fields");   // quantity, price, amount
        QTest::addColumn<QString>("what");
        // The material editor and the process editor name their fields differently, so each row
        // carries the field names in the fixed order quantity, price, amount.
        QTest::newRow("材料") << CostList::Materials << "BitBtn8" << QStringList{"Edit4", "Edit5", "Edit6"}
                              << "修改材料失败";
        QTest::newRow("工序") << CostList::Processing << "BitBtn19" << QStringList{"Edit3", "Edit2", "Edit4"}
                              << "修改工序失败";
        QTest::newRow("委外工序") << CostList::Outsourced << "BitBtn22" << QStringList{"Edit3", "Edit2", "Edit4"}
                                  << "修改工序失败";
    }
    void lineEditorAfterAnotherDesksPost()
    {
        QFETCH(CostList, list);
        QFETCH(QString, button);
        QFETCH(QStringList, fields);
        QFETCH(QString, what);
        Desk desk(Now, fixture);
        TestEnv &env = desk.env;
        QSqlDatabase db = desk.db;
        const QString table = CostStore::table(list).name();
        const QString insert =
            list == CostList::Materials
                ? QStringLiteral("INSERT INTO g_clcbb (djh, cpbh, cpmc, clbh, clmc, dw, dj, sl, je, czy) "
                                 "VALUES (?, '00730001', '安装支架', 'C0002', '圆钢 45#', '米', 5, 2, 10, '李明')")
                : QStringLiteral("INSERT INTO %1 (djh, cpbh, cpmc, gxmc, dw, dj, sl, je, czy) "
                                 "VALUES (?, '00730001', '安装支架', '镀锌', '件', 5, 2, 10, '李明')")
                      .arg(table);
        QVERIFY(TestEnv::exec(db, insert, {Bracket}));
        // The fixture has no cost lines, so the row just inserted is the only one in the table.
        const int iid = TestEnv::scalar(db, QStringLiteral("SELECT iid FROM %1").arg(table)).toInt();
        const QString deskB = QStringLiteral("desk_b");
        {
            // A clone is a new connection with its own name and starts closed. It plays the other
            // desk, so the store on it does not share the window's connection.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(db, deskB);
            QVERIFY(other.open());
            CostWindow a;
            CostWindow::clickCell(a.products, 1, 0);
            // Indexed by the number of the CostList value, so the names have to stay in the order
            // of that enumeration.
            const char *grids[] = {"DBGridEh2", "DBGridEh3", "DBGridEh5"};
            TRecordGrid *grid = a.grid(grids[int(list)]);
            QCOMPARE(grid->rowCount(), 1);
            grid->setCurrentRowIndex(0);

            QStringList shownAfterRefusal;
            env.ui.dialogs << [&](QDialog *d) {
                auto *quantity = child<QLineEdit>(d, qPrintable(fields[0]));
                auto *amount = child<QLineEdit>(d, qPrintable(fields[2]));
                quantity->clear();
                // Typed with key events after clearing, because setText does not emit textEdited
                // as real typing does.
                QTest::keyClicks(quantity, QStringLiteral("3"));
                // desk B's grid post of quantity 7, from the line as B read it
                CostStore b(other);
                // Desk B goes the way of a grid post: the line as read, a copy with quantity 7,
                // the values derived from it, and then only those that differ. postEdits also gets
                // the line as read, against which the stored one can be compared.
                const QVariantMap readB = b.line(list, iid);
                QVariantMap typed = readB;
                typed.insert(QStringLiteral("sl"), 7.0);
                // When B's post fails there is nothing to test. Leaving here keeps the list of
                // shown values empty, and the comparison below reports it.
                if (!b.postEdits(list, iid, readB, CostStore::changedValues(readB, CostStore::postedValues(list, typed))))
                    return int(QDialog::Rejected);
                QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
                shownAfterRefusal << QString::number(d->result()) << quantity->text()
                                  << child<QLineEdit>(d, qPrintable(fields[1]))->text() << amount->text();
                quantity->clear();
                QTest::keyClicks(quantity, QStringLiteral("3"));
                QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
                return d->result();
            };
            child<QPushButton>(&a.w, qPrintable(button))->click();
            QVERIFY(env.ui.unexpected.isEmpty());
            // The 0 is the dialog's result, so it was not accepted and stays open. The fields show
            // B's line with 7 × 5 = 35.
            QCOMPARE(shownAfterRefusal, (QStringList{"0", "7", "5", "35"}));
            QCOMPARE(env.ui.shown.size(), 1);
            QVERIFY2(env.ui.lastText().startsWith(what), qPrintable(env.ui.lastText()));
            QVERIFY(env.ui.lastText().contains(CostText::LineChanged));
            // The second attempt starts from B's line and is stored with 3 × 5 = 15, and no second
            // message appears.
            QCOMPARE(TestEnv::record(db, QStringLiteral("SELECT sl, je FROM %1").arg(table)).value(0).toDouble(), 3.0);
            QCOMPARE(TestEnv::record(db, QStringLiteral("SELECT sl, je FROM %1").arg(table)).value(1).toDouble(), 15.0);
            QCOMPARE(grid->value(0, QStringLiteral("sl")).toDouble(), 3.0);
            other.close();
        }
        // The connection may be removed only when no QSqlDatabase object uses it any more. The
        // inner block ends the lives of the clone and of the window first.
        QSqlDatabase::removeDatabase(deskB);
    }

    // A material picked twice gives two lines; the line editor changes the one it opened.
    void lineEditorChangesItsOwnLine()
    {
        Desk desk(Now, fixture);
        TestEnv &env = desk.env;
        QSqlDatabase db = desk.db;
        CostWindow win;
        CostWindow::clickCell(win.products, 1, 0);
        // Both lines have the same code, price and quantity, so only their iid tells them apart.
        for (int i = 0; i < 2; ++i) {
            env.ui.dialogs << [](QDialog *d) {
                Picker p(d);
                p.click(4);
                p.tick(0);
                return p.choose();
            };
            win.button("BitBtn5");
        }
        TRecordGrid *materials = win.grid("DBGridEh2");
        QCOMPARE(materials->rowCount(), 2);
        materials->setCurrentRowIndex(1);
        QStringList seen;
        env.ui.dialogs << [&seen](QDialog *d) {
            // Read before anything is typed, so these values are what the editor loaded from the
            // line.
            for (const char *e : {"Edit1", "Edit4", "Edit5", "Edit6", "Edit8"})
                seen << child<QLineEdit>(d, e)->text();
            auto *quantity = child<QLineEdit>(d, "Edit4");
            quantity->clear();
            QTest::keyClicks(quantity, QStringLiteral("4"));
            // Typing the quantity works out the amount at once: 4 × 1.2345 = 4.938.
            seen << child<QLineEdit>(d, "Edit6")->text();
            // An amount typed after that is kept as typed and stored as 4.9, unlike a post from
            // the grid, which works the amount out again.
            child<QLineEdit>(d, "Edit6")->setText(QStringLiteral("4.9"));
            child<QLineEdit>(d, "Edit7")->setText(QStringLiteral("急件"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        child<QPushButton>(&win.w, "BitBtn8")->click();
        QCOMPARE(seen, (QStringList{"C0001", "1", "1.2345", "1.2345", "2024-05-06", "4.938"}));
        // The first line is unchanged although it has the same material code, so the editor wrote
        // by the line and not by the code.
        QCOMPARE(lines(db, QStringLiteral("g_clcbb"), QStringLiteral("sl, je, bzsm")),
                 (QStringList{"1|1.2345|", "4|4.9|急件"}));
        QCOMPARE(materials->currentRowIndex(), 1);
        // 1.2345 + 4.9 = 6.1345.
        QCOMPARE(win.total("sbcl"), QStringLiteral("6.1345"));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // N16 and its tool button open the window under the one-window protocol.
    void menuItemAndToolButtonOpenTheWindow()
    {
        Desk desk(Now, fixture);
        TFormmain m;
        m.show();
        // Stopped so that it cannot fire while the test runs the event loop.
        m.loginTimer()->stop();
        m.menuItem(QStringLiteral("N16"))->trigger();
        TFormgygl2 *w = TFormmain::instance<TFormgygl2>();
        QVERIFY(w && w->isVisible());
        QCOMPARE(m.windowTitle(), QStringLiteral("产品报价管理系统 - [材料报价设置管理]"));
        QCOMPARE(w->currentProduct().value(QStringLiteral("cpmc")).toString(), QStringLiteral("电机壳体"));
        // The window is already open, so the tool button must bring no second one. The count is
        // retried because subwindows can come and go through the event loop.
        QTest::mouseClick(child<QPushButton>(&m, "spSkinButton9"), Qt::LeftButton);
        QTRY_COMPARE(m.mdiArea()->subWindowList().size(), 1);
        QVERIFY(TFormmain::instance<TFormgygl2>());
        TFormmain::instance<TFormgygl2>()->close();
        // Closing takes effect in the area only after events have run, so the empty list is waited
        // for.
        QTRY_VERIFY(m.mdiArea()->subWindowList().isEmpty());
        QVERIFY(desk.env.ui.shown.isEmpty());
    }
};

QTEST_MAIN(TestDbCostWindow)
#include "test_db_costwindow.moc"
