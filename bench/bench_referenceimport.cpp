// The material list import: 10,000 rows (500 names × 20 sizes) through the
// reference import, first into an empty table (inserts), then the same sheet again
// (updates), beside inserting the same rows straight through QSqlQuery in one transaction,
// a row a statement and 250 rows a statement (what the import sends PostgreSQL).
// Each figure is the median of five runs, each on a fresh database. Run:
// build/bench/bench_referenceimport (QM_TEST_ENGINE=postgresql with TEST_PG_* for the server).
#include "core/reference/referenceimport.h"
#include "core/data/sqldialect.h"
#include "testenv.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {
// Sets the sheet's size and the counts checked after the imports. It must remain a multiple of 250
// for the multi-row baseline.
const int Rows = 10000;

// Row 0 holds the headings and the data starts at row 1. Dividing by 20 gives the name and the
// remainder gives the size, so no pair repeats: i = 47 becomes name 2, size δ8×1250, with prices
// 4.97 and 5.72. Fifteen significant digits keep binary rounding noise out of the price text.
QList<QStringList> materialSheet()
{
    QList<QStringList> rows{{"材料名称", "规格", "厂内单价", "外协单价", "调料单价", "比重"}};
    for (int i = 0; i < Rows; ++i)
        rows << QStringList{QStringLiteral("冷轧钢板%1").arg(i / 20),
                            QStringLiteral("δ%1×1250").arg(i % 20 + 1),
                            QString::number(4.5 + i * 0.01, 'g', 15),
                            QString::number(5.25 + i * 0.01, 'g', 15),
                            QStringLiteral("0.1"),
                            QStringLiteral("7.85")};
    return rows;
}

// Sorts its own copy, so the caller's list keeps its run order. The list must not be empty; five
// values give the third smallest, and an even count would give the upper of the middle two.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A sheet row's eight values from placeholder `p` on.
void bindRow(QSqlQuery &q, const QStringList &c, const QVariant &day, int p)
{
    // Positions count from zero and are passed explicitly, so the same function serves a single
    // row and any tuple of a longer statement.
    q.bindValue(p++, c[0]);
    q.bindValue(p++, c[1]);
    // Cells 2 to 5 are text in the sheet and are bound as numbers.
    for (int i = 2; i < 6; ++i)
        q.bindValue(p++, c[i].toDouble());
    q.bindValue(p++, QStringLiteral("lzgb"));
    q.bindValue(p, day);
}

// Preparing the statement and committing both fall inside the timed span.
double rawInsert(QSqlDatabase db, const QList<QStringList> &rows)
{
    QElapsedTimer t;
    t.start();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO g_ycljgb (clmcgg, xhgg, dj1, dj2, tldj, clbz, pyzjh, drq) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // Converted once before the loop, so the rows don't each pay for it.
    const QVariant day = SqlDialect::toDb(db, QDate(2024, 3, 5));
    // Starts at 1 to skip the headings.
    for (int r = 1; r < rows.size(); ++r) {
        bindRow(q, rows[r], day, 0);
        q.exec();
    }
    db.commit();
    return t.nsecsElapsed() / 1e6;
}

// One prepared statement carries 250 tuples of eight placeholders, 2,000 in all, so 10,000 rows
// take 40 executions.
double rawMultiRow(QSqlDatabase db, const QList<QStringList> &rows)
{
    const int batch = 250;
    QElapsedTimer t;
    t.start();
    db.transaction();
    const QString tuple = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariant day = SqlDialect::toDb(db, QDate(2024, 3, 5));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO g_ycljgb (clmcgg, xhgg, dj1, dj2, tldj, clbz, pyzjh, drq) VALUES ")
              + QStringList(batch, tuple).join(QStringLiteral(", ")));
    // r runs 1, 251, and so on to 9751, whose batch ends at index 10000, the last row. With a row
    // count that 250 does not divide, the inner loop would read past the end of the list.
    for (int r = 1; r < rows.size(); r += batch) {
        // Tuple k begins at placeholder k × 8, so the fourth row of a batch (k = 3) fills 24 to
        // 31.
        for (int k = 0; k < batch; ++k)
            bindRow(q, rows[r + k], day, k * 8);
        q.exec();
    }
    db.commit();
    return t.nsecsElapsed() / 1e6;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<QStringList> rows = materialSheet();
    // The row count includes the headings, so it is 10,001. Cells are fetched through a callback
    // that holds a reference, so rows must outlive the sheet.
    const ReferenceImport::Sheet sheet{int(rows.size()), [&rows](int r, int c) { return rows[r][c]; }};
    static_assert(Rows % 250 == 0, "the multi-row baseline writes whole statements");
    QList<double> raw, rawMulti, inserts, updates, withoutGrams;
    for (int run = 0; run < 5; ++run) {
        {
            // The block ends this environment before the next one is set up.
            TestEnv env;
            raw << rawInsert(env.server(), rows);
        }
        {
            TestEnv env;
            rawMulti << rawMultiRow(env.server(), rows);
            // Checked after the timing has been taken, so the count query is not part of it.
            if (TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_ycljgb")).toInt() != Rows) {
                std::fprintf(stderr, "the multi-row baseline wrote the wrong rows\n");
                return 1;
            }
        }
        {
            // what the gram index adds: the same import without it
            TestEnv bare;
            // PostgreSQL loses one index; SQLite loses three triggers, which then no longer run
            // when the import writes to the table.
            const QStringList drop = TestEnv::wantsPostgres()
                                         ? QStringList{QStringLiteral("DROP INDEX g_ycljgb_grams")}
                                         : QStringList{QStringLiteral("DROP TRIGGER g_ycljgb_gramk_ai"),
                                                       QStringLiteral("DROP TRIGGER g_ycljgb_gramk_au"),
                                                       QStringLiteral("DROP TRIGGER g_ycljgb_gramk_ad")};
            for (const QString &sql : drop)
                TestEnv::exec(bare.server(), sql);
            // Started only now, so the drops are not timed.
            QElapsedTimer b;
            b.start();
            ReferenceImport::run(bare.server(), ReferenceImport::List::Materials, sheet, QDate(2024, 3, 5));
            withoutGrams << b.nsecsElapsed() / 1e6;
        }
        // Both imports below use this one database: the second measures updates only because the
        // first has already stored the same names and sizes.
        TestEnv env;
        QElapsedTimer t;
        t.start();
        const ReferenceImport::Result first =
            ReferenceImport::run(env.server(), ReferenceImport::List::Materials, sheet, QDate(2024, 3, 5));
        inserts << t.nsecsElapsed() / 1e6;
        t.restart();
        const ReferenceImport::Result second =
            ReferenceImport::run(env.server(), ReferenceImport::List::Materials, sheet, QDate(2024, 3, 6));
        updates << t.nsecsElapsed() / 1e6;
        // The table must still hold 10,000 rows after the second import; had it inserted instead
        // of updating, there would be 20,000.
        if (first.imported != Rows || second.imported != Rows
            || TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_ycljgb")).toInt() != Rows) {
            std::fprintf(stderr, "import wrote the wrong rows\n");
            return 1;
        }
    }
    const double base = median(raw), multi = median(rawMulti);
    std::printf("engine %s, %d material rows, median of 5; ratios to a row a statement, to 250 a statement\n",
                TestEnv::wantsPostgres() ? "postgresql" : "sqlite", Rows);
    std::printf("  QSqlQuery insert, a row a statement %8.1f ms\n", base);
    std::printf("  QSqlQuery insert, 250 a statement   %8.1f ms\n", multi);
    // The first ratio is to a row a statement, the second to 250 a statement. With baselines of
    // 200 and 100 ms, a median of 150 ms prints 0.75x and 1.50x.
    const auto line = [&](const char *what, const QList<double> &v) {
        std::printf("  %-35s %8.1f ms  %.2fx  %.2fx   (min %.1f, max %.1f)\n", what, median(v), median(v) / base,
                    median(v) / multi, *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    line("import into an empty table", inserts);
    line("the same sheet again (updates)", updates);
    line("import, without the gram index", withoutGrams);
    return 0;
}
