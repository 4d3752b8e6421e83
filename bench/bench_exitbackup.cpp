// The backup at exit (退出 with the automatic backup folder set) on a database of 1,000,000
// materials, 1,000,000 customers and 1,000,000 processes: after a change (one material's price)
// and with nothing changed since the last exit, each in a fresh process that opens the
// databases as the program does and then runs the exit's backup; beside `cp` of the same two
// files into a folder (a fresh process too). Prints min/median/max in ms.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_exitbackup [rows] [runs]
//   rows: default 1000000; runs: default 5. The filled database is kept in
//   $TMPDIR/qm_bench_exitbackup (bench_lists' own, when it is there, is used instead).
#include "app/tformxtbf.h"
#include "core/data/apppaths.h"
#include "core/data/schema.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "core/files/databasebackup.h"
#include "testenv.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QString cacheFile(int n)
{
    const QString lists = QDir::tempPath() + QStringLiteral("/qm_bench_lists/lists_%1.db").arg(n);
    if (QFile::exists(lists))
        return lists;
    const QString dir = QDir::tempPath() + QStringLiteral("/qm_bench_exitbackup");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/exit_%1.db").arg(n);
}

bool run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(300)), qPrintable(q.lastError().text()));
    return false;
}

// Materials, customers and processes, written by SQL so that a million rows take minutes.
bool fill(QSqlDatabase db, int n)
{
    const QString numbers =
        QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) SELECT i FROM s").arg(n - 1);
    const QString materials =
        QStringLiteral(
            "INSERT INTO g_ycljgb (clbh, clmcgg, pyzjh, xhgg, dw, dj1, dj2, bzsm, cllb, jiid, fid, fid2, fid3, "
            "fid4, fid5, fid6, fid7, fid8) SELECT 'M' || i, CASE WHEN i % 100 = 0 THEN '特种钢材' ELSE "
            "'普通材料' END || i, 'ptcl' || i, 'Φ' || (i % 50) || '×' || (i % 13), '公斤', (i % 5000) * 0.01, "
            "(i % 5000) * 0.01 + 1, '备注', '类别', 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM (%1) nums")
            .arg(numbers);
    const QString customers =
        QStringLiteral(
            "INSERT INTO dd_khmcb (khbh, khmc, pyzjh, khdz, lxr, lxdh, lb, jiid) SELECT 'K' || i, "
            "CASE WHEN i % 25 = 0 THEN '华东机械' ELSE '普通客户' END || i, 'ptkh' || i, "
            "'工业路' || (i % 900) || '号', '张' || (i % 97), '0571-' || (1000000 + i), '客户', 0 FROM (%1) nums")
            .arg(numbers);
    const QString processes =
        QStringLiteral(
            "INSERT INTO g_jgdjb (gxmc, pyzjh, dj2, dw, bzsm, mclb, jiid) SELECT CASE i % 4 WHEN 0 THEN '车削' "
            "WHEN 1 THEN '铣削' WHEN 2 THEN '磨削' ELSE '钻孔' END || i, 'gx' || i, (i % 300) * 0.25, '件', '', "
            "'工序', 0 FROM (%1) nums")
            .arg(numbers);
    return run(db, QStringLiteral("BEGIN")) && run(db, materials) && run(db, customers) && run(db, processes)
           && run(db, QStringLiteral("COMMIT")) && run(db, QStringLiteral("ANALYZE"));
}

bool prepare(int n)
{
    if (QFile::exists(cacheFile(n)))
        return true;
    bool ok;
    {
        TestEnv env;
        ok = fill(env.server(), n);
        const QString made = env.server().databaseName();
        env.server().close();
        ok = ok && QFile::copy(made, cacheFile(n) + QStringLiteral(".part"))
             && QFile::rename(cacheFile(n) + QStringLiteral(".part"), cacheFile(n));
    }
    return ok;
}

// A program folder as an installation has it: settings, the local file, the filled server
// file, and its automatic backup folder.
bool layOut(const QString &folder, int n)
{
    AppPaths::setProgramFolder(folder);
    QDir(folder).mkpath(QStringLiteral("dat"));
    QDir(folder).mkpath(QStringLiteral("auto"));
    QDir(folder).mkpath(QStringLiteral("plain"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_mk"));
        db.setDatabaseName(AppPaths::localDatabaseFile());
        db.open();
        Schema::ensureLocal(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_mk"));
    return QFile::copy(cacheFile(n), Tdbhouse::serverDataSource(QString()));
}

// The child: the databases opened as the program opens them, a change when asked, then the
// exit's backup, timed.
int child(const QString &folder, bool change)
{
    AppPaths::setProgramFolder(folder);
    TGlobal settings;
    Global = &settings;
    settings.strautopath = folder + QStringLiteral("auto");
    Tdbhouse data;
    QString error;
    if (!data.openLocal(&error) || !data.openServer(QString(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (change) {
        QSqlQuery q(QSqlDatabase::database(Tdbhouse::serverConnectionName()));
        if (!q.exec(QStringLiteral("UPDATE g_ycljgb SET dj1 = dj1 + 0.01 WHERE clbh = 'M17'")) || q.numRowsAffected() != 1) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
    }
    // the exit as the main window runs it: the server connection closes, then the backup
    QElapsedTimer t;
    t.start();
    data.disconnectServer();
    const QString line = AutoBackup(nullptr);
    std::printf("%.1f\n", double(t.nsecsElapsed()) / 1e6);
    std::fprintf(stderr, "%s\n", qPrintable(line));
    data.closeLocal();
    Global = nullptr;
    return 0;
}

double timed(const QString &program, const QStringList &args, bool printed)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double whole = double(t.nsecsElapsed()) / 1e6;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const double own = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return printed ? (ok ? own : -1) : whole;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void print(const char *what, const std::vector<double> &v)
{
    std::printf("%-40s %10.1f %10.1f %10.1f\n", what, *std::min_element(v.begin(), v.end()), median(v),
                *std::max_element(v.begin(), v.end()));
}
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() > 3 && args.at(1) == QLatin1String("child"))
        return child(args.at(2), args.at(3) == QLatin1String("changed"));
    const int n = args.size() > 1 ? args.at(1).toInt() : 1000000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 5;
    if (n <= 0 || runs <= 0 || !prepare(n)) {
        std::fprintf(stderr, "cannot make the database of %d rows\n", n);
        return 1;
    }
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    if (!layOut(folder, n))
        return 1;
    const QString self = QApplication::applicationFilePath();
    const QString server = Tdbhouse::serverDataSource(QString());
    std::printf("%d rows, server file %.0f MB; ms (min, median, max) over %d runs\n", n,
                double(QFileInfo(server).size()) / 1048576.0, runs);
    std::vector<double> changed, unchanged, cp;
    for (int r = 0; r < runs; ++r) {
        changed.push_back(timed(self, {QStringLiteral("child"), folder, QStringLiteral("changed")}, true));
        unchanged.push_back(timed(self, {QStringLiteral("child"), folder, QStringLiteral("unchanged")}, true));
        cp.push_back(timed(QStringLiteral("cp"),
                           {server, AppPaths::localDatabaseFile(), folder + QStringLiteral("plain/")}, false));
    }
    print("exit backup, one material changed", changed);
    print("exit backup, nothing changed", unchanged);
    print("cp of the two files (baseline)", cp);
    std::printf("ratios of the medians to cp: changed %.2f, unchanged %.3f\n", median(changed) / median(cp),
                median(unchanged) / median(cp));
    return 0;
}
