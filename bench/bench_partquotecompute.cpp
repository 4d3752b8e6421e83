// Part-level quotation pricing: a product with 200 parts, each with one material line (401
// detail rows and their base rows), priced by PartQuoteStore::compute, beside the same reads
// and writes through raw QSqlQuery in one transaction. The first run is timed on its own
// (fresh process), then the best of five.
// Run: build/bench/bench_partquotecompute (offscreen; QM_TEST_ENGINE=postgresql with TEST_PG_*
// for the server). Prints times and ratios.
#include "core/quotation/partquote.h"
#include "core/quotation/partquotestore.h"
#include "core/data/sqldialect.h"
#include "testenv.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {
const QString Cpbh = QStringLiteral("CP-BENCH-200");
const int Parts = 200;

double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

void fill(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery detail(db), base(db), last(db);
    const QString cols = QStringLiteral("cpbh, ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, rclje, bmclje, tlje, "
                                        "gljez, lljez, hjdj, hjje, ljbz, ljbh_djh");
    detail.prepare(
        QStringLiteral("INSERT INTO g_cpbjmxb (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(cols));
    base.prepare(
        QStringLiteral(
            "INSERT INTO g_cpbjmxb_bak (%1, jiid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(cols));
    const auto add = [&](const QVariantList &v) {
        for (const QVariant &x : v)
            detail.addBindValue(x);
        detail.exec();
        last.exec(QStringLiteral("SELECT MAX(iid) FROM g_cpbjmxb"));
        last.next();
        for (const QVariant &x : v)
            base.addBindValue(x);
        base.addBindValue(last.value(0));
        base.exec();
    };
    for (int i = 0; i < Parts; ++i) {
        const QString ljbh = QStringLiteral("LJ-%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString djh = QStringLiteral("D%1").arg(i, 6, 10, QLatin1Char('0'));
        add({Cpbh, ljbh, "支座", "", "含1种材料", 2.0, 3.25, 48.5, 126.4, 315.75, 12.5, 8.0, 1.2, 22.9, 45.8, 530.0,
             1060.0, PartQuote::PartFlag, djh});
        add({Cpbh, ljbh, "支座", "C-45", "45#圆钢", 2.0, 3.25, 0.0, 42.15, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
             PartQuote::MaterialFlag, djh});
    }
    add({Cpbh, PartQuote::TotalRow, "  ", "  ", "  ", 400.0, 1300.0, 19400.0, 50560.0, 126300.0, 5000.0, 3200.0, 480.0,
         9160.0, 18320.0, 0.0, 0.0, PartQuote::PartFlag, "     "});
    db.commit();
}

// The same statements written out by hand, each prepared once, in one transaction.
void baseline(QSqlDatabase db, const PartQuoteStore::Rates &r)
{
    db.transaction();
    QSqlQuery part(db), material(db), total(db), sum(db);
    part.prepare(QStringLiteral("UPDATE g_cpbjmxb SET clje = ?, jgje = ?, gljez = ?, lljez = ?, hjdj = ?, hjje = ? "
                                "WHERE cpbh = ? AND ljbh_djh = ? AND ljbz = ? AND COALESCE(ljbh, '') <> ?"));
    material.prepare(QStringLiteral("UPDATE g_cpbjmxb SET clje = ?, jgje = ? WHERE iid = ?"));
    total.prepare(QStringLiteral("UPDATE g_cpbjmxb SET clje = ?, jgje = ?, gljez = ?, lljez = ?, hjdj = NULL, hjje = ? "
                                 "WHERE cpbh = ? AND ljbh = ?"));
    QSqlQuery read(db);
    read.setForwardOnly(true);
    read.prepare(
        QStringLiteral("SELECT clje, jgje, rclje, bmclje, tlje, sl, ljbh_djh, jiid, ljbz, ljbh FROM g_cpbjmxb_bak "
                       "WHERE cpbh = ? ORDER BY iid"));
    read.addBindValue(Cpbh);
    read.exec();
    QList<QVariantList> rows, materials, totals;
    while (read.next())
        rows << QVariantList{read.value(0), read.value(1), read.value(2), read.value(3), read.value(4),
                             read.value(5), read.value(6), read.value(7), read.value(8), read.value(9)};
    read.finish();
    for (const QVariantList &b : rows) {
        const PartQuoteStore::Price p = PartQuoteStore::price(
            {b[0].toDouble(), b[1].toDouble(), b[2].toDouble(), b[3].toDouble(), b[4].toDouble(), b[5].toDouble()}, r);
        if (b[9].toString() == PartQuote::TotalRow) {
            totals << QVariantList{p.material, p.processing, p.fee, p.profit};
        } else if (b[8].toString() == PartQuote::PartFlag) {
            for (const QVariant &v : QVariantList{p.material, p.processing, p.fee, p.profit, p.unitPrice, p.total, Cpbh,
                                                  b[6], PartQuote::PartFlag, PartQuote::TotalRow})
                part.addBindValue(v);
            part.exec();
        } else {
            materials << QVariantList{p.material, p.processing, b[7]};
        }
    }
    sum.exec(QStringLiteral("SELECT SUM(hjje) FROM g_cpbjmxb WHERE cpbh = 'CP-BENCH-200' AND ljbz = '是' "
                            "AND ljbh <> '自制件费用用合计'"));
    sum.next();
    for (const QVariantList &t : totals) {
        for (const QVariant &v : t)
            total.addBindValue(v);
        total.addBindValue(sum.value(0));
        total.addBindValue(Cpbh);
        total.addBindValue(PartQuote::TotalRow);
        total.exec();
    }
    for (const QVariantList &m : materials) {
        for (const QVariant &v : m)
            material.addBindValue(v);
        material.exec();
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
    PartQuoteStore::Rates r;
    r.materialMarkUp = 10;
    r.processingMarkUp = -5;
    r.tax = 13;
    PartQuoteStore store(db);
    double totalPrice = 0;

    QElapsedTimer t;
    t.start();
    if (!store.compute(Cpbh, r, &totalPrice)) {
        std::printf("failed: %s\n", qPrintable(store.lastError()));
        return 1;
    }
    const double first = ms(t);
    t.start();
    baseline(db, r);
    const double firstRaw = ms(t);

    double best = 1e9, bestRaw = 1e9;
    for (int i = 0; i < 5; ++i) {
        t.start();
        store.compute(Cpbh, r, &totalPrice);
        best = std::min(best, ms(t));
        t.start();
        baseline(db, r);
        bestRaw = std::min(bestRaw, ms(t));
    }
    std::printf("engine %s, %d parts (%d detail rows), total price %.3f\n",
                SqlDialect::isPostgres(db) ? "postgresql" : "sqlite", Parts, 2 * Parts + 1, totalPrice);
    std::printf("first run   store %8.2f ms   baseline %8.2f ms   ratio %5.2f\n", first, firstRaw, first / firstRaw);
    std::printf("best of 5   store %8.2f ms   baseline %8.2f ms   ratio %5.2f\n", best, bestRaw, best / bestRaw);
    return 0;
}
