#pragma once
// What the benches over a large database share: the rows of the lists written by SQL (a
// million a minute, not an hour), the kept files and the fresh processes whose figures they
// print.
#include <QFlags>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace BenchFixture {
enum Table {
    Materials = 0x1,   // "特种钢材…" 1 %, "普通材料…" the rest, coded M0000000 …, filed under the categories
    Customers = 0x2,    // "华东机械…" 4 %, "普通客户…" the rest, coded K0 …
    Processes = 0x4,    // 车削/铣削/磨削/钻孔 and the number
    Categories = 0x8,   // 2,000 material categories: 20 top-level, 9 below each, 10 below those
};
Q_DECLARE_FLAGS(Tables, Table)
inline constexpr Tables Lists = Tables(Materials | Customers | Processes | Categories);

// The categories' ids, as the materials are filed: material i lies in leaf i % 1800.
inline int topId(int a) { return 1 + a * 100; }
inline int midId(int a, int b) { return topId(a) + 1 + b * 11; }
inline int leafId(int a, int b, int c) { return midId(a, b) + 1 + c; }

// Runs one statement; a failure is printed with the statement's beginning.
bool run(QSqlDatabase db, const QString &sql);
// `n` rows into each of `tables` (their schema made already), in INSERT … SELECT statements of
// a batch of rows each, in one transaction; the text index's triggers are set aside meanwhile
// and the rows indexed by one statement a table before the commit. Then, unless left out,
// statistics as a database in use has them.
bool fill(QSqlDatabase db, int n, Tables tables, bool statistics = true);

// $TMPDIR/<name>, made when missing: where a bench keeps its filled databases between runs.
QString keptDir(const QString &name);
// A program folder as the build lays it out: its dat folder with the local database made.
bool layOutProgramFolder(const QString &folder);

// A fresh process, its error output passed on: the wall time it took in ms, and its standard
// output in `out` when asked; -1 when it failed or ran past `timeoutMs` (-1: no limit).
double runProcess(const QString &program, const QStringList &args, QByteArray *out = nullptr, int timeoutMs = -1);
// The median of the figures that were taken (negative ones were not); -1 when none was.
double median(std::vector<double> v);
double minOf(const std::vector<double> &v);
double maxOf(const std::vector<double> &v);
// Memory of this process in MiB: resident now and the peak (getrusage).
double residentMb();
double peakMb();
}

Q_DECLARE_OPERATORS_FOR_FLAGS(BenchFixture::Tables)
