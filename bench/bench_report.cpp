// Report layer cost: prepares the quotation sheet template over 4,000 staged lines and writes
// it to PDF, beside writing the same lines as plain text through QPainter without the layer.
// Run: build/bench/bench_report [template]   (default: the program folder's report/sdg4.rmf)
// Target: layer / bare under 1.5.
#define QM_RESOURCES_DIR ""
#include "reportfixture.h"
#include "platform/reportengine.h"
#include "testenv.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <cstdio>

namespace {
const int Lines = 4000;

// The best load and prepare time over all runs. It starts far above any real reading, so the first
// run replaces it.
double prepareMs = 1e18;

// Returns the total in ms, or -1 when loading, preparing or exporting fails; pages is set only on
// success.
double layerRun(const QString &tpl, const QString &pdf, int *pages)
{
    QElapsedTimer t;
    t.start();
    ReportEngine e;
    if (!e.load(tpl) || !e.prepare())
        return -1;
    // Read while the timer keeps running, so this part is also contained in the returned total.
    prepareMs = std::min(prepareMs, t.nsecsElapsed() / 1e6);
    if (!e.exportPdf(pdf))
        return -1;
    *pages = e.prepared().pageCount();
    return t.nsecsElapsed() / 1e6;
}

double bareRun(QSqlDatabase db, const QString &pdf)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter w(pdf);
    w.setPageSize(QPageSize(QPageSize::A4));
    // With no margins, the millimetre positions below count from the paper's edge.
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(600);
    QPainter p(&w);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPointSizeF(8);
    p.setFont(f);
    // Dots per millimetre, about 23.6. The 600 must match the resolution set above, or the text
    // would land in the wrong places.
    const double k = 600 / 25.4;
    // Offsets in mm from a left edge at 12 mm, one for each of the ten selected columns.
    static const double cols[] = {0, 10, 32, 64, 88, 98, 114, 132, 152, 168};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT ixh, bh, mc, gg, dw, sl, dj, je, fylb, bzsm FROM tb_mxb2 ORDER BY zdjh, ixh"));
    double y = 20;
    while (q.next()) {
        // Lines stand 6 mm apart from 20 to 278 mm, 44 to a page, so 4,000 lines take 91 pages.
        if (y > 280) {
            w.newPage();
            y = 20;
        }
        for (int c = 0; c < 10; ++c)
            p.drawText(QPointF((12 + cols[c]) * k, y * k), q.value(c).toString());
        y += 6;
    }
    // Ending the painter completes the PDF, so it belongs before the last timer reading.
    p.end();
    return t.nsecsElapsed() / 1e6;
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv env;
    const QString tpl = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/report/sdg4.rmf");
    // Staged once; every run of both kinds reads these same rows.
    if (!ReportFixture::stageSheet(env.local(), Lines)) {
        std::fprintf(stderr, "staging failed\n");
        return 1;
    }
    double layer = 1e18, bare = 1e18;
    int pages = 0;
    for (int i = 0; i < 3; ++i) {
        const double l = layerRun(tpl, env.path(QStringLiteral("layer.pdf")), &pages);
        // Tested before the minimum is taken, or a -1 would become the best time.
        if (l < 0) {
            std::fprintf(stderr, "layer run failed: %s\n", qPrintable(env.ui.lastText()));
            return 1;
        }
        layer = std::min(layer, l);
        bare = std::min(bare, bareRun(env.local(), env.path(QStringLiteral("bare.pdf"))));
    }
    // Each figure is its own best of three, so the total and its prepare part may come from
    // different runs.
    std::printf("lines %d, pages %d\nlayer (load+prepare+pdf) %.1f ms, of which load+prepare %.1f ms\nbare QPainter "
                "text %.1f ms\nratio %.2f (target < 1.5)\n",
                Lines, pages, layer, prepareMs, bare, layer / bare);
    return 0;
}
