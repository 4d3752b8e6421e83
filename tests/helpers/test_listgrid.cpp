/*
 * Runs a TListGrid on a small table t and checks that sorting, finding, locating, refreshing,
 * typing and the wheel leave the right record current. Each test makes its own TestEnv, fills the
 * table, gives the grid its columns and then its query, and shows it before sending mouse or key
 * events. The grid is declared after the environment and so is destroyed before it. Expected row
 * numbers rest on ORDER BY iid, until a test sorts the grid itself.
 */
#include "testenv.h"
#include "app/helpers/tlistgrid.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestListGrid : public QObject
{
    Q_OBJECT
private slots:
    // One grid goes through all the steps, and each step starts from the state the last one left:
    // the descending sort is still in force when the check cell is clicked, so row 0 is then the
    // record with iid 1.
    void rowsSortFindCheckAndLocate()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(TestEnv::exec(
            db, QStringLiteral("CREATE TABLE t (iid INTEGER, mc VARCHAR(20), sl INTEGER, sfxz INTEGER)")));
        // The quantities 30, 5 and 12 tell the two orders apart: by number 5 comes first, as text
        // 12 would.
        const QVariantList rows[] = {{1, "螺栓", 30, 0}, {2, "垫片", 5, 1}, {3, "螺母", 12, 0}};
        for (const QVariantList &r : rows)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"), r));

        TListGrid grid;
        // Positions in this list are the column numbers used below: 0 sfxz, 1 mc, 2 sl, 3 iid. The
        // hidden iid can still be read and located by its field name.
        grid.setColumns({{.field = "sfxz", .caption = "选", .width = 30, .check = true},
                         {.field = "mc", .caption = "名称", .width = 80},
                         {.field = "sl", .caption = "数量"},
                         {.field = "iid", .caption = "iid", .visible = false}});
        // The bound limit 3 takes in all the rows, and also the row with iid 0 that is added
        // later, so refresh can bring it in without a new query.
        QVERIFY(grid.setQuery(db, QStringLiteral("SELECT * FROM t WHERE iid <= :n ORDER BY iid"), QVariantMap{{"n", 3}}));
        grid.resize(400, 300);
        grid.show();
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.visibleColumns(), (QList<int>{0, 1, 2}));
        QCOMPARE(grid.model()->headerData(2, Qt::Vertical).toInt(), 3);   // row numbers
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
        QCOMPARE(grid.currentRowIndex(), 0);
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);

        // click on the quantity title sorts the fetched rows by number, not text
        QHeaderView *h = grid.horizontalHeader();
        // Five pixels into the section keeps the click off the boundary, where a press could grab
        // the resize handle instead of sorting.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, 5));
        QCOMPARE(grid.value(0, "sl").toInt(), 5);
        QCOMPARE(grid.value(2, "sl").toInt(), 30);
        // A second click on the same title turns the order round, so the largest quantity, 30,
        // comes to the top.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, 5));
        QCOMPARE(grid.value(0, "sl").toInt(), 30);

        // a click on a check cell turns it over
        QSignalSpy toggled(&grid, &TListGrid::checkToggled);
        const QRect cell = grid.visualRect(grid.model()->index(0, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(toggled.count(), 1);
        // The second signal argument is the field name of the toggled column. The record's sfxz
        // was 0, so it must now read as true.
        QCOMPARE(toggled.first().at(1).toString(), QStringLiteral("sfxz"));
        QVERIFY(grid.value(0, "sfxz").toBool());
        QCOMPARE(grid.model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // Ctrl+F find
        grid.setFocus();
        // keyClick has to return with the find dialog still open, since the test goes on to fill
        // it in; a dialog that blocked here would hang the test.
        QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
        auto *find = grid.findChild<QDialog *>(QStringLiteral("TListGridFind"));
        QVERIFY(find && find->isVisible());
        find->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("垫"));
        find->findChild<QPushButton *>(QStringLiteral("findNext"))->click();
        QCOMPARE(grid.currentValue("iid").toInt(), 2);

        // reselect by iid after a refresh
        QVERIFY(grid.locate("iid", 3));
        QCOMPARE(grid.currentValue("mc").toString(), QStringLiteral("螺母"));
        // The new record comes first in the query's order and may push the others down. The
        // current record is therefore checked by its iid and not by its row number.
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO t VALUES (0, '第一', 1, 0)")));
        QVERIFY(grid.refresh());
        QCOMPARE(grid.rowCount(), 4);
        QCOMPARE(grid.currentValue("iid").toInt(), 3);

        // A failed query shows itself by the false result and lastError, and it empties the grid
        // instead of leaving the four old rows in place.
        QVERIFY(!grid.setQuery(db, QStringLiteral("SELECT * FROM no_such_table")));
        QVERIFY(!grid.lastError().isEmpty());
        QCOMPARE(grid.rowCount(), 0);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Whatever moves the current row, the grid says so with the row it now stands on, so a
    // window that shows the row's details elsewhere follows every move: here the "details"
    // are the name read on each signal, which must be the name under the current row.
    void everyMoveSaysTheRow_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("shown");   // the record current afterwards
        // Each pair holds the way of moving and the name expected under the current row
        // afterwards. An empty name stands for no current row.
        const char *rows[][2] = {
            {"click", "法兰盘 DN50"},  {"drag", "法兰盘 DN50"},
            {"keys", "垫片 M12"},      {"keys to the end", "轴承座 UCP205"},
            {"typing", "法兰盘 DN50"}, {"wheel", "垫片 M12"},
            {"find", "法兰盘 DN50"},   {"program", "法兰盘 DN50"},
            {"locate", "法兰盘 DN50"}, {"sort", "轴承座 UCP205"},
            {"new list", "垫片 M12"},  {"empty list", ""},
            {"failed list", ""},
        };
        for (const auto &[way, shown] : rows)
            QTest::newRow(way) << QString::fromUtf8(way) << QString::fromUtf8(shown);
    }
    void everyMoveSaysTheRow()
    {
        QFETCH(QString, way);
        QFETCH(QString, shown);
        TestEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TABLE t (iid INTEGER, mc VARCHAR(20), dj DOUBLE PRECISION)")));
        const QVariantList rows[] = {{1, "螺栓 M12×40", 0.35}, {2, "垫片 M12", 0.05},
                                     {3, "螺母 M12", 0.12},    {4, "弹簧垫圈 M12", 0.04},
                                     {5, "法兰盘 DN50", 48.6}, {6, "轴承座 UCP205", 15800.25}};
        for (const QVariantList &r : rows)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"), r));
        TListGrid grid;
        grid.setColumns({{.field = "mc", .caption = "名称", .width = 140},
                         {.field = "dj", .caption = "单价", .width = 80},
                         {.field = "iid", .caption = "iid", .visible = false}});
        QVERIFY(grid.setQuery(db, QStringLiteral("SELECT * FROM t ORDER BY iid")));
        grid.resize(400, 300);
        grid.show();
        // The grid's window must be active for setFocus to give it the keyboard focus.
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        QCOMPARE(grid.currentRowIndex(), 0);

        QStringList loaded;   // the name read on each signal
        // Connected after the first load, so the list holds just what the tested move announces.
        // "new list" goes from row 0 to row 0 with another record under it, so the signal must
        // come even when the row number stays the same.
        connect(&grid, &TListGrid::currentRowChanged, &grid, [&](int row) {
            // The grid must already stand on the new row when it emits. A failure here leaves only
            // this closure, but it still fails the test.
            QCOMPARE(row, grid.currentRowIndex());
            loaded << (row < 0 ? QString() : grid.value(row, "mc").toString());
        });
        const auto cell = [&](int row) { return grid.visualRect(grid.model()->index(row, 0)).center(); };
        if (way == "click") {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(4));
        } else if (way == "drag") {
            // pressed on the first row, moved down over the others, released on the fifth
            QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, cell(0));
            // Moves through the rows one after another, as a real drag does. Interim signals are
            // allowed, and the last one must name the fifth record.
            for (int r = 1; r <= 4; ++r)
                QTest::mouseMove(grid.viewport(), cell(r));
            QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, cell(4));
        } else if (way == "keys") {
            QTest::keyClick(&grid, Qt::Key_Down);
        } else if (way == "keys to the end") {
            QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        } else if (way == "typing") {
            // Key code 0 with text only: the grid has to go by the text of the event, not by its
            // key.
            QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("法"));
            QApplication::sendEvent(&grid, &typed);
        } else if (way == "wheel") {
            grid.setWheelMovesRow(true);
            const QPoint pos = grid.viewport()->rect().center();
            // An angle delta of -120 is one wheel notch towards the user, which moves from row 0
            // to row 1.
            QWheelEvent e(pos, grid.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid.viewport(), &e);
        } else if (way == "find") {
            // DN50 stands at the end of the name, so findNext must match inside the text, where
            // locate with PartialKey matches only its beginning.
            QVERIFY(grid.findNext(QStringLiteral("DN50")));
        } else if (way == "program") {
            grid.setCurrentRowIndex(4);
        } else if (way == "locate") {
            QVERIFY(grid.locate("iid", 5));
        } else if (way == "sort") {
            // the dearest first: the current record moves with its row
            grid.setCurrentRowIndex(5);
            // Moving to row 5 has already announced the same name. Without this clearing, the
            // check at the end would pass even if the sort said nothing.
            loaded.clear();
            // Column 1 is the price, so the record at 15800.25 moves from row 5 to row 0 and stays
            // current.
            grid.sortByColumn(1, Qt::DescendingOrder);
            QCOMPARE(grid.currentRowIndex(), 0);
        } else if (way == "new list") {
            QVERIFY(grid.setQuery(db, QStringLiteral("SELECT * FROM t WHERE iid >= 2 ORDER BY iid")));
        } else if (way == "empty list") {
            // No iid exceeds 6, so the query succeeds with no rows and the current row index turns
            // negative.
            QVERIFY(grid.setQuery(db, QStringLiteral("SELECT * FROM t WHERE iid > 6 ORDER BY iid")));
        } else if (way == "failed list") {
            QVERIFY(!grid.setQuery(db, QStringLiteral("SELECT * FROM no_such_table")));
        }
        // At least one signal is required, and only the last one is compared, as that is what a
        // details window would be left showing.
        QVERIFY2(!loaded.isEmpty(), "the move was not said");
        QCOMPARE(loaded.last(), shown);
        QCOMPARE(grid.currentRowIndex() < 0 ? QString() : grid.currentValue("mc").toString(), shown);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void wheelMovesRowAndPrefixLocate()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TABLE t (iid INTEGER, mc VARCHAR(20))")));
        // The mixed case is deliberate in effect: rows 1 to 3 all begin with "st" when case is
        // ignored, but only row 2 does when it counts.
        const char *names[] = {"圆钢Φ20", "Steel plate", "steel bar", "STAINLESS", "铜棒"};
        for (int i = 0; i < 5; ++i)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO t VALUES (?, ?)"), {i + 1, QString::fromUtf8(names[i])}));
        TListGrid grid;
        grid.setColumns({{.field = "mc", .caption = "名称", .width = 120}, {.field = "iid", .caption = "iid"}});
        QVERIFY(grid.setQuery(db, QStringLiteral("SELECT * FROM t ORDER BY iid")));
        grid.resize(300, 200);
        grid.show();

        // prefix, with and without case
        QVERIFY(grid.locate("mc", "STEEL", TListGrid::CaseInsensitive | TListGrid::PartialKey));
        QCOMPARE(grid.currentRowIndex(), 1);
        // Case counts without CaseInsensitive, so "Steel plate" in row 1 is passed over and "steel
        // bar" in row 2 is found.
        QVERIFY(grid.locate("mc", "steel", TListGrid::PartialKey));
        QCOMPARE(grid.currentRowIndex(), 2);
        QVERIFY(grid.locate("mc", "铜", TListGrid::PartialKey));
        QCOMPARE(grid.currentRowIndex(), 4);
        QVERIFY(!grid.locate("mc", "steel"));   // whole value only without PartialKey
        QVERIFY(!grid.locate("mc", "plate", TListGrid::CaseInsensitive | TListGrid::PartialKey));
        QCOMPARE(grid.currentRowIndex(), 4);   // stays put

        // typing in the grid goes to the first row of the current column starting with it
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, 0));
        // The letters add up to one prefix, matched without regard to case: "st" stops at "Steel
        // plate" in row 1, and the "a" that follows makes "sta", which only STAINLESS in row 3
        // begins with.
        QTest::keyClicks(&grid, QStringLiteral("st"));
        QCOMPARE(grid.currentRowIndex(), 1);
        QTest::keyClicks(&grid, QStringLiteral("a"));   // "sta"
        QCOMPARE(grid.currentRowIndex(), 3);
        QCOMPARE(grid.currentIndex().column(), 0);
        // Waits past the keyboard input interval so that the typed prefix lapses. Otherwise the
        // next character would extend "sta", and no row begins with that.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("铜"));   // from an input method
        QApplication::sendEvent(&grid, &typed);
        QCOMPARE(grid.currentRowIndex(), 4);

        const auto wheel = [&grid](int delta) {
            const QPoint pos = grid.viewport()->rect().center();
            QWheelEvent e(pos, grid.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid.viewport(), &e);
        };
        // off: the wheel only scrolls
        grid.setCurrentRowIndex(1);
        wheel(-120);
        QCOMPARE(grid.currentRowIndex(), 1);
        grid.setWheelMovesRow(true);
        wheel(-120);
        QCOMPARE(grid.currentRowIndex(), 2);
        // 240 is two notches away from the user, so the row goes from 2 to 0 in a single event.
        wheel(240);
        QCOMPARE(grid.currentRowIndex(), 0);
        wheel(120);   // at the top already
        QCOMPARE(grid.currentRowIndex(), 0);
        // Part notches are added up: -60 alone moves nothing, and the second -60 completes -120
        // and moves one row down.
        wheel(-60);   // half a notch from a touch pad, then the other half
        QCOMPARE(grid.currentRowIndex(), 0);
        wheel(-60);
        QCOMPARE(grid.currentRowIndex(), 1);
        // Ten notches from row 1 would overshoot the five rows, so the move ends at the last one,
        // row 4.
        wheel(-1200);
        QCOMPARE(grid.currentRowIndex(), 4);
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestListGrid)
#include "test_listgrid.moc"
