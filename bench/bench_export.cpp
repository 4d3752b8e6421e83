// Export and tree-fill timings: 65,535 rows × 7 columns through ExportGridToXls and
// ExportGridToExcel beside libxlsxwriter writing the same cells directly, and a fill of a
// 5,000-category tree. Run: build/bench/bench_export (offscreen is fine). Prints ratios.
#include "app/helpers/gridexport.h"
#include "testenv.h"
#include "app/helpers/tlistgrid.h"
#include "app/helpers/ttreeutils.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTreeWidget>
#include <xlsxwriter.h>
#include <cstdio>

namespace {
// Reads the timer without stopping it, so each measured part has to restart it first. Dividing
// nanoseconds as a double keeps the fractions of a millisecond.
double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }
}

int main(int argc, char **argv)
{
    // Has to come before QApplication is constructed, which is when Qt picks its platform plugin.
    // A platform the caller has set is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TestEnv env;
    QSqlDatabase db = env.server();
    // With a heading row above them, these rows fill the 65,536 rows that an old-format .xls sheet
    // can hold.
    const int rows = 65535;
    TestEnv::exec(db, "CREATE TABLE b (iid INTEGER, bh VARCHAR(20), mc VARCHAR(40), gg VARCHAR(40), sl INTEGER, dj "
                      "REAL, bz VARCHAR(40))");
    // One transaction for the whole fill, otherwise each insert would be a commit of its own.
    db.transaction();
    QSqlQuery ins(db);
    ins.prepare("INSERT INTO b VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < rows; ++i) {
        ins.bindValue(0, i);
        // Row 100, for example, becomes CL000100, 圆钢材料3 (100 % 97), Φ0×9, 100, 25.0 and 备注.
        ins.bindValue(1, QString("CL%1").arg(i, 6, 10, QChar('0')));
        ins.bindValue(2, QString("圆钢材料%1").arg(i % 97));
        ins.bindValue(3, QString("Φ%1×%2").arg(i % 50).arg(i % 13));
        ins.bindValue(4, i % 1000);
        ins.bindValue(5, i * 0.25);
        // Rows whose number divides by 3 bind a null QString, which reaches the database as NULL
        // and gives the exports empty cells to deal with.
        ins.bindValue(6, i % 3 ? QString("备注") : QString());
        ins.exec();
    }
    db.commit();

    TListGrid grid;
    grid.setColumns({{.field = "iid", .caption = "序号"},
                     {.field = "bh", .caption = "编号"},
                     {.field = "mc", .caption = "名称"},
                     {.field = "gg", .caption = "规格"},
                     {.field = "sl", .caption = "数量"},
                     {.field = "dj", .caption = "单价"},
                     {.field = "bz", .caption = "备注"}});
    QElapsedTimer t;
    t.start();
    grid.setQuery(db, "SELECT * FROM b ORDER BY iid");
    const double load = ms(t);

    env.ui.fileNames << env.path("bench.xls");
    t.restart();
    ExportGridToXls(&grid);
    const double xls = ms(t);

    env.ui.fileNames << env.path("bench.xlsx");
    t.restart();
    ExportGridToExcel(&grid);
    const double xlsx = ms(t);

    // the same cells straight into libxlsxwriter, values taken from the grid's rows
    t.restart();
    lxw_workbook_options opt = {};
    // In this mode libxlsxwriter flushes each row once a later one starts, so cells must be
    // written in row order, as the loops below do.
    opt.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(env.path("direct.xlsx").toUtf8().constData(), &opt);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    TListGridModel *m = grid.gridModel();
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(ws, 0, c, grid.columnCaption(c).toUtf8().constData(), nullptr);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 7; ++c) {
            // The field lookup and the text conversion are timed too, so the baseline also pays
            // for getting the values out of the grid's model.
            const QVariant v = m->fieldValue(r, m->fieldIndex(grid.columnField(c)));
            if (v.isNull())
                continue;
            // iid, sl and dj are written as numbers, the other columns as text.
            if (c == 0 || c == 4 || c == 5)
                worksheet_write_number(ws, r + 1, c, v.toDouble(), nullptr);
            else
                worksheet_write_string(ws, r + 1, c, v.toString().toUtf8().constData(), nullptr);
        }
    // The .xlsx file is put together and the workbook freed here, so the clock is read after it.
    workbook_close(wb);
    const double direct = ms(t);

    // 5,000 categories: 50 top-level, each with 99 below in three levels
    TestEnv::exec(db, "DELETE FROM jf_qybcl");
    db.transaction();
    QSqlQuery cat(db);
    cat.prepare("INSERT INTO jf_qybcl (ID, PID, Caption2, kmh, kmm) VALUES (?, ?, ?, ?, ?)");
    for (int id = 1; id <= 5000; ++id) {
        // Ids 1–50 are top-level, 51–500 go nine to each of those, and 501–5000 go ten to each of
        // the second level: 51 goes under 1, 501 under 101 (500 % 450 + 51). A parent's id is
        // lower than its children's, so it is inserted before them.
        const int pid = id <= 50 ? 0 : (id <= 500 ? (id - 1) % 50 + 1 : (id - 1) % 450 + 51);
        cat.addBindValue(id);
        cat.addBindValue(pid);
        cat.addBindValue(QString("类别%1").arg(id));
        cat.addBindValue(QString::number(id));
        cat.addBindValue(QString("类别%1").arg(id));
        cat.exec();
    }
    db.commit();
    QTreeWidget tree;
    // Shown before the fill, so that a visible widget is what gets timed.
    tree.show();
    TTreeUtils tu(&tree, db, "jf_qybcl");
    t.restart();
    tu.FillTree();
    const double fill = ms(t);

    std::printf("grid load %d rows x 7 cols:     %8.1f ms\n", rows, load);
    std::printf("ExportGridToXls:                 %8.1f ms\n", xls);
    std::printf("ExportGridToExcel (.xlsx):       %8.1f ms\n", xlsx);
    std::printf("libxlsxwriter direct:            %8.1f ms\n", direct);
    // The direct time divides both ratios; above 1 means slower than writing the cells straight to
    // libxlsxwriter.
    std::printf("ratio xls / direct:              %8.2f  (target <= 1)\n", xls / direct);
    std::printf("ratio ExportGridToExcel / direct:%8.2f\n", xlsx / direct);
    std::printf("tree fill, 5000 categories:      %8.1f ms (%d nodes)\n", fill, int(tree.topLevelItem(0)->childCount()));
    return 0;
}
