// Every workbook import at 10,000 and 200,000 rows, into an empty table and into a table of
// 1,000,000 rows, each beside a plain multi-row insert of the same rows (250 a statement, one
// transaction). The rows are new keys, so each one is looked up in the table and inserted.
// The 1,000,000-row table is filled once per import (fillFixture) and brought back after each
// run by deleting the rows the run added.
// Run: build/bench/bench_imports [--only NAME,…] [--rows 10000,200000] [--fixture 0,1000000] [--runs 3]
// (QM_TEST_ENGINE=postgresql with TEST_PG_* for the server). The figures are medians of
// --runs runs (the 200,000-row ones run once).
#include "core/costing/productlinestore.h"
#include "core/data/pinyin.h"
#include "core/data/sqldialect.h"
#include "core/data/textsearch.h"
#include "core/files/importlayout.h"
#include "core/reference/customerstore.h"
#include "core/reference/processtermstore.h"
#include "core/reference/referenceimport.h"
#include "coreenv.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
using ImportLayout::Import;
// One fixed day, given to the dated imports and to the plain insert alike, so that both write the
// same date.
const QDate Day(2024, 3, 5);

// One import to measure. The table and layout shape the generated sheet and the plain insert,
// while run calls the import itself. benches() fills the members by position, so a change of their
// order has to be made there too.
struct Bench {
    const char *name;
    QString table;
    Import layout;
    bool dated;           // the import writes drq
    // Empty when there is none, as for special-steel; plainRows then leaves the pyzjh column out.
    QString mnemonicOf;   // the field whose mnemonic it writes
    // Takes the open connection and the sheet; main checks added and failed in the result before
    // it accepts the time.
    std::function<ImportResult(QSqlDatabase, const ImportSheet &)> run;
};

// Gives the reference lists' imports one shape, with Day filled in, so their entries below differ
// just in the list they name.
ImportResult reference(QSqlDatabase db, ReferenceImport::List list, const ImportSheet &sheet)
{
    return ReferenceImport::run(db, list, sheet, Day);
}

// The names are what --only is matched against. terms-list and process-terms both write g_syb but
// through different layouts, and just the second is dated, so each gets a fixture of its own.
QList<Bench> benches()
{
    using L = ReferenceImport::List;
    return {
        {"customers", QStringLiteral("dd_khmcb"), Import::Customers, false, QStringLiteral("khmc"),
         [](QSqlDatabase db, const ImportSheet &sheet) {
        // Reading the sheet into rows is part of the call, so it counts in the import's time.
        CustomerStore store(db);
        return store.importRows(CustomerStore::readSheet(sheet), QStringLiteral("所有"), 0, {}, sheet.rowCount);
         }},
        {"materials", QStringLiteral("g_ycljgb"), Import::Materials, true, QStringLiteral("clmcgg"),
         [](QSqlDatabase db, const ImportSheet &s) { return reference(db, L::Materials, s); }},
        {"processes", QStringLiteral("g_jgdjb"), Import::Processes, true, QStringLiteral("gxmc"),
         [](QSqlDatabase db, const ImportSheet &s) { return reference(db, L::Processes, s); }},
        {"purchased-parts", QStringLiteral("g_wgjb"), Import::PurchasedParts, true, QStringLiteral("wlmc"),
         [](QSqlDatabase db, const ImportSheet &s) { return reference(db, L::PurchasedParts, s); }},
        {"special-steel", QStringLiteral("g_tsjgb"), Import::SpecialSteel, true, QString(),
         [](QSqlDatabase db, const ImportSheet &s) { return reference(db, L::SpecialSteel, s); }},
        {"terms-list", QStringLiteral("g_syb"), Import::TermsList, false, QStringLiteral("gxmc"),
         [](QSqlDatabase db, const ImportSheet &s) { return reference(db, L::ProcessTerms, s); }},
        {"process-terms", QStringLiteral("g_syb"), Import::ProcessTerms, true, QStringLiteral("gxmc"),
         [](QSqlDatabase db, const ImportSheet &s) {
        ProcessTermStore store(db);
        return store.importSheet(s, Day);
         }},
        {"product-parts", QStringLiteral("g_wgjmxb"), Import::ProductPurchasedParts, true, QStringLiteral("wlmc"),
         [](QSqlDatabase db, const ImportSheet &s) { return ProductLineStore::importPurchasedParts(db, s, Day); }},
        };
}

// cellText and plainRows both ask this: the first writes such a field as number text, the second
// binds it as a double. A numeric field left out of the list would get words in its cells.
bool isNumber(const QString &field)
{
    return QStringList{"dj", "dj1", "dj2", "tldj", "clbz", "mmzl", "sl"}.contains(field);
}
bool isFlag(const QString &field) { return field.startsWith(QLatin1String("sf")); }

// The text of a field for row i of a sheet tagged `tag` (keys differ between tags): what a
// workshop's lists hold, a name with its number.
QString cellText(const QString &field, int i, const QString &tag)
{
    // Steps of a quarter from 4.5 to 254.25, repeating after 1,000 rows: row 10 gives 7, row 1000
    // gives 4.5 again. Quarters are exact in binary, so the text reads back as the same number.
    if (isNumber(field))
        return QString::number(4.5 + (i % 1000) * 0.25, 'g', 15);
    if (isFlag(field))
        return i % 3 ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
    // Static because the function runs once per cell, and building the table on each call would
    // swamp the filling of a large sheet.
    static const QHash<QString, QString> words{
        {"khbh", "K"},
        {"khmc", "精密机械有限公司"},
        {"khdz", "苏州工业园区星湖街"},
        {"lxr", "王工"},
        {"lxdh", "0512-6688"},
        {"bzsm", "年度客户"},
        {"clmcgg", "冷轧钢板"},
        {"xhgg", "δ×1250-"},
        {"gxmc", "数控车削"},
        {"gysy", "粗车外圆留余量"},
        {"wlbh", "WG-"},
        {"wlmc", "深沟球轴承"},
        {"xh", "6204-2RS"},
        {"gg", "20×47×14"},
        {"dw", "个"},
        {"gysmc", "宁波轴承厂"},
        {"czhm", "0574-8881"},
        {"gclx", "不锈钢圆钢"},
        {"gcxh", "Φ"},
        {"cpbh", "P-"},
    };
    // A field without an entry uses its own name as the word, so its cells are still filled.
    const QString word = words.value(field, field);
    // materials: twenty sizes a name; a product's lines: twenty a product
    if (field == QLatin1String("clmcgg") || field == QLatin1String("cpbh") || field == QLatin1String("gclx"))
        return word + tag + QString::number(i / 20);
    // Together with the name above, the size tells the rows apart: row 45 has name number 2 (45 /
    // 20) and size 5 (45 % 20). The tag is already in the name, so it isn't repeated here.
    if (field == QLatin1String("xhgg") || field == QLatin1String("gcxh"))
        return word + QString::number(i % 20);
    if (field == QLatin1String("lxr") || field == QLatin1String("dw"))
        return word;
    // The tag keeps the two sets of rows apart: row 12 has wlbh WG-F12 in the fixture and WG-I12
    // in the imported sheet.
    return word + tag + QString::number(i);
}

// n rows after the headings.
QList<QStringList> sheetRows(const Bench &b, int n, const QString &tag)
{
    const QList<ImportLayout::Column> &columns = ImportLayout::of(b.layout).columns;
    QList<QStringList> rows;
    rows.reserve(n + 1);
    // Headings come from the layout itself, in its order, so the sheet follows any change made to
    // the layout.
    QStringList heading;
    for (const ImportLayout::Column &c : columns)
        heading << c.heading;
    rows << heading;
    for (int i = 0; i < n; ++i) {
        // A layout column with no field still gets an empty cell; without it the cells after it
        // would sit under the wrong headings.
        QStringList row;
        for (const ImportLayout::Column &c : columns)
            row << (c.field.isEmpty() ? QString() : cellText(c.field, i, tag));
        rows << row;
    }
    return rows;
}

// The plain insert of the same rows: the fields the sheet carries, the mnemonic and the day.
struct Plain {
    QStringList columns;
    // Each row holds its values in the order of columns; insertRows binds them by position alone.
    QList<QVariantList> values;
};

// Turns the sheet into typed values ready to bind. main calls it before starting the clock, so the
// plain time is database work, while the import's time includes reading and converting its cells.
Plain plainRows(QSqlDatabase db, const Bench &b, const QList<QStringList> &rows)
{
    Plain p;
    const QList<ImportLayout::Column> &columns = ImportLayout::of(b.layout).columns;
    for (const ImportLayout::Column &c : columns)
        if (!c.field.isEmpty())
            p.columns << c.field;
    // The extra columns are added as pyzjh, then drq; the loop below has to append their values in
    // the same order.
    if (!b.mnemonicOf.isEmpty())
        p.columns << QStringLiteral("pyzjh");
    if (b.dated)
        p.columns << QStringLiteral("drq");
    // Converted once for the connection's engine, since the value is the same for every row.
    const QVariant day = SqlDialect::toDb(db, Day);
    // Starts at 1 because row 0 holds the headings.
    for (int r = 1; r < rows.size(); ++r) {
        QVariantList v;
        for (int c = 0; c < columns.size(); ++c) {
            const QString &f = columns[c].field;
            if (f.isEmpty())
                continue;
            if (isNumber(f))
                v << rows[r][c].toDouble();
            else if (isFlag(f))
                v << (rows[r][c] == QLatin1String("TRUE"));
            else
                v << rows[r][c];
        }
        // The index is that of the sheet column, counting those without a field, so it is used on
        // the sheet row and not on v.
        if (!b.mnemonicOf.isEmpty())
            v << pyzjh(rows[r][ImportLayout::column(b.layout, b.mnemonicOf)]);
        if (b.dated)
            v << day;
        p.values << v;
    }
    return p;
}

// Rows [from, from + n) of `p` by statements of `batch` rows, inside the caller's transaction.
bool insertRows(QSqlDatabase db, const QString &table, const Plain &p, int from, int n, int batch, const char *what)
{
    // For three columns this gives (?,?,?); the statement repeats it once per row.
    const QString tuple =
        QLatin1Char('(') + QStringList(p.columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, p.columns.join(QLatin1Char(',')));
    QSqlQuery full(db), rest(db);
    // The full-size statement is prepared once and reused. A shorter one is prepared just for a
    // remainder: 600 rows at 250 a statement run as 250, 250 and 100.
    full.prepare(head + QStringList(batch, tuple).join(QLatin1Char(',')));
    for (int r = 0; r < n; r += batch) {
        const int k = qMin(batch, n - r);
        QSqlQuery &q = k == batch ? full : rest;
        if (k != batch)
            q.prepare(head + QStringList(k, tuple).join(QLatin1Char(',')));
        // Runs on across the rows of a statement: with 7 columns, the second row's first value is
        // bound at 7.
        int at = 0;
        for (int j = 0; j < k; ++j)
            for (const QVariant &v : p.values[from + r + j])
                q.bindValue(at++, v);
        // The transaction is left open on failure; both callers roll it back.
        if (!q.exec()) {
            std::fprintf(stderr, "%s failed: %s\n", what, qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

// The baseline. The commit lies within it, and so within the time main takes for it.
bool plainInsert(QSqlDatabase db, const QString &table, const Plain &p)
{
    db.transaction();
    if (!insertRows(db, table, p, 0, int(p.values.size()), 250, "plain insert")) {
        db.rollback();
        return false;
    }
    return db.commit();
}

// The fixture's rows: transactions of 50,000 rows of statements of 25 rows, the text indexes
// filled once a transaction as an import fills them (a row at a time, a million would take
// the better part of an hour).
bool fillFixture(QSqlDatabase db, const QString &table, const Plain &p)
{
    const int transaction = 50000;
    for (int from = 0; from < p.values.size(); from += transaction) {
        const int n = qMin(transaction, int(p.values.size()) - from);
        // A new deferral for each transaction: opened after the transaction begins and closed
        // before the commit, so the index entries are committed together with the rows they belong
        // to.
        TTextIndexDeferral index(db, table);
        DbError error;
        if (!db.transaction() || !index.open(&error)) {
            std::fprintf(stderr, "fixture not begun: %s\n", qPrintable(error.details()));
            return false;
        }
        if (!insertRows(db, table, p, from, n, 25, "fixture insert")) {
            db.rollback();
            return false;
        }
        if (!index.close(&error) || !db.commit()) {
            std::fprintf(stderr, "fixture not written: %s\n", qPrintable(error.details()));
            db.rollback();
            return false;
        }
    }
    return true;
}

// Takes a copy because it sorts. The list must not be empty; an even count gives the upper of the
// two middle values, so four runs give the third.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A NULL result, such as max(iid) of an empty table, becomes 0.
qlonglong scalar(QSqlDatabase db, const QString &sql) { return CoreEnv::scalar(db, sql).toLongLong(); }

// Back to the fixture: the rows a run added go.
void reset(QSqlDatabase db, const QString &table, qlonglong lastIid)
{
    // Relies on added rows getting a higher iid than those before them. With lastIid 0, as for a
    // table that started empty, it clears the rows with a positive iid.
    CoreEnv::exec(db, QStringLiteral("DELETE FROM %1 WHERE iid > %2").arg(table).arg(lastIid));
    // PostgreSQL keeps deleted rows on disk until a vacuum, so without it each run would meet a
    // more bloated table than the last. VACUUM can't run inside a transaction block, so the run's
    // own transaction must have ended.
    if (SqlDialect::isPostgres(db))
        CoreEnv::exec(db, QStringLiteral("VACUUM ANALYZE %1").arg(table));
}

// Text that isn't a number becomes 0, which in --fixture means the empty table.
QList<int> numbers(const QString &arg)
{
    QList<int> out;
    for (const QString &s : arg.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << s.toInt();
    return out;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList only;
    QList<int> sizes{10000, 200000}, fixtures{0, 1000000};
    int runs = 3;
    const QStringList args = app.arguments();
    // Options are read in pairs of name and value. An unknown name is skipped together with its
    // value, and a last option without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--only"))
            only = args[i + 1].split(QLatin1Char(','));
        else if (args[i] == QLatin1String("--rows"))
            sizes = numbers(args[i + 1]);
        else if (args[i] == QLatin1String("--fixture"))
            fixtures = numbers(args[i + 1]);
        else if (args[i] == QLatin1String("--runs"))
            runs = qMax(1, args[i + 1].toInt());
    }
    std::printf("engine %s; ms of the import and of a plain 250-a-statement insert of the same rows\n",
                CoreEnv::wantsPostgres() ? "postgresql" : "sqlite");
    std::printf("%-16s %9s %9s %10s %10s %7s %12s\n", "import", "rows", "in table", "import ms", "plain ms", "ratio",
                "rows/s");
    // Flushed here and after each result, so that progress shows during a long run even when the
    // output goes to a pipe or a file.
    std::fflush(stdout);
    for (const Bench &b : benches()) {
        if (!only.isEmpty() && !only.contains(QLatin1String(b.name)))
            continue;
        // Rows per second by import size, kept for the comparison printed after all fixtures are
        // done.
        QHash<int, double> rateInEmpty;
        for (const int fixture : fixtures) {
            // Stays null for fixture 0, and each run then makes an environment of its own.
            std::unique_ptr<CoreEnv> kept;   // the filled table, reused by every run
            qlonglong lastIid = 0;
            if (fixture > 0) {
                kept = std::make_unique<CoreEnv>();
                QElapsedTimer fill;
                fill.start();
                const QList<QStringList> rows = sheetRows(b, fixture, QStringLiteral("F"));
                if (!fillFixture(kept->server(), b.table, plainRows(kept->server(), b, rows)))
                    return 1;
                QSqlDatabase db = kept->server();
                // Statistics are brought up to date after the fill, so the import's lookups are
                // planned for the filled table and not for an empty one.
                SqlDialect::refreshStatistics(db);
                if (SqlDialect::isPostgres(db))
                    CoreEnv::exec(db, QStringLiteral("VACUUM ANALYZE %1").arg(b.table));
                // The boundary reset() deletes above; it has to be read after the fill and before
                // the first run.
                lastIid = scalar(db, QStringLiteral("SELECT max(iid) FROM %1").arg(b.table));
                std::printf("%-16s fixture of %d rows filled in %.1f s\n", b.name, fixture, fill.elapsed() / 1000.0);
                std::fflush(stdout);
            }
            for (const int n : sizes) {
                const QList<QStringList> rows = sheetRows(b, n, QStringLiteral("I"));
                // rowCount includes the heading row, so 10,000 rows give 10,001. The reader holds
                // rows by reference, so rows must outlive the sheet; a cell outside them reads as
                // empty text.
                const ImportSheet sheet{int(rows.size()), [&rows](int r, int c) {
                                            return r < rows.size() && c < rows[r].size() ? rows[r][c] : QString();
                                        }};
                QList<double> imported, plain;
                // A size above 20,000 runs once whatever --runs says, and its median is then that
                // single time.
                const int times = n > 20000 ? 1 : runs;
                for (int run = 0; run < times; ++run) {
                    // Declared inside the loop so that a fresh environment is gone before the next
                    // run makes its own.
                    std::unique_ptr<CoreEnv> fresh;
                    CoreEnv *env = kept.get();
                    if (!env) {
                        fresh = std::make_unique<CoreEnv>();
                        env = fresh.get();
                    }
                    QSqlDatabase db = env->server();
                    const Plain p = plainRows(db, b, rows);
                    QElapsedTimer t;
                    t.start();
                    if (!plainInsert(db, b.table, p))
                        return 1;
                    plain << t.nsecsElapsed() / 1e6;
                    // The import gets the same rows as the plain insert, so those must go first;
                    // otherwise it would find its keys already in the table. The reset falls
                    // outside both timings.
                    reset(db, b.table, lastIid);
                    t.restart();
                    const ImportResult r = b.run(db, sheet);
                    imported << t.nsecsElapsed() / 1e6;
                    // A time counts just when every row was added. An import that rejected or
                    // merged some would have done different work from the plain insert.
                    if (r.added != n || !r.failed.isEmpty()) {
                        std::fprintf(stderr, "%s: the import added %d of %d rows%s\n", b.name, r.added, n,
                                     r.failed.isEmpty() ? "" : qPrintable(QStringLiteral(", ") + r.failed.first().second));
                        return 1;
                    }
                    // The next run and the next size start again from row 0 with the same tag, so
                    // their keys would collide with these.
                    reset(db, b.table, lastIid);
                }
                // 10,000 rows in a median of 500 ms give 20,000 rows a second.
                const double ms = median(imported), rate = n / (ms / 1000.0);
                if (fixture == 0)
                    rateInEmpty.insert(n, rate);
                std::printf("%-16s %9d %9d %10.1f %10.1f %7.2f %12.0f\n", b.name, n, fixture, ms, median(plain),
                            ms / median(plain), rate);
                std::fflush(stdout);
            }
        }
        // Needs both a 10,000-row size and the empty table among those run. About 1 means the time
        // grows in step with the rows; 2 means the other size handles rows at half the speed.
        if (rateInEmpty.contains(10000))
            for (auto it = rateInEmpty.cbegin(); it != rateInEmpty.cend(); ++it)
                if (it.key() != 10000)
                    std::printf("%-16s rate at 10000 / rate at %d into an empty table: %.2f\n", b.name, it.key(),
                                rateInEmpty.value(10000) / it.value());
    }
    return 0;
}
