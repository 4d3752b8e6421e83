// Start-up as a user gets it: whole processes, from the spawn to the first paint of the main
// window (the login's timer is left out: the child ends at that paint), beside a bare Qt
// Widgets program that shows a maximised QMainWindow with one label the same way. The children are
// bench_startup_program (the real program with a first-paint watch) and bench_startup_bare.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_startup [runs]
#include "benchfixture.h"
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Spawn to first paint, in ms; negative when the child printed nothing.
double run(const QString &self, const QStringList &args)
{
    QProcess p;
    const qint64 t0 = monotonicNs();
    p.start(self, args);
    p.waitForFinished(30000);
    bool ok = false;
    const qint64 painted = p.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? double(painted - t0) / 1e6 : -1;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    BenchFixture::layOutProgramFolder(dir.path() + QLatin1Char('/'));
    const QString here = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString programExe = here + QStringLiteral("bench_startup_program");
    const QString bareExe = here + QStringLiteral("bench_startup_bare");
    const QStringList folder{dir.path() + QLatin1Char('/')};

    run(bareExe, {});   // the first start after a build also brings the files into the page cache
    run(programExe, folder);
    std::vector<double> p, b;
    for (int i = 0; i < runs; ++i) {
        b.push_back(run(bareExe, {}));
        p.push_back(run(programExe, folder));
    }
    if (*std::min_element(p.begin(), p.end()) < 0 || *std::min_element(b.begin(), b.end()) < 0) {
        std::fprintf(stderr, "a child did not paint\n");
        return 1;
    }
    const double pm = BenchFixture::median(p), bm = BenchFixture::median(b);
    std::printf("runs: %d (whole processes, spawn to first paint)\n", runs);
    std::printf("bare window + label:  median %7.1f ms  (min %.1f)\n", bm, *std::min_element(b.begin(), b.end()));
    std::printf("program main window:  median %7.1f ms  (min %.1f)\n", pm, *std::min_element(p.begin(), p.end()));
    std::printf("ratio program / bare: %7.2f\n", bm > 0 ? pm / bm : 0.0);
    return 0;
}
