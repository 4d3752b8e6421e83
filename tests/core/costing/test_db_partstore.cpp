// Two desks on one part at the same moment, each on its own connection: what one desk read
// and then wrote from must not be overtaken by the other's write in between.
#include "core/costing/partstore.h"
#include "core/data/sqldialect.h"
#include "coreenv.h"
#include "deskthread.h"
#include <QSqlRecord>
#include <QtTest>

namespace {
const QString Bracket = QStringLiteral("00730001");   // 安装支架
const QString BasePlate = QStringLiteral("L0010000007");

// The base plate LJ-07 of 安装支架, 3 off, with two material lines whose totals are for 3.
void fixture(QSqlDatabase db)
{
    QVERIFY(CoreEnv::exec(db, QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, khmc) VALUES (?, ?, ?, ?)"),
                          {"20240070000001", Bracket, "安装支架", "华东机械厂"}));
    QVERIFY(CoreEnv::exec(db,
                          QStringLiteral("INSERT INTO g_gyljxxb (djh, ljbh, ljmc, cpbh, zsl, gyr) "
                                         "VALUES (?, 'LJ-07', '底板', ?, 3, '张三')"),
                          {BasePlate, Bracket}));
    const QString line = QStringLiteral("INSERT INTO g_gyclxxb (cpbh, ljbh_djh, ljbh, ljmc, clmc, sl, zzl, clje, zmj, "
                                        "khszlz, sclje) VALUES (?, ?, 'LJ-07', '底板', ?, 3, ?, ?, ?, ?, ?)");
    QVERIFY(CoreEnv::exec(db, line, {Bracket, BasePlate, "冷轧板 SPCC", 15, 150, 4.5, 1.2, 15800.25}));
    QVERIFY(CoreEnv::exec(db, line, {Bracket, BasePlate, "圆钢 45#", 7.5, 31.5, 0, 0.6, 0}));
}

QStringList rows(QSqlDatabase db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return {q.lastError().text()};
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << QString::number(q.value(i).toDouble(), 'g', 15);
        out << row.join(QLatin1Char('|'));
    }
    return out;
}
}

class TestDbPartDesks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // Desks A and B both change the quantity from 3 to 6 while a third desk holds the part's
    // material lines: A has written the quantity and waits to scale the lines, B has started
    // its change. Once the lines are free, A scales them by 6 / 3 and B, reading the quantity
    // A wrote, finds nothing left to scale: each line's totals double once, not twice.
    void quantityChangedAtTwoDesks()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        fixture(db);
        auto change = [](QSqlDatabase own) {
            PartStore store(own);
            return store.changeQuantity(Bracket, BasePlate, 6);
        };
        DeskThread a(db, change), b(db, change);
        {
            Holder lines(db, QStringLiteral("SELECT iid FROM g_gyclxxb WHERE cpbh = ?"), {Bracket});
            QVERIFY(lines.held());
            QVERIFY(a.startAndWaitUntilBlocked());
            QVERIFY(b.startAndWaitUntilBlocked());
        }
        QVERIFY(a.wait(30000) && b.wait(30000));
        QVERIFY(a.succeeded());
        QVERIFY(b.succeeded());
        QCOMPARE(rows(db, QStringLiteral("SELECT zsl FROM g_gyljxxb")), QStringList{"6"});
        QCOMPARE(rows(db, QStringLiteral("SELECT sl, zzl, clje, zmj, khszlz, sclje FROM g_gyclxxb ORDER BY iid")),
                 (QStringList{"6|30|300|9|2.4|31600.5", "6|15|63|0|1.2|0"}));
    }
};

QTEST_MAIN(TestDbPartDesks)
#include "test_db_partstore.moc"
