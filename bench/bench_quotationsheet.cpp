// Quotation sheet timings: generating and saving a sheet from 2,000 cost lines (500 in each
// list), beside the same rows read and written through raw QSqlQuery in one transaction; and
// staging, preparing and writing to PDF a 4,000-line sheet, beside the bare report run over
// rows already staged.
// Run: build/bench/bench_quotationsheet (offscreen; QM_TEST_ENGINE=postgresql with TEST_PG_*
// for the server). Prints ratios.
#include "core/quotation/quotationstore.h"
#include "core/data/sqldialect.h"
#include "platform/reportengine.h"
#include "testenv.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <cstdio>

namespace {
// The one document key that the seeded rows, the raw SELECTs and the store calls share. The
// literal in fill's first INSERT must stay equal to it.
const QString Djh = QStringLiteral("B0000000000001");
const QDateTime Day(QDate(2024, 5, 6), QTime(0, 0));

// Reads the timer without restarting it, so two readings in a row are cumulative.
double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// A zero baseline prints a ratio of 0.00 instead of dividing by zero.
void line(const char *what, double store, double direct)
{
    std::printf("%-34s store %8.2f ms   baseline %8.2f ms   ratio %5.2f\n", what, store, direct,
                direct > 0 ? store / direct : 0.0);
}

// Seeds one product row and four cost lists of 500 rows each, 2,000 in all. One transaction covers
// them, so there is one commit rather than one per row.
void fill(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery q(db);
    q.exec(QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, cplb, khmc, ddbh, ywy) VALUES "
                          "('B0000000000001', 'CP-1', '支架', '冲压件', '华东机械厂', 'DD-1', '李明')"));
    // These two tables have the same columns, so they share one statement. The table name goes in
    // by arg() because SQL placeholders stand for values, not for identifiers.
    for (const char *t : {"g_cljgb", "g_cljgbww"}) {
        q.prepare(QStringLiteral("INSERT INTO %1 (djh, gxmc, dw, dj, sl, je, bzsm) VALUES (?, ?, '件', 1.5, 2, 3, '')")
                      .arg(QLatin1String(t)));
        for (int i = 0; i < 500; ++i) {
            // Values bind by position, and after each exec the next addBindValue starts again at
            // the first placeholder.
            q.addBindValue(Djh);
            q.addBindValue(QStringLiteral("工序%1").arg(i));
            q.exec();
        }
    }
    // The amount agrees with price and quantity: 1.2345 × 2 = 2.469.
    q.prepare(QStringLiteral("INSERT INTO g_clcbb (djh, clbh, clmc, clxhgg, dw, dj, sl, je, bzsm) "
                             "VALUES (?, ?, '冷轧板', 'δ1.5', '公斤', 1.2345, 2, 2.469, '')"));
    for (int i = 0; i < 500; ++i) {
        q.addBindValue(Djh);
        q.addBindValue(QStringLiteral("C%1").arg(i));
        q.exec();
    }
    // The column order differs here: amount, quantity, price, with 30 = 1 × 30.
    q.prepare(QStringLiteral("INSERT INTO g_clqtb (djh, xmmc, je, sl, dj, bzsm) VALUES (?, ?, 30, 1, 30, '')"));
    for (int i = 0; i < 500; ++i) {
        q.addBindValue(Djh);
        q.addBindValue(QStringLiteral("费用%1").arg(i));
        q.exec();
    }
    db.commit();
}

// The baseline: the same 2,000 lines read and copied into the local file, then into the
// server, each in one transaction with one prepared insert.
void rawGenerateAndSave(QSqlDatabase server, QSqlDatabase local)
{
    // Rows are held in memory because the same set is written twice, once to each database.
    QList<QVariantList> rows;
    // Each SELECT returns eight columns in the order the INSERT below binds them. Lists with no
    // code, size or unit give ' ' in those places, so one loop can read all four.
    for (const char *sql : {"SELECT clbh, clmc, clxhgg, dw, sl, dj, je, bzsm FROM g_clcbb WHERE djh = ? ORDER BY iid",
                            "SELECT ' ', gxmc, ' ', ' ', sl, dj, je, bzsm FROM g_cljgb WHERE djh = ? ORDER BY iid",
                            "SELECT ' ', gxmc, ' ', ' ', sl, dj, je, bzsm FROM g_cljgbww WHERE djh = ? ORDER BY iid",
                            "SELECT ' ', xmmc, ' ', ' ', sl, dj, je, bzsm FROM g_clqtb WHERE djh = ? ORDER BY iid"}) {
        QSqlQuery q(server);
        // Rows are read once from first to last, so the driver need not keep the earlier ones for
        // going back.
        q.setForwardOnly(true);
        q.prepare(QLatin1String(sql));
        q.addBindValue(Djh);
        q.exec();
        while (q.next()) {
            QVariantList r;
            for (int c = 0; c < 8; ++c)
                r << q.value(c);
            rows << r;
        }
    }
    for (QSqlDatabase db : {local, server}) {
        db.transaction();
        QSqlQuery q(db);
        // Baseline rows live under their own key, 'raw'. Clearing it first stops a repeated call
        // from piling up rows, and the sheet stored under Djh stays untouched.
        q.exec(QStringLiteral("DELETE FROM g_clbjmxb WHERE djh = 'raw'"));
        q.prepare(QStringLiteral("INSERT INTO g_clbjmxb (djh, bh, mc, gg, dw, sl, dj, je, bzsm, fylb) "
                                 "VALUES ('raw', ?, ?, ?, ?, ?, ?, ?, ?, '材料费')"));
        // The eight values of a row fill the eight placeholders in order; the key and the cost
        // category are literals in the statement.
        for (const QVariantList &r : rows) {
            for (const QVariant &v : r)
                q.addBindValue(v);
            q.exec();
        }
        db.commit();
    }
}
}

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv env;
    QSqlDatabase server = env.server(), local = env.local();
    fill(server);
    QuotationStore store(server, local);

    QElapsedTimer t;
    t.start();
    // Both results are kept and checked only after the two timings, which keeps the error output
    // out of the figures.
    const bool generated = store.generate({Djh, "CP-1", "支架", "冲压件", "DD-1", "华东机械厂", "李明"}, 20, 6.5, Day);
    const bool saved = store.save(Day, Djh) == QuotationStore::SaveResult::Saved;
    const double sheet = ms(t);
    t.restart();
    rawGenerateAndSave(server, local);
    const double raw = ms(t);
    if (!generated || !saved) {
        std::printf("failed: %s\n", qPrintable(store.lastError()));
        return 1;
    }
    line("generate + save, 2,000 lines", sheet, raw);

    // 4,000 stored lines
    server.transaction();
    QSqlQuery q(server);
    q.prepare(QStringLiteral("INSERT INTO g_clbjmxb (djh, bh, mc, gg, dw, sl, dj, je, bzsm, fylb) "
                             "VALUES (?, ' ', ?, ' ', ' ', 1, 2.5, 2.5, '', '其它费')"));
    // Adds 2,000 lines under the same key as the 2,000 saved above, which makes the 4,000 to
    // print. The amount is again quantity times price, 1 × 2.5.
    for (int i = 0; i < 2000; ++i) {
        q.addBindValue(Djh);
        q.addBindValue(QStringLiteral("附加%1").arg(i));
        q.exec();
    }
    server.commit();
    const QString tpl = env.path(QStringLiteral("report/sdg4.rmf"));
    QFile::copy(QStringLiteral(QM_RESOURCES_DIR "/report/sdg4.rmf"), tpl);
    const QString pdf = env.path(QStringLiteral("sheet.pdf"));

    t.restart();
    const int groups = store.stagePrint(Djh, {QStringLiteral("华东精工"), QStringLiteral("上海"), QStringLiteral("021")});
    // A reading on the way: the timer runs on, so the later total includes this staging time.
    const double staged = ms(t);
    ReportEngine e;
    e.load(tpl);
    e.exportPdf(pdf);
    const double whole = ms(t);
    t.restart();
    // Has to follow stagePrint, since it reports on the rows staged there. It repeats load and
    // export with a new engine, so the ratio shows what staging adds to the report run.
    ReportEngine bare;
    bare.load(tpl);
    bare.exportPdf(pdf);
    const double bareRun = ms(t);
    std::printf("4,000-line print: %d groups, staging %.2f ms\n", groups, staged);
    line("stage + prepare + PDF, 4,000 lines", whole, bareRun);
    return 0;
}
