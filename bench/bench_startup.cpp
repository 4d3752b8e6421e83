// Time from program start to the first shown main window, against a bare Qt program that
// shows an empty QMainWindow. Run: QT_QPA_PLATFORM=offscreen build/bench/bench_startup [runs]
// Both are measured in this process after a warm-up of each, so plugin and font loading
// count for neither; the login timer is stopped, not waited for.
#include "core/appconst.h"
#include "core/apppaths.h"
#include "core/schema.h"
#include "core/session.h"
#include "core/tdbhouse.h"
#include "program/tformmain.h"
#include "core/tglobal.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A program folder as the build lays it out: the local database file exists.
void layOutFolder(const QString &folder)
{
    AppPaths::setProgramFolder(folder);
    AppPaths::setProgramName(QStringLiteral("qmanager"));
    QDir(folder).mkpath(QStringLiteral("dat"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_mk"));
        db.setDatabaseName(AppPaths::localDatabaseFile());
        db.open();
        Schema::ensureLocal(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_mk"));
}

double programStart()
{
    QElapsedTimer t;
    t.start();
    auto *settings = new TGlobal();
    Global = settings;
    QApplication::setApplicationDisplayName(AppConst::ProductTitle);
    auto *main = new TFormmain();
    auto *data = new Tdbhouse();
    main->showMaximized();
    if (!QTest::qWaitForWindowExposed(main))
        std::fprintf(stderr, "main window not exposed\n");
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    main->loginTimer()->stop();
    main->close();
    delete main;
    delete data;
    Global = nullptr;
    delete settings;
    return ms;
}

double bareStart()
{
    QElapsedTimer t;
    t.start();
    auto *w = new QMainWindow();
    w->showMaximized();
    if (!QTest::qWaitForWindowExposed(w))
        std::fprintf(stderr, "bare window not exposed\n");
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    delete w;
    return ms;
}
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir dir;
    layOutFolder(dir.path());

    bareStart();      // warm-up: platform plugin, fonts, styles
    programStart();
    std::vector<double> program, bare;
    for (int i = 0; i < runs; ++i) {
        Session::reset();
        bare.push_back(bareStart());
        program.push_back(programStart());
    }
    const double p = median(program), b = median(bare);
    std::printf("runs: %d\n", runs);
    std::printf("bare QMainWindow shown:   median %8.2f ms\n", b);
    std::printf("program main window shown: median %8.2f ms\n", p);
    std::printf("ratio program / bare:      %8.2f\n", b > 0 ? p / b : 0.0);
    return 0;
}
