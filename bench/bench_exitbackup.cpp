// The backup at exit (退出 with the automatic backup folder set) on a database of 1,000,000
// materials, 1,000,000 customers and 1,000,000 processes: after a change (one material's price)
// and with nothing changed since the last exit, each in a fresh process that opens the
// databases as the program does and then runs the exit's backup; beside `cp` of the same two
// files into a folder (a fresh process too). Prints min/median/max in ms.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_exitbackup [rows] [runs]
//   rows: default 1000000; runs: default 5. The filled database is kept in
//   $TMPDIR/qm_bench_exitbackup (bench_lists' own, when it is there, is used instead).
#include "app/tformxtbf.h"
#include "benchfixture.h"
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
    return BenchFixture::keptDir(QStringLiteral("qm_bench_exitbackup")) + QStringLiteral("/exit_%1.db").arg(n);
}

bool prepare(int n)
{
    if (QFile::exists(cacheFile(n)))
        return true;
    bool ok;
    {
        TestEnv env;
        ok = BenchFixture::fill(env.server(), n, BenchFixture::Lists);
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
    QDir(folder).mkpath(QStringLiteral("auto"));
    QDir(folder).mkpath(QStringLiteral("plain"));
    return BenchFixture::layOutProgramFolder(folder) && QFile::copy(cacheFile(n), Tdbhouse::serverDataSource(QString()));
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
        if (!q.exec(QStringLiteral("UPDATE g_ycljgb SET dj1 = dj1 + 0.01 WHERE clbh = 'M0000017'"))
            || q.numRowsAffected() != 1) {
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
    QByteArray out;
    const double whole = BenchFixture::runProcess(program, args, &out);
    if (!printed || whole < 0)
        return whole;
    bool ok = false;
    const double own = out.trimmed().toDouble(&ok);
    return ok ? own : -1;
}

void print(const char *what, const std::vector<double> &v)
{
    std::printf("%-40s %10.1f %10.1f %10.1f\n", what, BenchFixture::minOf(v), BenchFixture::median(v),
                BenchFixture::maxOf(v));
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
    std::printf("ratios of the medians to cp: changed %.2f, unchanged %.3f\n",
                BenchFixture::median(changed) / BenchFixture::median(cp),
                BenchFixture::median(unchanged) / BenchFixture::median(cp));
    return 0;
}
