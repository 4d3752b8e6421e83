// Part-level timings on a product of 200 parts, each with a material line (with its blank
// dimensions), 5 processes and its unit costs: the roll-up into the quotation detail and the
// copy onto another product, beside the same number of rows read and written through raw
// QSqlQuery in one transaction.
// Run: build/bench/bench_partlevel (offscreen; QM_TEST_ENGINE=postgresql with TEST_PG_* for
// the server). Prints times and ratios.
#include "core/partcopy.h"
#include "core/partrollup.h"
#include "testenv.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace {
const QString Source = QStringLiteral("00130001");
const QString Target = QStringLiteral("00130002");
const int Parts = 200;

double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

void line(const char *what, double store, double direct)
{
    std::printf("%-36s store %8.2f ms   baseline %8.2f ms   ratio %5.2f\n", what, store, direct,
                direct > 0 ? store / direct : 0.0);
}

void fill(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery part(db), mat(db), dim(db), proc(db), unit(db);
    part.prepare(QStringLiteral("INSERT INTO g_gyljxxb (djh, ljbh, ljmc, cpbh, zsl) VALUES (?, ?, '零件', ?, 2)"));
    mat.prepare(QStringLiteral("INSERT INTO g_gyclxxb (zdbh, cpbh, ljbh_djh, ljbh, clbh, clmc, bz, zl, cldj, cldj_l) "
                               "VALUES (?, ?, ?, ?, 'C1002', '冷轧板', '板料', 3.85, 20.02, 18.48)"));
    dim.prepare(QStringLiteral("INSERT INTO g_gygsb_bl (gl_iid, cpbh, zdbh, clbh, hd, cd, kd) VALUES (0, ?, ?, 'C1002', 3, 520.5, 320)"));
    proc.prepare(QStringLiteral("INSERT INTO g_gygxmcb (cpbh, ljbh_djh, ljbh, gxmc, zbgs, djgs, jgje) VALUES (?, ?, ?, ?, 30, 12.5, 45.6)"));
    unit.prepare(QStringLiteral("INSERT INTO g_cpxxbhljb (cpbh, ljbh_djh, ljbh, ljsl, dgzl, djgs, dgclje, dgclje_l, djjgje, "
                                "djjgje_l, djjgje_rcl, djjgje_bmcl, dgflje, gljez, lljez) "
                                "VALUES (?, ?, ?, 2, 5.05, 16.5, 27.82, 25.68, 57.6, 50.4, 8.5, 6.25, 1.35, 4.94, 9.88)"));
    for (int i = 0; i < Parts; ++i) {
        const QString djh = QStringLiteral("L001%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString ljbh = QStringLiteral("LJ-%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString zdbh = QStringLiteral("ZD240501001%1").arg(i, 5, 10, QLatin1Char('0'));
        part.addBindValue(djh), part.addBindValue(ljbh), part.addBindValue(Source), part.exec();
        mat.addBindValue(zdbh), mat.addBindValue(Source), mat.addBindValue(djh), mat.addBindValue(ljbh), mat.exec();
        dim.addBindValue(Source), dim.addBindValue(zdbh), dim.exec();
        for (int p = 0; p < 5; ++p) {
            proc.addBindValue(Source), proc.addBindValue(djh), proc.addBindValue(ljbh);
            proc.addBindValue(QStringLiteral("工序%1").arg(p));
            proc.exec();
        }
        unit.addBindValue(Source), unit.addBindValue(djh), unit.addBindValue(ljbh), unit.exec();
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("INSERT INTO g_cpbjhzb (djh, cpbh, cpmc, hjje) VALUES ('', '00130001', '机架', 15800.25)"));
    db.commit();
}

// The same rows as the roll-up reads and writes, in one transaction with prepared statements.
void rawRollUp(QSqlDatabase db)
{
    db.transaction();
    QList<QVariantList> rows;
    QSqlQuery r(db);
    r.setForwardOnly(true);
    for (const char *sql : {"SELECT ljbh, ljmc, djh, zsl FROM g_gyljxxb WHERE cpbh = ? ORDER BY ljbh, ljmc",
                            "SELECT ljbh, clmc, ljbh_djh, zl FROM g_gyclxxb WHERE cpbh = ? ORDER BY clbh, clmc",
                            "SELECT ljbh, ljbh, ljbh_djh, dgzl FROM g_cpxxbhljb WHERE cpbh = ? ORDER BY ljbh"}) {
        r.prepare(QLatin1String(sql));
        r.addBindValue(Source);
        r.exec();
        while (r.next())
            rows << QVariantList{r.value(0), r.value(1), r.value(2), r.value(3)};
    }
    QSqlQuery w(db);
    w.exec(QStringLiteral("DELETE FROM g_cpbjmxbbakz"));
    w.prepare(QStringLiteral("INSERT INTO g_cpbjmxbbakz (ljbh, ljmc, ljbh_djh, sl, cpbh) VALUES (?, ?, ?, ?, 'raw')"));
    for (int pass = 0; pass < 2; ++pass)   // detail rows, then base rows
        for (int i = 0; i < 2 * Parts + 1; ++i) {
            const QVariantList &v = rows[i % rows.size()];
            for (int c = 0; c < 4; ++c)
                w.bindValue(c, v[c]);
            w.exec();
        }
    db.commit();
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv env;
    QSqlDatabase db = env.server();
    fill(db);

    QElapsedTimer t;
    t.start();
    rawRollUp(db);
    const double raw = ms(t);
    PartRollUp rollUp(db);
    t.restart();
    const bool rolled = rollUp.run(Source, {}, {10, 5});
    const double first = ms(t);
    t.restart();
    rollUp.run(Source, {}, {10, 5});
    const double second = ms(t);
    if (!rolled) {
        std::printf("roll-up failed: %s\n", qPrintable(rollUp.lastDbError().details()));
        return 1;
    }
    line("roll-up, 200 parts", first, raw);
    line("roll-up again (replacing rows)", second, raw);

    PartCopy copy(db);
    t.restart();
    const bool copied = copy.run(Source, {Target, QStringLiteral("机架二"), QStringLiteral("华东机械厂")});
    const double c1 = ms(t);
    t.restart();
    copy.run(Source, {Target, QStringLiteral("机架二"), QStringLiteral("华东机械厂")});
    const double c2 = ms(t);
    if (!copied) {
        std::printf("copy failed: %s\n", qPrintable(copy.lastDbError().details()));
        return 1;
    }
    std::printf("%-36s %8.2f ms\n%-36s %8.2f ms\n", "copy, 200 parts, 1,000 processes", c1, "copy again (replacing rows)", c2);
    return 0;
}
