// Material price list timings: 100,000 materials under 2,000 categories (20 top-level, 9
// below each, 10 below those). Opening the window (tree filled and list shown), a search
// that matches 1% of the rows and a click on a top-level category, each beside the same
// select read straight through QSqlQuery. Run: build/bench/bench_materialwindow
// (offscreen; QM_TEST_ENGINE=postgresql with TEST_PG_* for the server). Prints ratios.
#include "app/helpers/tcategorytree.h"
#include "testenv.h"
#include "reference/tformycljgdy.h"
#include "app/helpers/tlistgrid.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace {
double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// The select read the way a plain loop would: every row, every column.
double straight(QSqlDatabase db, const QString &sql, const QVariantMap &values, int *rows)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bindValue(it.key(), it.value());
    q.exec();
    const int cols = q.record().count();
    int n = 0;
    while (q.next()) {
        for (int c = 0; c < cols; ++c)
            q.value(c);
        ++n;
    }
    *rows = n;
    return ms(t);
}

void line(const char *what, double window, double direct, int rows)
{
    std::printf("%-28s window %8.1f ms   QSqlQuery %8.1f ms   ratio %5.2f   rows %d\n", what, window, direct,
                direct > 0 ? window / direct : 0.0, rows);
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TestEnv env;
    QSqlDatabase db = env.server();
    const QString like = db.driverName() == QLatin1String("QPSQL") ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");

    // categories
    db.transaction();
    QSqlQuery cat(db);
    cat.prepare(QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2, kmh, kmm) VALUES (?, ?, ?, ?, ?)"));
    struct Leaf { int id, parent, top; };
    QVector<Leaf> leaves;
    int id = 0;
    const auto addCat = [&](int pid, const QString &caption) {
        ++id;
        cat.bindValue(0, id);
        cat.bindValue(1, pid);
        cat.bindValue(2, caption);
        cat.bindValue(3, QString::number(id));
        cat.bindValue(4, caption);
        cat.exec();
        return id;
    };
    QVector<int> tops;
    for (int a = 0; a < 20; ++a) {
        const int top = addCat(0, QStringLiteral("类别%1").arg(a));
        tops << top;
        for (int b = 0; b < 9; ++b) {
            const int mid = addCat(top, QStringLiteral("类别%1-%2").arg(a).arg(b));
            for (int c = 0; c < 10; ++c)
                leaves << Leaf{addCat(mid, QStringLiteral("类别%1-%2-%3").arg(a).arg(b).arg(c)), mid, top};
        }
    }
    db.commit();

    // materials: every 100th carries "特种" in its name
    db.transaction();
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral(
        "INSERT INTO g_ycljgb (clbh, clmcgg, pyzjh, xhgg, dw, dj1, dj2, bzsm, cllb, jiid, fid, fid2, fid3, fid4, "
        "fid5, fid6, fid7, fid8) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0)"));
    const int materials = 100000;
    for (int i = 0; i < materials; ++i) {
        const Leaf &l = leaves.at(i % leaves.size());
        ins.bindValue(0, QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0')));
        ins.bindValue(1, (i % 100 == 0 ? QStringLiteral("特种钢材%1") : QStringLiteral("普通材料%1")).arg(i));
        ins.bindValue(2, QStringLiteral("ptcl%1").arg(i));
        ins.bindValue(3, QStringLiteral("Φ%1×%2").arg(i % 50).arg(i % 13));
        ins.bindValue(4, QStringLiteral("公斤"));
        ins.bindValue(5, i * 0.01);
        ins.bindValue(6, i * 0.01);
        ins.bindValue(7, QStringLiteral("备注"));
        ins.bindValue(8, QStringLiteral("类别"));
        ins.bindValue(9, l.id);
        ins.bindValue(10, l.parent);
        ins.bindValue(11, l.top);
        ins.exec();
    }
    db.commit();
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    std::printf("%s: %d materials, %d categories\n", qPrintable(db.driverName()), materials, id);

    const int runs = 3;   // best of three, window and straight select taking turns
    int rows = 0;
    const QVariantMap all{{QStringLiteral(":a"), QStringLiteral("%%")}, {QStringLiteral(":b"), QStringLiteral("%%")},
                          {QStringLiteral(":c"), QStringLiteral("%%")}};
    const QVariantMap some{{QStringLiteral(":a"), QStringLiteral("%特种%")}, {QStringLiteral(":b"), QStringLiteral("%特种%")},
                           {QStringLiteral(":c"), QStringLiteral("%特种%")}};
    const QString searchSql = QStringLiteral("SELECT %1 FROM g_ycljgb WHERE clmcgg %2 :a OR pyzjh %2 :b OR xhgg %2 :c "
                                             "ORDER BY clmcgg").arg(TFormycljgdy::ListColumns, like);
    const TCategoryCondition c = CategoryCondition(db, QStringLiteral("jf_qybcl"), tops.first());
    const QString clickSql = QStringLiteral("SELECT %1 FROM g_ycljgb WHERE %2 ORDER BY iid").arg(TFormycljgdy::ListColumns, c.sql);

    double open = 1e9, openDirect = 1e9, search = 1e9, searchDirect = 1e9, click = 1e9, clickDirect = 1e9;
    int openRows = 0, searchRows = 0, clickRows = 0;
    for (int r = 0; r < runs; ++r) {
        // open: tree filled and the whole list shown
        QElapsedTimer t;
        t.start();
        auto *w = new TFormycljgdy;
        w->show();
        QApplication::processEvents();
        open = qMin(open, ms(t));
        auto *grid = w->findChild<TListGrid *>(QStringLiteral("dbgrid1"));
        openRows = grid->rowCount();
        int treeRows = 0;
        openDirect = qMin(openDirect, straight(db, QStringLiteral("SELECT ID, PID, Caption2 FROM jf_qybcl ORDER BY ID"), {}, &treeRows)
                                          + straight(db, searchSql, all, &rows));

        // a search matching 1%
        w->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("特种"));
        t.restart();
        w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        search = qMin(search, ms(t));
        searchRows = grid->rowCount();
        searchDirect = qMin(searchDirect, straight(db, searchSql, some, &rows));

        // a click on a top-level category
        w->findChild<TCategoryTree *>(QStringLiteral("tree1"))->selectNode(tops.first());
        t.restart();
        w->treeClick();
        click = qMin(click, ms(t));
        clickRows = grid->rowCount();
        clickDirect = qMin(clickDirect, straight(db, clickSql, c.values, &rows));
        delete w;
    }
    line("open (tree + list)", open, openDirect, openRows);
    line("search 1%", search, searchDirect, searchRows);
    line("click top-level category", click, clickDirect, clickRows);
    return 0;
}
