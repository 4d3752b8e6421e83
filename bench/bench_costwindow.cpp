// Cost window timings: 100,000 products, each with two material lines, and one product due
// first with 2,000 cost lines (500 in each list). The window's first open in this process
// (product selection and the four lists of the product), a posted grid edit with the total
// it refreshes, each beside the same selects and update run straight through QSqlQuery. The
// plain side of the open runs first, on a connection of its own (a cold page cache, as the
// window's reopened connection has), clears the same selection flags the window then finds
// set again, and reads what the window's grids read: the count and the first 128 rows.
// Run: build/bench/bench_costwindow (offscreen; QM_TEST_ENGINE=postgresql with TEST_PG_*
// for the server). Prints ratios.
#include "app/helpers/tlistgrid.h"
#include "app/helpers/trecordgrid.h"
#include "core/costing/coststore.h"
#include "core/data/sqldialect.h"
#include "core/data/tdbhouse.h"
#include "costing/costproducts.h"
#include "costing/tformgygl2.h"
#include "testenv.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace {
const QString Big = QStringLiteral("B0000000000000");

double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// The select read the way a plain loop would: every row, every column.
int readAll(QSqlDatabase db, const QString &sql, const QVariantMap &values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bindValue(it.key(), it.value());
    q.exec();
    const int cols = q.record().count();
    int n = 0;
    while (q.next()) {
        for (int c = 0; c < cols; ++c)
            q.value(c);
        ++n;
    }
    return n;
}

void line(const char *what, double window, double direct)
{
    std::printf("%-34s window %8.2f ms   QSqlQuery %8.2f ms   ratio %5.2f\n", what, window, direct,
                direct > 0 ? window / direct : 0.0);
}

void fill(QSqlDatabase db, const QDate &today)
{
    QSqlQuery p(db);
    p.prepare(QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, cplb, khmc, ddbh, jhrq, zt, ywy, sfxz) "
                             "VALUES (?, ?, ?, '冲压件', ?, ?, ?, '待报价', '李明', ?)"));
    QSqlQuery m(db);
    m.prepare(QStringLiteral("INSERT INTO g_clcbb (djh, cpbh, cpmc, clbh, clmc, dw, dj, sl, je, czy, drq, bzsm) "
                             "VALUES (?, ?, '支架', ?, '冷轧板', '公斤', 1.2345, 2, 2.469, '李明', ?, '')"));
    const QVariant day = SqlDialect::toDb(db, today);
    db.transaction();
    for (int i = 0; i < 100000; ++i) {
        const QString djh = i == 0 ? Big : QStringLiteral("D%1").arg(i, 13, 10, QLatin1Char('0'));
        const QString cpbh = QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
        // delivery dates over ten years around today; the big product is due first
        const QDate due = i == 0 ? today.addDays(-365) : today.addDays(-1825 + (i * 37) % 3650);
        p.addBindValue(djh);
        p.addBindValue(cpbh);
        p.addBindValue(QStringLiteral("产品%1").arg(i));
        p.addBindValue(QStringLiteral("客户%1").arg(i % 500));
        p.addBindValue(QStringLiteral("DD-%1").arg(i));
        p.addBindValue(SqlDialect::toDb(db, due));
        p.addBindValue(i % 7 == 0);
        p.exec();
        for (int k = 0; k < 2; ++k) {
            m.addBindValue(djh);
            m.addBindValue(cpbh);
            m.addBindValue(QStringLiteral("C%1").arg(k));
            m.addBindValue(day);
            m.exec();
        }
        if (i % 5000 == 4999) {
            db.commit();
            db.transaction();
        }
    }
    db.commit();
    CostStore store(db);
    const CostProduct big{Big, QStringLiteral("00000000"), QStringLiteral("产品0"), QStringLiteral("冲压件"),
                          QStringLiteral("李明")};
    QList<QVariantMap> materials, processes;
    for (int i = 0; i < 500; ++i) {
        materials << QVariantMap{{QStringLiteral("clbh"), QStringLiteral("M%1").arg(i)},
                                 {QStringLiteral("clmcgg"), QStringLiteral("圆钢 %1").arg(i)},
                                 {QStringLiteral("dw"), QStringLiteral("米")},
                                 {QStringLiteral("dj2"), 6.5 + i / 100.0}};
        processes << QVariantMap{{QStringLiteral("gxmc"), QStringLiteral("工序%1").arg(i)},
                                 {QStringLiteral("dw"), QStringLiteral("件")},
                                 {QStringLiteral("dj2"), 0.1875}};
    }
    const QDateTime now(today, QTime(0, 0));
    store.addFromPriceList(CostList::Materials, big, materials, now);
    store.addFromPriceList(CostList::Processing, big, processes, now);
    store.addFromPriceList(CostList::Outsourced, big, processes, now);
    db.transaction();
    for (int i = 0; i < 500; ++i)
        store.addOther(big, QStringLiteral("费用%1").arg(i), 12.5, now, QString());
    db.commit();
    // the big product's material lines before its fill above: two from the loop, so the
    // list holds 502; close enough to 2,000 lines in all
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TestEnv env;
    QSqlDatabase db = env.server();
    const QDate today = QDate::currentDate();
    env.ui.fixedNow = QDateTime(today, QTime(9, 0));
    QElapsedTimer t;
    t.start();
    fill(db, today);
    std::printf("fill %.1f s\n", t.elapsed() / 1000.0);

    // the program gathers statistics where it opens a database that has none: both sides
    // plan with them
    env.openServer();
    db = env.server();
    // the plain side, cold: a fresh connection, the flags still set
    const CostProducts::Filter filter{today.addDays(-365), today.addDays(365), CostProducts::AllStatuses};
    double openRaw = 0;
    {
        QSqlDatabase plain = dbhouse->cloneServer(QStringLiteral("bench_plain"));
        plain.open();
        const int flagged = TestEnv::scalar(db, QStringLiteral("SELECT COUNT(*) FROM g_cpxxb WHERE sfxz = %1")
                                                    .arg(SqlDialect::isPostgres(db) ? "TRUE" : "1"))
                                .toInt();
        t.restart();
        CostProducts::clearSelection(plain, filter.from, filter.to);
        const CostProducts::Statement customers = CostProducts::customers(plain, filter);
        readAll(plain, QStringLiteral("SELECT COUNT(*) FROM (%1) q").arg(customers.sql), customers.values);
        readAll(plain, customers.sql + QStringLiteral(" LIMIT 128"), customers.values);
        const CostProducts::Statement list = CostProducts::products(plain, filter, CostProducts::Order::DeliveryThenCode);
        readAll(plain, QStringLiteral("SELECT COUNT(*) FROM (%1) q").arg(list.sql), list.values);
        readAll(plain, list.sql + QStringLiteral(" LIMIT 128"), list.values);
        for (CostList l : {CostList::Materials, CostList::Processing, CostList::Other, CostList::Outsourced}) {
            readAll(plain, CostStore::linesSql(l), {{QStringLiteral(":djh"), Big}});
            readAll(plain, QStringLiteral("SELECT SUM(je) FROM %1 WHERE djh = :djh").arg(CostStore::table(l).name()),
                    {{QStringLiteral(":djh"), Big}});
        }
        openRaw = ms(t);
        plain.close();
        // the flags back as they were, for the window to clear
        TestEnv::exec(db,
                      QStringLiteral("UPDATE g_cpxxb SET sfxz = ? WHERE iid IN (SELECT iid FROM g_cpxxb WHERE "
                                     "(iid - 1) % 7 = 0)"),
                      {true});
        std::printf("  selection flags set %d\n", flagged);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_plain"));
    env.openServer();   // the window's connection as cold
    db = env.server();

    // the window's first open: selection lists, the first product's four lists and totals
    t.restart();
    auto *w = new TFormgygl2;
    w->show();
    app.processEvents();
    const double open = ms(t);
    auto *products = w->findChild<TListGrid *>(QStringLiteral("dbgrid1"));
    auto *materials = w->findChild<TRecordGrid *>(QStringLiteral("DBGridEh2"));
    if (w->currentProduct().value(QStringLiteral("djh")).toString() != Big || materials->rowCount() != 502) {
        std::printf("unexpected: product %s, %d material lines\n",
                    qPrintable(w->currentProduct().value(QStringLiteral("djh")).toString()), materials->rowCount());
        delete w;
        return 1;
    }

    line("first open (lists and totals)", open, openRaw);
    std::printf("  products in the range %d\n", products->rowCount());

    // a posted edit: quantity typed into line 250, the row left, the total refreshed
    const int row = 250;
    const int iid = materials->value(row, QStringLiteral("iid")).toInt();
    double edit = 0, editRaw = 0;
    const int rounds = 20;
    for (int r = 0; r < rounds; ++r) {
        const QString quantity = QString::number(2 + r);
        t.restart();
        materials->setCurrentRowIndex(row);
        materials->model()->setData(materials->model()->index(row, 5), quantity, Qt::EditRole);
        materials->setCurrentRowIndex(row + 1);
        edit += ms(t);

        t.restart();
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE g_clcbb SET dj = :dj, sl = :sl, je = :je WHERE iid = :iid"));
        u.bindValue(QStringLiteral(":dj"), 6.5 + row / 100.0);
        u.bindValue(QStringLiteral(":sl"), 2.0 + r);
        u.bindValue(QStringLiteral(":je"), 9.0);
        u.bindValue(QStringLiteral(":iid"), iid);
        u.exec();
        readAll(db, QStringLiteral("SELECT SUM(je) FROM g_clcbb WHERE djh = :djh"), {{QStringLiteral(":djh"), Big}});
        editRaw += ms(t);
    }
    line("posted edit and total (mean)", edit / rounds, editRaw / rounds);
    std::printf("  total shown %s\n", qPrintable(w->findChild<QLabel *>(QStringLiteral("sbclTotal"))->text()));
    delete w;
    return 0;
}
