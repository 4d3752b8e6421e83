/*
 * Saves, changes and reloads products through ProductStore on a test database, then reads table
 * g_cpxxb with plain SQL, so that the store is not judged by its own reading. Each test builds its
 * own TestEnv, sets CurrentUserId and starts from copies of bracket(). The Origin given to save
 * steers what happens: with Proposed the product may move to another number, with Stored it keeps
 * its number and the row is updated or put back. The last test runs two stores on two threads,
 * each with its own connection, and compares the results after both have ended.
 */
#include "core/docnumbers.h"
#include "core/productstore.h"
#include "core/session.h"
#include "core/sqldialect.h"
#include "core/tdbhouse.h"
#include "testenv.h"
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <barrier>
#include <thread>

namespace {
// Returned by value, so a test can change its copy freely. The djh is a constant: two calls give
// two products that both claim 20240070000001, which is how the second test gets a collision from
// a single connection.
ProductStore::Product bracket()
{
    ProductStore::Product p;
    p.djh = QStringLiteral("20240070000001");
    p.cpbh = QStringLiteral("00730001");
    p.cpmc = QStringLiteral("支架 Bracket");
    p.cplb = QStringLiteral("钣金件");
    p.khmc = QStringLiteral("华东机械厂");
    p.ddbh = QStringLiteral("PO-2024-0315");
    p.czy = QStringLiteral("zhang");
    p.jhrq = QDateTime(QDate(2024, 4, 30), QTime(0, 0));
    p.bjrq = QStringLiteral("2024-03-15");
    p.zt = QStringLiteral("待报价");
    p.ywy = QStringLiteral("李明");
    p.bzsm = QStringLiteral("表面喷塑");
    return p;
}

// An empty record stands for a failed query as well as for a missing row. Reading a field of it
// gives an invalid QVariant, whose text is empty, so a comparison with expected text fails instead
// of crashing.
QSqlRecord rowOf(QSqlDatabase db, const QString &djh)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM g_cpxxb WHERE djh = :djh"));
    q.bindValue(QStringLiteral(":djh"), djh);
    if (q.exec() && q.next())
        return q.record();
    return {};
}

// Counts the whole table, so the totals the tests expect hold only if each starts with no
// products.
int products(QSqlDatabase db) { return TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_cpxxb")).toInt(); }
}

class TestDbProductStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    // A new product goes in whole; a change rewrites it in place: same djh and iid, so the
    // cost lines on the number and the cost window's selection flag stay with it; an empty
    // file row keeps the file stored earlier.
    void newThenChange()
    {
        TestEnv env;
        CurrentUserId = QStringLiteral("007");
        env.ui.fixedNow = QDateTime(QDate(2024, 3, 15), QTime(9, 30, 5));
        QSqlDatabase db = env.server();
        ProductStore store(db);
        ProductStore::Product p = bracket();
        p.paths = {QStringLiteral("/srv/a/20240315093005drawing.dwg"), QString(), QString()};
        // save writes the number it used back into p. The proposed one is free here, so Inserted
        // must come with an unchanged djh.
        QCOMPARE(store.save(p, ProductStore::Origin::Proposed), ProductStore::Saved::Inserted);
        QCOMPARE(p.djh, QStringLiteral("20240070000001"));
        QSqlRecord r = rowOf(db, p.djh);
        QVERIFY(!r.isEmpty());
        // Kept to load the row below and, after the change, to tell an update in place from a
        // delete and insert, which would hand out a new iid.
        const int iid = r.value(QStringLiteral("iid")).toInt();
        QCOMPARE(r.value(QStringLiteral("cpbh")).toString(), QStringLiteral("00730001"));
        QCOMPARE(r.value(QStringLiteral("khmc")).toString(), QStringLiteral("华东机械厂"));
        // Read through SqlDialect because SQLite has no date type of its own, so the raw column
        // value can differ in type between engines.
        QCOMPARE(SqlDialect::dateTimeFromDb(r.value(QStringLiteral("jhrq"))), p.jhrq);
        QCOMPARE(r.value(QStringLiteral("bjrq")).toString(), QStringLiteral("2024-03-15"));
        QCOMPARE(r.value(QStringLiteral("path")).toString(), QStringLiteral("/srv/a/20240315093005drawing.dwg"));
        QVERIFY(!r.value(QStringLiteral("path2")).isNull());   // empty text, not NULL
        QCOMPARE(r.value(QStringLiteral("path2")).toString(), QString());

        // the cost window has picked it and costed it
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE g_cpxxb SET sfxz = ? WHERE djh = ?"), {true, p.djh}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS g_clcbb (djh VARCHAR(30))")));
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_clcbb (djh) VALUES (?)"), {p.djh}));

        ProductStore::Product loaded;
        QVERIFY(store.load(iid, &loaded));
        QCOMPARE(loaded.djh, p.djh);
        QCOMPARE(loaded.jhrq, p.jhrq);
        QCOMPARE(loaded.paths[0], p.paths[0]);
        loaded.cpmc = QStringLiteral("支架 Bracket-2");
        loaded.jhrq = QDateTime(QDate(2024, 5, 20), QTime(0, 0));
        loaded.czy = QStringLiteral("wang");
        // The first entry is empty although a drawing is stored, the second is new. After the
        // save, path must still hold the drawing while path2 changes from empty text to the photo.
        loaded.paths = {QString(), QStringLiteral("/srv/a/20240316080000photo.jpg"), QString()};
        QCOMPARE(store.save(loaded, ProductStore::Origin::Stored), ProductStore::Saved::Updated);
        QCOMPARE(products(db), 1);
        r = rowOf(db, p.djh);
        QCOMPARE(r.value(QStringLiteral("iid")).toInt(), iid);
        QCOMPARE(r.value(QStringLiteral("cpmc")).toString(), QStringLiteral("支架 Bracket-2"));
        QCOMPARE(r.value(QStringLiteral("czy")).toString(), QStringLiteral("wang"));
        QCOMPARE(SqlDialect::dateFromDb(r.value(QStringLiteral("jhrq"))), QDate(2024, 5, 20));
        QCOMPARE(r.value(QStringLiteral("path")).toString(), QStringLiteral("/srv/a/20240315093005drawing.dwg"));
        QCOMPARE(r.value(QStringLiteral("path2")).toString(), QStringLiteral("/srv/a/20240316080000photo.jpg"));
        QVERIFY(TestEnv::scalar(db, QStringLiteral("SELECT sfxz FROM g_cpxxb WHERE djh = ?"), {p.djh}).toBool());
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_clcbb WHERE djh = ?"), {p.djh}).toInt(), 1);
        QCOMPARE(store.categories(), QStringList{QStringLiteral("钣金件")});
    }

    // A proposed number that another desk saved meanwhile is never written over: the next
    // free number is used. A stored number whose row is gone is written back under it.
    void numbersOfOtherDesksAndVanishedRows()
    {
        TestEnv env;
        CurrentUserId = QStringLiteral("007");
        env.ui.fixedNow = QDateTime(QDate(2024, 3, 15), QTime(9, 30, 5));
        QSqlDatabase db = env.server();
        ProductStore store(db);
        ProductStore::Product other = bracket();
        other.cpmc = QStringLiteral("另一台的产品");
        QCOMPARE(store.save(other, ProductStore::Origin::Proposed), ProductStore::Saved::Inserted);

        ProductStore::Product mine = bracket();   // proposed before the other desk saved
        // 20240070000001 is taken by now, so the product must land on 20240070000002. The result
        // is still Inserted; the caller learns of the move only from mine.djh.
        QCOMPARE(store.save(mine, ProductStore::Origin::Proposed), ProductStore::Saved::Inserted);
        QCOMPARE(mine.djh, QStringLiteral("20240070000002"));
        QCOMPARE(rowOf(db, QStringLiteral("20240070000001")).value(QStringLiteral("cpmc")).toString(),
                 QStringLiteral("另一台的产品"));
        // the same code on two products is allowed
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_cpxxb WHERE cpbh = ?"),
                                 {QStringLiteral("00730001")}).toInt(), 2);

        QVERIFY(TestEnv::exec(db, QStringLiteral("DELETE FROM g_cpxxb WHERE djh = ?"), {mine.djh}));
        mine.ddbh = QStringLiteral("PO-2024-0400");
        // Stored means the number belongs to this product already. With its row deleted there is
        // nothing to update, so the result is Inserted, yet under the same 20240070000002 and not
        // under a fresh number.
        QCOMPARE(store.save(mine, ProductStore::Origin::Stored), ProductStore::Saved::Inserted);
        QCOMPARE(mine.djh, QStringLiteral("20240070000002"));
        QCOMPARE(rowOf(db, mine.djh).value(QStringLiteral("ddbh")).toString(), QStringLiteral("PO-2024-0400"));
        QCOMPARE(products(db), 2);

        ProductStore::Product gone;
        // A missing row and a failed query both make load return false; lastDbError tells them
        // apart, and for a missing row it must report no error.
        QVERIFY(!store.load(999999, &gone));
        QVERIFY(!store.lastDbError().isError());
    }

    // A text longer than its column is refused, named by its field, before anything is
    // written; the stored row stays as it was.
    void tooLongRefusedWhole()
    {
        TestEnv env;
        CurrentUserId = QStringLiteral("007");
        QSqlDatabase db = env.server();
        ProductStore store(db);
        ProductStore::Product p = bracket();
        QCOMPARE(store.save(p, ProductStore::Origin::Proposed), ProductStore::Saved::Inserted);
        // 101 characters are too many for this column, while the new ddbh below would fit. If ddbh
        // still has its old value afterwards, no part of the row was written. SQLite does not
        // enforce VARCHAR lengths, so there the refusal cannot come from the engine.
        p.cpmc = QString(101, QChar(0x9F7F));
        p.ddbh = QStringLiteral("PO-changed");
        QCOMPARE(store.save(p, ProductStore::Origin::Stored), ProductStore::Saved::Failed);
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::TooLong);
        QVERIFY(store.lastError().contains(QStringLiteral("产品名称")));
        QCOMPARE(rowOf(db, p.djh).value(QStringLiteral("ddbh")).toString(), QStringLiteral("PO-2024-0315"));
    }

    // Two desks save new products at the same moment, each with the number its own
    // connection proposed (the same one, as neither has saved yet): every product gets a
    // number of its own and nothing is lost.
    void twoDesksSavingAtOnce()
    {
        TestEnv env;
        CurrentUserId = QStringLiteral("007");
        env.ui.fixedNow = QDateTime(QDate(2024, 3, 15), QTime(9, 30, 5));
        constexpr int Rounds = 15;
        // Both threads pass it twice a round, before and after saving, so each must arrive the
        // same number of times or the other one waits forever.
        std::barrier sync(2);
        // Each thread writes only the element with its own index, and the main thread reads them
        // after the joins, so no lock is needed.
        QStringList saved[2];
        QString failures[2];
        // Runs on the thread it serves and opens its connection there, because Qt allows a
        // connection to be used only in the thread that created it.
        auto desk = [&](int n) {
            const QString name = QStringLiteral("desk%1").arg(n);
            {
                QSqlDatabase db = env.data->cloneServer(name);
                if (!db.open()) {
                    failures[n] = db.lastError().text();
                    // Leaves the barrier for good, lowering the number it waits for to one, so the
                    // other desk can finish its rounds alone.
                    sync.arrive_and_drop();
                    return;
                }
                ProductStore store(db);
                for (int i = 0; i < Rounds; ++i) {
                    ProductStore::Product p = bracket();
                    p.cpmc = QStringLiteral("%1号台产品%2").arg(n).arg(i);
                    p.djh = NewProductDocNo(db);
                    sync.arrive_and_wait();   // both proposed before either saves
                    // A failure is noted as text and the round goes on. A QVERIFY would return
                    // from the lambda here and leave the other desk stuck at the next wait.
                    if (store.save(p, ProductStore::Origin::Proposed) != ProductStore::Saved::Inserted)
                        failures[n] += store.lastError() + QLatin1Char(' ') + store.lastDbError().details();
                    else
                        saved[n] << p.djh;
                    // Holds back the next proposal until both saves are done, so that each round
                    // starts with both desks seeing the same stored numbers and colliding again.
                    sync.arrive_and_wait();
                }
                db.close();
            }
            // Has to follow the inner block: db lives until that block ends, and Qt warns when a
            // connection is removed while still in use.
            QSqlDatabase::removeDatabase(name);
        };
        std::thread a(desk, 0), b(desk, 1);
        a.join();
        b.join();
        // Checked before the numbers, so that a failed save shows its database error and not just
        // a wrong count. With 15 rounds, 30 saves must then give 30 distinct numbers and 30 rows.
        QVERIFY2(failures[0].isEmpty() && failures[1].isEmpty(), qPrintable(failures[0] + failures[1]));
        const QStringList all = saved[0] + saved[1];
        QCOMPARE(all.size(), 2 * Rounds);
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 2 * Rounds);
        QCOMPARE(products(env.server()), 2 * Rounds);
        // The prefix is the year of the pinned clock, 2024, followed by the user number 007.
        for (const QString &djh : all)
            QVERIFY(djh.startsWith(QStringLiteral("2024007")));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included here for the
// test to link.
QTEST_MAIN(TestDbProductStore)
#include "test_db_productstore.moc"
