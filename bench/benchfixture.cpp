/*
 * Fills a database with made-up categories, materials, customers and processes for benches, runs
 * programs under a clock, and works out medians and memory use. Row values are computed from a
 * running number, so a given n yields the same rows again. In fill, numbers() yields a query of
 * consecutive i, insertOf() wraps it in a table's INSERT, and run() executes it, all within one
 * transaction per call. Database errors go to stderr and come back as false; runProcess reports
 * failure as -1, which median leaves out.
 */
#include "benchfixture.h"
#include "core/data/apppaths.h"
#include "core/data/dberror.h"
#include "core/data/schema.h"
#include "core/data/sqldialect.h"
#include "core/data/textsearch.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace BenchFixture {
namespace {
// rows a statement: the recursive numbers of one batch stay small
constexpr int Batch = 100000;

// The numbers first … last as rows of one column i.
QString numbers(const QSqlDatabase &db, qint64 first, qint64 last)
{
    if (SqlDialect::isPostgres(db))
        return QStringLiteral("SELECT i FROM generate_series(%1, %2) AS g(i)").arg(first).arg(last);
    // The starting row is selected unconditionally, so last must not be below first: SQLite would
    // still yield one row where generate_series yields none. Both ends are included.
    return QStringLiteral(
               "WITH RECURSIVE s(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM s WHERE i < %2) SELECT i FROM s")
        .arg(first)
        .arg(last);
}

// Writes a tree of 20 tops, 9 middles under each and 10 leaves under each middle: 1800 leaves, the
// number insertOf spreads materials over. Parents go in before their children, and the first
// failed insert ends it; undoing the rows is left to the caller's transaction.
bool fillCategories(QSqlDatabase db)
{
    QSqlQuery cat(db);
    cat.prepare(QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2, kmh, kmm) VALUES (?, ?, ?, ?, ?)"));
    const auto add = [&cat](int id, int pid, const QString &caption) {
        cat.addBindValue(id);
        cat.addBindValue(pid);
        cat.addBindValue(caption);
        cat.addBindValue(QString::number(id));
        cat.addBindValue(caption);
        if (cat.exec())
            return true;
        std::fprintf(stderr, "category %d: %s\n", id, qPrintable(cat.lastError().text()));
        return false;
    };
    for (int a = 0; a < 20; ++a) {
        if (!add(topId(a), 0, QStringLiteral("类别%1").arg(a)))
            return false;
        for (int b = 0; b < 9; ++b) {
            if (!add(midId(a, b), topId(a), QStringLiteral("类别%1-%2").arg(a).arg(b)))
                return false;
            for (int c = 0; c < 10; ++c)
                if (!add(leafId(a, b, c), midId(a, b), QStringLiteral("类别%1-%2-%3").arg(a).arg(b).arg(c)))
                    return false;
        }
    }
    return true;
}

// The statement that writes the rows of `table` from the numbers in `nums` (a query of i).
QString insertOf(const QSqlDatabase &db, Table table, const QString &nums)
{
    const bool pg = SqlDialect::isPostgres(db);
    const QString txt = pg ? QStringLiteral("i::text") : QStringLiteral("i");
    switch (table) {
    case Materials: {
        // material i lies in leaf i % 1800: a = L / 90, b = L % 90 / 10, c = L % 10
        const QString leaf = QStringLiteral("(i % 1800)");
        const QString a = QStringLiteral("(%1 / 90)").arg(leaf), b = QStringLiteral("(%1 % 90 / 10)").arg(leaf),
                      c = QStringLiteral("(%1 % 10)").arg(leaf);
        // These IDs must equal those of topId, midId and leafId, or materials would point at
        // categories that fillCategories did not write. A top takes a block of 100 numbers: itself
        // and nine middles of 11 (one middle, ten leaves). Material 1234 has a = 13, b = 6, c = 4,
        // hence top 1301, middle 1368, leaf 1373.
        const QString top = QStringLiteral("(1 + %1 * 100)").arg(a);
        const QString mid = QStringLiteral("(%1 + 1 + %2 * 11)").arg(top, b);
        const QString node = QStringLiteral("(%1 + 1 + %2)").arg(mid, c);
        // (no QString::arg over these: "%07d" reads as a placeholder)
        const QString code = pg ? QStringLiteral("'M' || lpad(i::text, 7, '0')")
                                : QStringLiteral("printf('M%") + QStringLiteral("07d', i)");
        // One arg() call fills all six places in a single pass, so the "%07d" inside code is not
        // scanned again, as it would be with chained calls. Modulo signs keep a space after them
        // for the same reason: "%100" would be a placeholder. One row in 100 gets the rarer name
        // and its matching pyzjh.
        return QStringLiteral(
                   "INSERT INTO g_ycljgb (clbh, clmcgg, pyzjh, xhgg, dw, dj1, dj2, bzsm, cllb, jiid, fid, "
                   "fid2, fid3, fid4, fid5, fid6, fid7, fid8) SELECT %1, CASE WHEN i % 100 = 0 THEN "
                   "'特种钢材' ELSE '普通材料' END || %2, CASE WHEN i % 100 = 0 THEN 'tzgc' ELSE 'ptcl' END || "
                   "%2, 'Φ' || (i % 50) || '×' || (i % 13), '公斤', (i % 5000) * 0.01, (i % 5000) * 0.01 + "
                   "1, '备注', '类别', %3, %4, %5, 0, 0, 0, 0, 0, 0 FROM (%6) nums")
            .arg(code, txt, node, mid, top, nums);
    }
    case Customers:
        return QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc, pyzjh, khdz, lxr, lxdh, lb, jiid) SELECT 'K' || %1, "
                              "CASE WHEN i % 25 = 0 THEN '华东机械' ELSE '普通客户' END || %1, CASE WHEN i % 25 = 0 "
                              "THEN 'hdjx' ELSE 'ptkh' END || %1, '工业路' || (i % 900) || '号', '张' || (i % 97), "
                              "'0571-' || (1000000 + i), '客户', 0 FROM (%2) nums")
            .arg(txt, nums);
    case Processes:
        return QStringLiteral("INSERT INTO g_jgdjb (gxmc, pyzjh, dj2, dw, bzsm, mclb, jiid) SELECT CASE i % 4 WHEN 0 "
                              "THEN '车削' WHEN 1 THEN '铣削' WHEN 2 THEN '磨削' ELSE '钻孔' END || %1, 'gx' || %1, "
                              "(i % 300) * 0.25, '件', '', '工序', 0 FROM (%2) nums")
            .arg(txt, nums);
    default:
        return {};
    }
}

// Anything but Materials and Customers falls through to g_jgdjb, so Categories must not be passed;
// fill adds that table's name itself.
QString tableName(Table t)
{
    return t == Materials   ? QStringLiteral("g_ycljgb")
           : t == Customers ? QStringLiteral("dd_khmcb")
                            : QStringLiteral("g_jgdjb");
}
}

bool run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(300)), qPrintable(q.lastError().text()));
    return false;
}

bool fill(QSqlDatabase db, int n, Tables tables, bool statistics)
{
    const bool pg = SqlDialect::isPostgres(db);
    // A negative cache_size counts KiB, so this allows 256 MiB.
    if (!pg)   // room for the indexes as they grow; the work's temporaries on disk
        run(db, QStringLiteral("PRAGMA cache_size = -262144"));
    if (!run(db, QStringLiteral("BEGIN")))
        return false;
    bool ok = !(tables & Categories) || fillCategories(db);
    QStringList filled;
    for (Table t : {Materials, Customers, Processes}) {
        if (!ok || !(tables & t))
            continue;
        // the rows first, their text index after them in one statement
        TTextIndexDeferral deferral(db, tableName(t));
        DbError error;
        ok = deferral.open(&error);
        // Started after the deferral is opened, so the printed time covers the inserts and
        // close().
        QElapsedTimer clock;
        clock.start();
        // Numbers start at 0 and the upper end is inclusive, hence the - 1: n = 250000 gives
        // 0–99999, 100000–199999 and 200000–249999.
        for (qint64 first = 0; ok && first < n; first += Batch)
            ok = run(db, insertOf(db, t, numbers(db, first, std::min<qint64>(n, first + Batch) - 1)));
        if (ok && !deferral.close(&error))
            ok = false;
        if (error.isError())
            std::fprintf(stderr, "%s: %s\n", qPrintable(tableName(t)), qPrintable(error.details()));
        std::fprintf(stderr, "%s: %d rows in %.1f s\n", qPrintable(tableName(t)), n, double(clock.elapsed()) / 1000);
        filled << tableName(t);
    }
    if (!ok) {
        run(db, QStringLiteral("ROLLBACK"));
        return false;
    }
    // Must come before the statistics, since PostgreSQL refuses VACUUM inside a transaction block.
    if (!run(db, QStringLiteral("COMMIT")))
        return false;
    if (tables & Categories)
        filled << QStringLiteral("jf_qybcl");
    // statistics as a database in use has them (PostgreSQL: and its visibility map)
    for (const QString &t : std::as_const(filled))
        if (statistics && !run(db, (pg ? QStringLiteral("VACUUM ANALYZE ") : QStringLiteral("ANALYZE ")) + t))
            return false;
    if (!pg)
        run(db, QStringLiteral("PRAGMA cache_size = -2000"));
    return true;
}

// Nothing here deletes the folder, so a later run with the same name finds its contents again.
QString keptDir(const QString &name)
{
    const QString dir = QDir::tempPath() + QLatin1Char('/') + name;
    QDir().mkpath(dir);
    return dir;
}

bool layOutProgramFolder(const QString &folder)
{
    AppPaths::setProgramFolder(folder);
    QDir(folder).mkpath(QStringLiteral("dat"));
    bool ok = false;
    {
        // The inner block destroys this handle before removeDatabase, which otherwise warns that
        // the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_mk"));
        db.setDatabaseName(AppPaths::localDatabaseFile());
        ok = db.open() && Schema::ensureLocal(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_mk"));
    return ok;
}

// Returns the milliseconds from start to exit, or -1 on a timeout, a failed start, a crash or a
// nonzero exit code; *out is then left untouched. A timeoutMs of -1 waits without limit.
double runProcess(const QString &program, const QStringList &args, QByteArray *out, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    const bool ended = p.waitForFinished(timeoutMs);
    // Taken before the output is read, so copying it is not counted.
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!ended) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: exit %d\n", qPrintable(program), p.exitCode());
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return ms;
}

// Works on its own copy, so the caller's order stays. Failed runs (negative) are dropped first:
// {5, -1, 3, 9, 4} sorts to 3, 4, 5, 9 and gives 4.5.
double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Unlike median, these take the values as they are, so a -1 among them becomes the minimum.
double minOf(const std::vector<double> &v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }
double maxOf(const std::vector<double> &v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field of statm is the resident size in pages: 25600 pages of 4096 bytes make 100
    // MiB.
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in KiB. It is a high-water mark that does not fall when memory is
    // freed, unlike residentMb.
    return double(u.ru_maxrss) / 1024.0;
}
}
