#include "core/lists/listpager.h"
#include "core/data/sqldialect.h"
#include "coreenv.h"
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

// The list pager without a widget: blocks read by key give exactly the rows that counting
// off (LIMIT … OFFSET) gives, in every order, with ties, NULLs and a changed table.
namespace {
constexpr int kRows = 3000;   // 24 blocks

// Prices repeat every 40 rows (ties), every 37th is NULL; names repeat every 700 rows, every
// 53rd is NULL; a few named "特种钢" for the find.
void fixture(QSqlDatabase db)
{
    QVERIFY(CoreEnv::exec(db, SqlDialect::expand(db, QStringLiteral("CREATE TABLE t (iid %IDENTITY%, mc VARCHAR(40), "
                                                                    "dj %DOUBLE%, sl INTEGER)"))));
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO t (mc, dj, sl) VALUES (?, ?, ?)"));
    for (int i = 1; i <= kRows; ++i) {
        QString mc = QStringLiteral("料-%1").arg(i % 700, 3, 10, QLatin1Char('0'));
        if (i % 500 == 250)
            mc = QStringLiteral("特种钢 %1").arg(i);
        q.addBindValue(i % 53 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(mc));
        q.addBindValue(i % 37 == 0 ? QVariant(QMetaType(QMetaType::Double)) : QVariant((i % 40) * 15.25 + 0.3335));
        q.addBindValue(i % 300);
        QVERIFY(q.exec());
    }
    QVERIFY(db.commit());
}

TGridQuery query(const QString &orderBy, const QString &where)
{
    TGridQuery q;
    q.columns = QStringLiteral("iid, mc, dj, sl");
    q.from = QStringLiteral("t");
    q.where = where;
    q.orderBy = orderBy;
    return q;
}

QList<int> keysAt(const TListPager &p, const QList<int> &positions)
{
    QList<int> keys;
    for (int pos : positions) {
        const TListPager::Row *r = p.rowAt(pos);
        keys << (r ? r->value(p.keyField()).toInt() : -1);
    }
    return keys;
}

// Where a user goes in a long list: the end, the middle, the rows just before a block held
// and just after one, then every row backwards and a few at random.
QList<int> visits(int count)
{
    QList<int> v{
        count - 1, count / 2, count / 2 + TListPager::BlockRows, count / 2 - 1, count - 1 - TListPager::BlockRows,
        count / 3, 1};
    for (int r = count - 1; r >= 0; r -= 7)
        v << r;
    QRandomGenerator rng(20240305);
    for (int i = 0; i < 40; ++i)
        v << int(rng.bounded(count));
    return v;
}
}

class TestDbListPager : public QObject
{
    Q_OBJECT

    static QSqlDatabase server() { return QSqlDatabase::database(QStringLiteral("adoacccon"), false); }

    // Every visit of a pager reading by key against one counting off, each in a fresh pager
    // so that no block is held at the start.
    static void compareReads(const TGridQuery &q)
    {
        TListPager byKey, byOffset;
        byOffset.setReads(TListPager::Reads::ByOffset);
        QVERIFY2(byKey.load(server(), q), qPrintable(byKey.lastDbError().message()));
        QVERIFY(byOffset.load(server(), q));
        QCOMPARE(byKey.count(), byOffset.count());
        const QList<int> v = visits(byKey.count());
        QCOMPARE(keysAt(byKey, v), keysAt(byOffset, v));
        // and each single jump from a fresh start
        for (int pos : {byKey.count() - 1, byKey.count() / 2, byKey.count() / 2 + 1, TListPager::BlockRows * 3 + 5}) {
            TListPager fresh;
            QVERIFY(fresh.load(server(), q));
            QCOMPARE(keysAt(fresh, {pos}), keysAt(byOffset, {pos}));
        }
    }

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void blocksByKeyAreBlocksByOffset_data()
    {
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<QString>("where");
        QTest::newRow("price, ties and NULLs") << QStringLiteral("dj") << QString();
        QTest::newRow("price descending") << QStringLiteral("dj DESC") << QString();
        QTest::newRow("name, NULLs, a filter") << QStringLiteral("mc") << QStringLiteral("sl >= 20");
        QTest::newRow("name descending, a filter") << QStringLiteral("mc DESC") << QStringLiteral("sl >= 20");
        QTest::newRow("two columns, mixed") << QStringLiteral("dj DESC, mc") << QString();
        QTest::newRow("key alone, descending") << QStringLiteral("iid DESC") << QString();
        QTest::newRow("few rows, read whole") << QStringLiteral("dj") << QStringLiteral("sl < 40");
    }

    void blocksByKeyAreBlocksByOffset()
    {
        QFETCH(QString, orderBy);
        QFETCH(QString, where);
        CoreEnv env;
        fixture(server());
        compareReads(query(orderBy, where));
        // rows added (ties, NULLs, at both ends) and deleted, then the list read again
        QVERIFY(
            CoreEnv::exec(server(), QStringLiteral("DELETE FROM t WHERE iid % 11 = 3 OR iid BETWEEN 1400 AND 1600")));
        QSqlQuery ins(server());
        ins.prepare(QStringLiteral("INSERT INTO t (mc, dj, sl) VALUES (?, ?, ?)"));
        for (int i = 0; i < 300; ++i) {
            ins.addBindValue(i % 3 == 0 ? QVariant(QMetaType(QMetaType::QString))
                                        : QVariant(QStringLiteral("料-%1").arg(i % 9)));
            ins.addBindValue(i % 4 == 0 ? QVariant(QMetaType(QMetaType::Double)) : QVariant(i % 2 ? 15800.25 : 0.3335));
            ins.addBindValue(i % 60);
            QVERIFY(ins.exec());
        }
        compareReads(query(orderBy, where));
    }

    // Sort, locate, return to a row, find and stream, without a widget.
    void positionsInSql()
    {
        CoreEnv env;
        fixture(server());
        TListPager p;
        QVERIFY(p.load(server(), query(QStringLiteral("iid"), QString())));
        QCOMPARE(p.count(), kRows);
        QCOMPARE(p.keyName(), QStringLiteral("iid"));
        p.sortBy(QStringLiteral("dj"), true);
        TListPager byOffset;
        byOffset.setReads(TListPager::Reads::ByOffset);
        QVERIFY(byOffset.load(server(), query(QStringLiteral("dj DESC"), QString())));
        // return to a row far down by its key
        const int far = byOffset.rowAt(2345)->value(0).toInt();
        QCOMPARE(p.rowOfKey(far), 2345);
        QCOMPARE(p.rowAt(2345)->value(0).toInt(), far);
        QCOMPARE(p.rowOfKey(kRows + 10), -1);
        // the first row whose name starts with the text, case aside
        const int at = p.locateRow(QStringLiteral("mc"), QStringLiteral("特种钢 2"), true, true);
        QVERIFY(at >= 0);
        QVERIFY(p.rowAt(at)->value(1).toString().startsWith(QStringLiteral("特种钢 2")));
        // the find: SQL candidates, the caller's text as shown deciding
        const QList<TListPager::FindColumn> cols{{QStringLiteral("mc"), TGridKind::Text}};
        const auto showsText = [&p](const QString &text) {
            return [&p, text](int r) { return p.rowAt(r)->value(1).toString().contains(text); };
        };
        const auto shows = showsText(QStringLiteral("特种钢"));
        const int first = p.findRow(QStringLiteral("特种钢"), cols, -1, shows);
        QVERIFY(first >= 0);
        QVERIFY(shows(first));
        const int second = p.findRow(QStringLiteral("特种钢"), cols, first, shows);
        QVERIFY(second != first && shows(second));
        QCOMPARE(p.findRow(QStringLiteral("不存在"), cols, 0, showsText(QStringLiteral("不存在"))), -1);
        // every row in the list's order
        QList<int> streamed;
        DbError error;
        QVERIFY(p.streamRows(
            [&](int, TListPager::Row &r) {
            streamed << r[0].toInt();
            return true;
            },
            &error));
        QList<int> all;
        for (int r = 0; r < kRows; ++r)
            all << r;
        QCOMPARE(streamed, keysAt(byOffset, all));
    }
};

QTEST_MAIN(TestDbListPager)
#include "test_db_listpager.moc"
