#include "app/helpers/gridexport.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/sqldialect.h"
#include "testenv.h"
#include <QHeaderView>
#include <QSqlQuery>
#include <QtTest>
#include <optional>

// The list grid over more rows than it holds: counts, orders (ties, NULLs), positions,
// the find and the ticks read in SQL, the same on both engines.
namespace {
constexpr int kRows = 6000;

struct Ref {
    int iid;
    std::optional<double> dj;
    QString mc;
};

// 6,000 rows: prices repeat every 250 rows (ties), every 97th is NULL; names "料-00001" …,
// with "Steel" in a few and "特种" only in rows 5,500 and 5,800; quantities 0 … 299 (0 for
// the named rows).
QList<Ref> fixture(QSqlDatabase db)
{
    TestEnv::exec(db,
                  SqlDialect::expand(db, QStringLiteral("CREATE TABLE t (iid %IDENTITY%, mc VARCHAR(40), dj %DOUBLE%, "
                                                        "sl INTEGER, sfxz BOOLEAN)")));
    QList<Ref> all;
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO t (mc, dj, sl, sfxz) VALUES (?, ?, ?, ?)"));
    for (int i = 1; i <= kRows; ++i) {
        QString mc = QStringLiteral("料-%1").arg(i, 5, 10, QLatin1Char('0'));
        if (i % 1000 == 7)
            mc = QStringLiteral("Steel %1").arg(i);
        if (i == 5500 || i == 5800)
            mc = QStringLiteral("特种钢%1").arg(i);
        const std::optional<double> dj = i % 97 == 0 ? std::nullopt : std::optional<double>((i % 250) * 1.25 + 0.1);
        q.addBindValue(mc);
        q.addBindValue(dj ? QVariant(*dj) : QVariant(QMetaType(QMetaType::Double)));
        q.addBindValue(mc.startsWith(QLatin1String("料")) ? i % 300 : 0);
        q.addBindValue(false);
        q.exec();
        all << Ref{i, dj, mc};
    }
    db.commit();
    return all;
}

// NULLs first ascending, last descending; ties by iid the same way
QList<int> ordered(QList<Ref> rows, bool desc)
{
    std::stable_sort(rows.begin(), rows.end(), [desc](const Ref &a, const Ref &b) {
        if (a.dj != b.dj) {
            if (!a.dj || !b.dj)
                return desc ? bool(a.dj) : !a.dj;
            return desc ? *a.dj > *b.dj : *a.dj < *b.dj;
        }
        return desc ? a.iid > b.iid : a.iid < b.iid;
    });
    QList<int> ids;
    for (const Ref &r : rows)
        ids << r.iid;
    return ids;
}

QList<int> shown(TListGrid &grid)
{
    QList<int> ids;
    for (int r = 0; r < grid.rowCount(); ++r)
        ids << grid.value(r, QStringLiteral("iid")).toInt();
    return ids;
}
}

class TestDbListGrid : public QObject
{
    Q_OBJECT

    static QSqlDatabase server() { return QSqlDatabase::database(QStringLiteral("adoacccon"), false); }

    static TGridQuery query(const QString &where = {}, const QVariantMap &values = {})
    {
        TGridQuery q;
        q.columns = QStringLiteral("iid, mc, dj, sl, sfxz");
        q.from = QStringLiteral("t");
        q.where = where;
        q.values = values;
        q.orderBy = QStringLiteral("dj");
        return q;
    }

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void orderSortAndPositions()
    {
        TestEnv env;
        const QList<Ref> all = fixture(server());
        TListGrid grid;
        grid.setColumns({{.field = "mc", .caption = "名称"},
                         {.field = "dj", .caption = "单价"},
                         {.field = "sfxz", .caption = "选", .check = true},
                         {.field = "iid", .caption = "iid", .visible = false}});
        grid.resize(400, 300);
        grid.show();
        QVERIFY2(grid.setQuery(server(), query()), qPrintable(grid.lastError()));
        QCOMPARE(grid.rowCount(), kRows);
        QCOMPARE(shown(grid), ordered(all, false));
        QCOMPARE(grid.currentRowIndex(), 0);

        // return to a record far down, by its key
        const QList<int> asc = ordered(all, false);
        QVERIFY(grid.locate("iid", asc[4321]));
        QCOMPARE(grid.currentRowIndex(), 4321);
        QVERIFY(!grid.locate("iid", kRows + 50));
        QCOMPARE(grid.currentRowIndex(), 4321);

        // the header sorts in SQL, both ways, and keeps the current record current
        QHeaderView *h = grid.horizontalHeader();
        const int kept = asc[4321];
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
        QCOMPARE(shown(grid), ordered(all, false));
        QCOMPARE(grid.currentValue("iid").toInt(), kept);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
        const QList<int> desc = ordered(all, true);
        QCOMPARE(grid.currentValue("iid").toInt(), kept);
        QCOMPARE(grid.currentRowIndex(), int(desc.indexOf(kept)));
        QCOMPARE(shown(grid), desc);

        // the exports read the database in the grid's order, every row
        QList<int> streamed;
        DbError error;
        const int iidField = grid.gridModel()->fieldIndex("iid");
        QVERIFY(grid.gridModel()->streamRows(
            [&](const QVector<QVariant> &r) {
            streamed << r[iidField].toInt();
            return true;
            },
            &error));
        QCOMPARE(streamed, desc);

        // by prefix, and refresh stays on the record
        QVERIFY(grid.locate("mc", "steel 3", TListGrid::CaseInsensitive | TListGrid::PartialKey));
        QCOMPARE(grid.currentValue("iid").toInt(), 3007);
        QVERIFY(!grid.locate("mc", "steel 3", TListGrid::PartialKey));
        QVERIFY(TestEnv::exec(server(), QStringLiteral("DELETE FROM t WHERE iid < 100")));
        QVERIFY(grid.refresh());
        QCOMPARE(grid.rowCount(), kRows - 99);
        QCOMPARE(grid.currentValue("iid").toInt(), 3007);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void findAcrossTheList_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("every row") << QString();
        QTest::newRow("a few rows") << QStringLiteral("sl < 10 OR iid = 400");   // read whole, then sorted
    }

    void findAcrossTheList()
    {
        QFETCH(QString, where);
        TestEnv env;
        fixture(server());
        TListGrid grid;
        grid.setColumns({{.field = "mc", .caption = "名称"},
                         {.field = "dj", .caption = "单价"},
                         {.field = "iid", .caption = "iid", .visible = false}});
        TGridQuery q = query(where);
        q.orderBy = QStringLiteral("iid");
        QVERIFY2(grid.setQuery(server(), q), qPrintable(grid.lastError()));
        const auto expectRow = [&grid](int iid) {
            QCOMPARE(grid.currentValue("iid").toInt(), iid);
            QCOMPARE(grid.currentRowIndex(), grid.gridModel()->rowOfKey(iid));
        };
        // far beyond the rows the find looks at first, then again after it, then wrapping
        QVERIFY(grid.findNext(QStringLiteral("特种")));
        expectRow(5500);
        QVERIFY(grid.findNext(QStringLiteral("特种")));
        expectRow(5800);
        QVERIFY(grid.findNext(QStringLiteral("特种")));
        expectRow(5500);
        QCOMPARE(grid.currentIndex().column(), 0);
        // case as shown, a number as shown, and a text found nowhere
        grid.setCurrentRowIndex(0);
        QVERIFY(grid.findNext(QStringLiteral("STEEL 50")));
        expectRow(5007);
        QVERIFY(grid.findNext(QStringLiteral("187.6")));   // 150 × 1.25 + 0.1
        QCOMPARE(grid.currentValue("dj").toDouble(), 187.6);
        QCOMPARE(grid.currentIndex().column(), 1);
        const int at = grid.currentRowIndex();
        QVERIFY(!grid.findNext(QStringLiteral("不存在的文字")));
        QCOMPARE(grid.currentRowIndex(), at);
    }

    void ticksOutliveTheBlocks()
    {
        TestEnv env;
        fixture(server());
        TListGrid grid;
        grid.setColumns({{.field = "sfxz", .caption = "选", .check = true},
                         {.field = "mc", .caption = "名称"},
                         {.field = "iid", .caption = "iid", .visible = false}});
        TGridQuery q = query();
        q.orderBy = QStringLiteral("iid");
        QVERIFY(grid.setQuery(server(), q));
        grid.resize(400, 300);
        grid.show();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(2, 0)).center());
        QVERIFY(grid.value(2, "sfxz").toBool());
        // read every row, so that the block of row 2 is dropped and read again
        QSet<int> ids;
        for (int r = 0; r < grid.rowCount(); ++r)
            ids << grid.value(r, "iid").toInt();
        QCOMPARE(ids.size(), kRows);
        QCOMPARE(grid.model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(grid.model()->index(3, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // the export carries the tick as shown
        DbError error;
        const QString file = env.path("ticks.xls");
        QVERIFY2(WriteGridXls(&grid, XlsGridKind::DataGrid, file, &error), qPrintable(error.message()));
        QVERIFY(QFileInfo(file).size() > kRows * 10);
        const int tick = grid.gridModel()->fieldIndex("sfxz");
        int ticked = 0, rows = 0;
        QVERIFY(grid.gridModel()->streamRows(
            [&](const QVector<QVariant> &r) {
            ++rows;
            ticked += GridCellBool(r[tick]) ? 1 : 0;
            return true;
            },
            &error));
        QCOMPARE(rows, kRows);
        QCOMPARE(ticked, 1);
    }
};

QTEST_MAIN(TestDbListGrid)
#include "test_db_listgrid.moc"
