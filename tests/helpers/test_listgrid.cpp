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
    void rowsSortFindCheckAndLocate()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(TestEnv::exec(
            db, QStringLiteral("CREATE TABLE t (iid INTEGER, mc VARCHAR(20), sl INTEGER, sfxz INTEGER)")));
        const QVariantList rows[] = {{1, "螺栓", 30, 0}, {2, "垫片", 5, 1}, {3, "螺母", 12, 0}};
        for (const QVariantList &r : rows)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"), r));

        TListGrid grid;
        grid.setColumns({{.field = "sfxz", .caption = "选", .width = 30, .check = true},
                         {.field = "mc", .caption = "名称", .width = 80},
                         {.field = "sl", .caption = "数量"},
                         {.field = "iid", .caption = "iid", .visible = false}});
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
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, 5));
        QCOMPARE(grid.value(0, "sl").toInt(), 5);
        QCOMPARE(grid.value(2, "sl").toInt(), 30);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, 5));
        QCOMPARE(grid.value(0, "sl").toInt(), 30);

        // a click on a check cell turns it over
        QSignalSpy toggled(&grid, &TListGrid::checkToggled);
        const QRect cell = grid.visualRect(grid.model()->index(0, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.first().at(1).toString(), QStringLiteral("sfxz"));
        QVERIFY(grid.value(0, "sfxz").toBool());
        QCOMPARE(grid.model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // Ctrl+F find
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
        auto *find = grid.findChild<QDialog *>(QStringLiteral("TListGridFind"));
        QVERIFY(find && find->isVisible());
        find->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("垫"));
        find->findChild<QPushButton *>(QStringLiteral("findNext"))->click();
        QCOMPARE(grid.currentValue("iid").toInt(), 2);

        // reselect by iid after a refresh
        QVERIFY(grid.locate("iid", 3));
        QCOMPARE(grid.currentValue("mc").toString(), QStringLiteral("螺母"));
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO t VALUES (0, '第一', 1, 0)")));
        QVERIFY(grid.refresh());
        QCOMPARE(grid.rowCount(), 4);
        QCOMPARE(grid.currentValue("iid").toInt(), 3);

        QVERIFY(!grid.setQuery(db, QStringLiteral("SELECT * FROM no_such_table")));
        QVERIFY(!grid.lastError().isEmpty());
        QCOMPARE(grid.rowCount(), 0);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void wheelMovesRowAndPrefixLocate()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TABLE t (iid INTEGER, mc VARCHAR(20))")));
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
        QTest::keyClicks(&grid, QStringLiteral("st"));
        QCOMPARE(grid.currentRowIndex(), 1);
        QTest::keyClicks(&grid, QStringLiteral("a"));   // "sta"
        QCOMPARE(grid.currentRowIndex(), 3);
        QCOMPARE(grid.currentIndex().column(), 0);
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
        wheel(240);
        QCOMPARE(grid.currentRowIndex(), 0);
        wheel(120);   // at the top already
        QCOMPARE(grid.currentRowIndex(), 0);
        wheel(-60);   // half a notch from a touch pad, then the other half
        QCOMPARE(grid.currentRowIndex(), 0);
        wheel(-60);
        QCOMPARE(grid.currentRowIndex(), 1);
        wheel(-1200);
        QCOMPARE(grid.currentRowIndex(), 4);
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestListGrid)
#include "test_listgrid.moc"
