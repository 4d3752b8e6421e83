// Part-level timings on a product of 200 parts, each with a material line (with its blank
// dimensions), 5 processes and its unit costs: the roll-up into the quotation detail followed
// by the computation of its prices, beside the same statements run through raw QSqlQuery in
// one transaction on a second product of the same rows; and the copy onto another product.
// The store runs first, in a fresh process.
// Run: build/bench/bench_partlevel (offscreen; QM_TEST_ENGINE=postgresql with TEST_PG_* for
// the server). Prints times and ratios.
#include "core/costing/partcopy.h"
#include "core/quotation/partquote.h"
#include "core/quotation/partquotestore.h"
#include "core/quotation/partrollup.h"
#include "testenv.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace {
const QString Source = QStringLiteral("00130001");
const QString Target = QStringLiteral("00130002");
const QString RawCode = QStringLiteral("00130009");   // the baseline's product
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
    dim.prepare(QStringLiteral(
        "INSERT INTO g_gygsb_bl (gl_iid, cpbh, zdbh, clbh, hd, cd, kd) VALUES (0, ?, ?, 'C1002', 3, 520.5, 320)"));
    proc.prepare(QStringLiteral(
        "INSERT INTO g_gygxmcb (cpbh, ljbh_djh, ljbh, gxmc, zbgs, djgs, jgje) VALUES (?, ?, ?, ?, 30, 12.5, 45.6)"));
    unit.prepare(
        QStringLiteral("INSERT INTO g_cpxxbhljb (cpbh, ljbh_djh, ljbh, ljsl, dgzl, djgs, dgclje, dgclje_l, djjgje, "
                       "djjgje_l, djjgje_rcl, djjgje_bmcl, dgflje, gljez, lljez) "
                       "VALUES (?, ?, ?, 2, 5.05, 16.5, 27.82, 25.68, 57.6, 50.4, 8.5, 6.25, 1.35, 4.94, 9.88)"));
    for (const QString &cpbh : {Source, RawCode})
        for (int i = 0; i < Parts; ++i) {
            const QString djh = QStringLiteral("L001%1").arg(i, 7, 10, QLatin1Char('0'));
            const QString ljbh = QStringLiteral("LJ-%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString zdbh = QStringLiteral("ZD240501001%1").arg(i, 5, 10, QLatin1Char('0'));
            part.addBindValue(djh), part.addBindValue(ljbh), part.addBindValue(cpbh), part.exec();
            mat.addBindValue(zdbh), mat.addBindValue(cpbh), mat.addBindValue(djh), mat.addBindValue(ljbh), mat.exec();
            dim.addBindValue(cpbh), dim.addBindValue(zdbh), dim.exec();
            for (int p = 0; p < 5; ++p) {
                proc.addBindValue(cpbh), proc.addBindValue(djh), proc.addBindValue(ljbh);
                proc.addBindValue(QStringLiteral("工序%1").arg(p));
                proc.exec();
            }
            unit.addBindValue(cpbh), unit.addBindValue(djh), unit.addBindValue(ljbh), unit.exec();
        }
    QSqlQuery q(db);
    q.exec(QStringLiteral("INSERT INTO g_cpbjhzb (djh, cpbh, cpmc, hjje) VALUES ('', '00130001', '机架', 15800.25)"));
    db.commit();
}

// Every row of a statement, read before the next runs (the PostgreSQL driver drops pending rows).
QList<QVariantList> all(QSqlQuery &q, int columns)
{
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList r;
        for (int c = 0; c < columns; ++c)
            r << q.value(c);
        out << r;
    }
    return out;
}

QVariant one(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

// The baseline: the roll-up's and the computation's statements, plainly, in one transaction.
void rawRun(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM g_cpbjmxb WHERE cpbh = ?"));
    q.addBindValue(RawCode);
    q.exec();
    q.prepare(QStringLiteral("DELETE FROM g_cpbjmxb_bak WHERE cpbh = ?"));
    q.addBindValue(RawCode);
    q.exec();
    QSqlQuery parts(db), count(db), unit(db), mats(db), ins(db);
    parts.prepare(QStringLiteral("SELECT djh, ljbh, ljmc, zsl FROM g_gyljxxb WHERE cpbh = ? ORDER BY ljbh, ljmc"));
    parts.addBindValue(RawCode);
    parts.exec();
    const QList<QVariantList> partRows = all(parts, 4);
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM g_gyclxxb WHERE cpbh = ? AND ljbh_djh = ?"));
    unit.prepare(QStringLiteral("SELECT dgzl, djgs, dgclje, djjgje, djjgje_rcl, djjgje_bmcl, dgflje FROM g_cpxxbhljb "
                                "WHERE cpbh = ? AND ljbh_djh = ? ORDER BY ljbh"));
    mats.prepare(QStringLiteral("SELECT clbh, clmc, zl, cldj FROM g_gyclxxb WHERE cpbh = ? AND ljbh_djh = ? "
                                "ORDER BY clbh, clmc"));
    ins.prepare(QStringLiteral("INSERT INTO g_cpbjmxb (ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, rclje, bmclje, "
                               "tlje, gljez, lljez, hjdj, hjje, cpbh, ljbz, ljbh_djh) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    auto insert = [&ins](const QVariantList &v) {
        for (const QVariant &x : v)
            ins.addBindValue(x);
        ins.exec();
    };
    for (const QVariantList &part : partRows) {
        const QString djh = part[0].toString();
        count.addBindValue(RawCode);
        count.addBindValue(djh);
        count.exec();
        count.next();
        const int n = count.value(0).toInt();
        count.finish();
        unit.addBindValue(RawCode);
        unit.addBindValue(djh);
        unit.exec();
        double u[7] = {};
        if (unit.next())
            for (int c = 0; c < 7; ++c)
                u[c] = unit.value(c).toDouble();
        unit.finish();
        const double cost = u[2] + u[3] + u[4] + u[5] - u[6];
        const double gl = cost * 0.05, ll = cost * 0.1, dj = cost + gl + ll;
        insert({part[1], part[2], QString(), QStringLiteral("含%1种材料").arg(n), part[3], u[0], u[1], u[2], u[3], u[4],
                u[5], u[6], gl, ll, dj, dj * part[3].toDouble(), RawCode, PartQuote::PartFlag, djh});
        mats.addBindValue(RawCode);
        mats.addBindValue(djh);
        mats.exec();
        for (const QVariantList &m : all(mats, 4))
            insert({part[1], part[2], m[0], m[1], part[3], m[2], QVariant(), m[3], QVariant(), QVariant(), QVariant(),
                    QVariant(), 0, 0, QVariant(), QVariant(), RawCode, PartQuote::MaterialFlag, djh});
    }
    QSqlQuery sums(db);
    sums.prepare(
        QStringLiteral("SELECT SUM(ljsl), SUM(ljsl * dgzl), SUM(ljsl * djgs), SUM(ljsl * dgclje), "
                       "SUM(ljsl * djjgje), SUM(ljsl * djjgje_rcl), SUM(ljsl * djjgje_bmcl), SUM(ljsl * dgflje), "
                       "SUM(ljsl * gljez), SUM(ljsl * lljez) FROM g_cpxxbhljb WHERE cpbh = ?"));
    sums.addBindValue(RawCode);
    sums.exec();
    const QVariantList sum = all(sums, 10).value(0);
    const QVariant hj = one(db, QStringLiteral("SELECT SUM(hjje) FROM g_cpbjmxb WHERE cpbh = ? AND ljbz = ?"),
                            {RawCode, PartQuote::PartFlag});
    insert({PartQuote::TotalRow, QStringLiteral("  "), QStringLiteral("  "), QStringLiteral("  "), sum[0], sum[1],
            sum[2], sum[3], sum[4], sum[5], sum[6], sum[7], sum[8], sum[9], QVariant(), hj, RawCode,
            PartQuote::PartFlag, QStringLiteral("     ")});
    QSqlQuery rows(db), bak(db);
    rows.prepare(
        QStringLiteral("SELECT ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, rclje, bmclje, tlje, gljez, "
                       "lljez, hjdj, hjje, cpbh, ljbz, ljbh_djh, iid FROM g_cpbjmxb WHERE cpbh = ? ORDER BY iid"));
    rows.addBindValue(RawCode);
    rows.exec();
    bak.prepare(
        QStringLiteral("INSERT INTO g_cpbjmxb_bak (ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, rclje, bmclje, "
                       "tlje, gljez, lljez, hjdj, hjje, cpbh, ljbz, ljbh_djh, jiid) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariantList &r : all(rows, 20)) {
        for (const QVariant &v : r)
            bak.addBindValue(v);
        bak.exec();
    }
    // the computation: every base row back into its working row
    QSqlQuery base(db), upd(db);
    base.prepare(QStringLiteral("SELECT clje, jgje, rclje, bmclje, tlje, sl, jiid FROM g_cpbjmxb_bak WHERE cpbh = ? "
                                "ORDER BY iid"));
    base.addBindValue(RawCode);
    base.exec();
    upd.prepare(QStringLiteral("UPDATE g_cpbjmxb SET clje = ?, jgje = ?, gljez = ?, lljez = ?, hjdj = ?, hjje = ? "
                               "WHERE iid = ?"));
    for (const QVariantList &b : all(base, 7)) {
        const double c = b[0].toDouble() * 1.1, j = b[1].toDouble() * 0.95;
        const double d = c + j + b[2].toDouble() + b[3].toDouble() - b[4].toDouble();
        const double dj = d * 1.15 * 1.13;
        for (const QVariant &v : QVariantList{c, j, d * 0.05, d * 0.1, dj, dj * b[5].toDouble(), b[6]})
            upd.addBindValue(v);
        upd.exec();
    }
    one(db, QStringLiteral("SELECT SUM(hjje) FROM g_cpbjmxb WHERE cpbh = ? AND ljbz = ?"), {RawCode, PartQuote::PartFlag});
    one(db, QStringLiteral("SELECT hjje FROM g_cpbjmxb WHERE cpbh = ? AND ljbh = ?"), {RawCode, PartQuote::TotalRow});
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

    PartRollUp rollUp(db);
    PartQuoteStore prices(db);
    const PartQuoteStore::Rates rates{10, -5, 13, 5, 10, true};
    double total = 0;
    QElapsedTimer t;
    t.start();
    const bool rolled = rollUp.run(Source, {}, {10, 5});
    const double rollFirst = ms(t);
    const bool priced = rolled && prices.compute(Source, rates, &total);
    const double first = ms(t);
    t.restart();
    rawRun(db);
    const double raw = ms(t);
    t.restart();
    rollUp.run(Source, {}, {10, 5});
    prices.compute(Source, rates, &total);
    const double second = ms(t);
    t.restart();
    rawRun(db);
    const double raw2 = ms(t);
    if (!priced) {
        std::printf("roll-up or pricing failed: %s%s\n", qPrintable(rollUp.lastDbError().details()),
                    qPrintable(prices.lastDbError().details()));
        return 1;
    }
    std::printf("roll-up alone, first run %.2f ms; total price %.3f\n", rollFirst, total);
    line("roll-up + pricing, 200 parts", first, raw);
    line("again (replacing rows)", second, raw2);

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
    std::printf("%-36s %8.2f ms\n%-36s %8.2f ms\n", "copy, 200 parts, 1,000 processes", c1,
                "copy again (replacing rows)", c2);
    return 0;
}
