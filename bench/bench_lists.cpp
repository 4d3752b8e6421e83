// List timings over the real material price list window, as a user meets them, at 10,000,
// 100,000 and 1,000,000 materials under 2,000 categories (20 top-level, 9 below each, 10
// below those). Each figure is the median of fresh processes: the first open of the window
// in the process, a search matching 1 % and one matching 99 %, a click on a leaf, on a
// top-level category and on "所有", a header sort, Ctrl+F for a text found nowhere, the
// return to a row after an edit and an .xls export; each beside the same query run straight
// through QSqlQuery to its first 100 rows (the export: to its last row); and the resident
// memory the open window adds. The open and the process window's open (as many processes)
// are set beside their plain statements (the count and the first 128 rows) run cold, each in
// a fresh process of its own. Every search of the text index's kinds (one, two and more
// characters; 0.01 %, 1 %, 99 % and 100 % of the rows) on the materials' and on the
// customers' window is timed in a fresh process of its own, once the window's own list is
// counted, to its first screen painted and to its count shown, beside a plain LIKE's first
// 128 rows in the list's order and its count (fresh processes too), with the longest the
// window stopped answering in between; these print min/median/max.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_lists [sizes] [runs]
//   sizes: comma-separated row counts (default 10000,100000,1000000); runs: default 5.
//   QM_TEST_ENGINE=postgresql with TEST_PG_* measures PostgreSQL instead.
// The filled databases are kept between runs in $TMPDIR/qm_bench_lists (SQLite) or in the
// schemas qm_bench_lists_<n> (PostgreSQL).
// The history list of the quotation sheets (历史报单查询, its default date range holding
// about 40 % of the sheets): QT_QPA_PLATFORM=offscreen build/bench/bench_lists history
// [sizes] [runs] (default 100000,1000000 sheets, 5 runs): the open, a jump to the last row and
// one to the middle, beside the same statements through QSqlQuery and beside the block at
// that position counted off by OFFSET as the list read it before.
#include "app/helpers/gridexport.h"
#include "benchfixture.h"
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/tcategorytree.h"
#include "app/helpers/tlistgrid.h"
#include "core/lists/categoryfiling.h"
#include "core/data/sqldialect.h"
#include "core/quotation/quotationstore.h"
#include "quotation/tformlsbjgl.h"
#include "core/reference/customerstore.h"
#include "core/lists/listquery.h"
#include "reference/tformgxmcjgdj.h"
#include "reference/tformkhgl.h"
#include "reference/tformycljgdy.h"
#include "testenv.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
// category IDs in creation order: top a, then its 9 middles, each followed by its 10 leaves
using BenchFixture::leafId;
using BenchFixture::midId;
using BenchFixture::topId;

const QString SearchRare = QStringLiteral("特种钢");     // 1 % of the names
const QString SearchTwo = QStringLiteral("特种");        // the same 1 %, two characters
const QString SearchOne = QStringLiteral("特");          // and one
const QString SearchCustomer = QStringLiteral("华东");   // 4 % of the customers
const QString SearchCommon = QStringLiteral("普通材");   // the other 99 %
const QString SearchCommonTwo = QStringLiteral("普通");        // the same 99 %, two characters
const QString SearchEvery = QStringLiteral("材");              // every material, one character
const QString SearchCustomerCommon = QStringLiteral("普通");   // 96 % of the customers
const QString SearchCustomerEvery = QStringLiteral("K");       // every customer: the code's beginning
const QString Missing = QStringLiteral("不存在的材料");
const QString SearchRarest = QStringLiteral("tzgc12");           // 111 materials, 0.01 %
const QString SearchCustomerRarest = QStringLiteral("hdjx12");   // 444 customers, 0.04 %

bool pg() { return TestEnv::wantsPostgres(); }

QString cacheFile(int n)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/qm_bench_lists");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/lists_%1.db").arg(n);
}

QString pgSchemaFor(int n) { return QStringLiteral("qm_bench_lists2_%1").arg(n); }

using BenchFixture::residentMb;

using BenchFixture::run;

bool fill(QSqlDatabase db, int n) { return BenchFixture::fill(db, n, BenchFixture::Lists); }

// Makes the filled database once; false when it cannot.
bool prepare(int n)
{
    if (pg()) {
        TestEnv probe;   // a connection to the server
        QSqlQuery q(probe.server());
        q.prepare(QStringLiteral(
            "SELECT 1 FROM information_schema.tables WHERE table_schema = ? AND table_name = 'g_ycljgb'"));
        q.addBindValue(pgSchemaFor(n));
        if (q.exec() && q.next()) {
            QSqlQuery rows(probe.server());
            if (rows.exec(QStringLiteral("SELECT COUNT(*) FROM %1.g_ycljgb").arg(pgSchemaFor(n))) && rows.next()
                && rows.value(0).toInt() == n)
                return true;
            run(probe.server(), QStringLiteral("DROP SCHEMA %1 CASCADE").arg(pgSchemaFor(n)));
        }
        if (!run(probe.server(), QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(pgSchemaFor(n))))
            return false;
        TestEnv::Options o;
        o.pgSchema = pgSchemaFor(n);
        TestEnv env(o);   // the schema steps
        return fill(env.server(), n);
    }
    if (QFile::exists(cacheFile(n)))
        return true;
    bool ok;
    QString made;
    {
        TestEnv env;
        ok = fill(env.server(), n);
        made = env.server().databaseName();
        env.server().close();
        ok = ok && QFile::copy(made, cacheFile(n) + QStringLiteral(".part"))
             && QFile::rename(cacheFile(n) + QStringLiteral(".part"), cacheFile(n));
    }
    return ok;
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The statement read straight through: executed, then its first `rows` rows read whole.
double straight(QSqlDatabase db, const QString &sql, const QVariantMap &values, int rows = 100)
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
    for (int n = 0; (rows < 0 || n < rows) && q.next(); ++n)
        for (int c = 0; c < cols; ++c)
            q.value(c);
    return ms(t);
}

// The plain statements of one action, cold: the first thing a fresh process does with the
// database; the count and the first 128 rows (the first screen the grid reads).
const QString MaterialCols = QStringLiteral("iid, clbh, clmcgg, xhgg, dw, dj2, bzsm, pyzjh");
struct Plain {
    QString count, rows, names;   // names: a third statement, or empty
    QVariantMap values;
};

Plain plainOf(const QString &action, const QString &like)
{
    const auto contains = [&](const QString &t) {
        const QString p = QLatin1Char('%') + t + QLatin1Char('%');
        return QVariantMap{{":a", p}, {":b", p}, {":c", p}};
    };
    const QString materials = QStringLiteral(" FROM g_ycljgb WHERE clmcgg %1 :a OR pyzjh %1 :b OR xhgg %1 :c").arg(like);
    const auto search = [&](const QString &t) {
        return Plain{QStringLiteral("SELECT COUNT(*)") + materials,
                     QStringLiteral("SELECT %1").arg(MaterialCols) + materials + QStringLiteral(" ORDER BY clmcgg LIMIT 128"),
                     QString(), contains(t)};
    };
    if (action == QLatin1String("open"))
        return {QStringLiteral("SELECT COUNT(*) FROM g_ycljgb"),
                QStringLiteral("SELECT %1 FROM g_ycljgb ORDER BY clmcgg LIMIT 128").arg(MaterialCols),
                QString(),
                {}};
    if (action == QLatin1String("search 0.01%"))
        return search(SearchRarest);
    if (action == QLatin1String("search 3 chars 1%"))
        return search(SearchRare);
    if (action == QLatin1String("search 3 chars 99%"))
        return search(SearchCommon);
    if (action == QLatin1String("search 2 chars 1%"))
        return search(SearchTwo);
    if (action == QLatin1String("search 1 char 1%"))
        return search(SearchOne);
    if (action == QLatin1String("search 2 chars 99%"))
        return search(SearchCommonTwo);
    if (action == QLatin1String("search 1 char 100%"))
        return search(SearchEvery);
    const auto customers = [&](const QString &text) {
        const QString from = QStringLiteral(" FROM dd_khmcb WHERE khbh %1 :s OR khmc %1 :a OR pyzjh %1 :b").arg(like);
        const QString p = QLatin1Char('%') + text + QLatin1Char('%');
        return Plain{QStringLiteral("SELECT COUNT(*)") + from,
                     QStringLiteral("SELECT iid, khbh, khmc, pyzjh, lxr, lxdh") + from
                         + QStringLiteral(" ORDER BY khbh, khmc LIMIT 128"),
                     QString(),
                     {{":s", text + QLatin1Char('%')}, {":a", p}, {":b", p}}};
    };
    if (action == QLatin1String("customer search 0.04%"))
        return customers(SearchCustomerRarest);
    if (action == QStringLiteral("customer search 华东"))
        return customers(SearchCustomer);
    if (action == QStringLiteral("customer search 普通 96%"))
        return customers(SearchCustomerCommon);
    if (action == QLatin1String("customer search K 100%"))
        return customers(SearchCustomerEvery);
    // the process window: its list of every process and its name box
    return {QStringLiteral("SELECT COUNT(*) FROM g_jgdjb"),
            QStringLiteral("SELECT iid, gxmc, dj2, dw, bzsm, pyzjh FROM g_jgdjb ORDER BY gxmc LIMIT 128"),
            QStringLiteral("SELECT gxmc FROM g_jgdjb ORDER BY gxmc LIMIT 50"),
            {}};
}

const char *const PlainActions[] = {"open", "process window open"};

// The searches timed each in a fresh process of its own through the real window: the
// materials' price list (its search box) and the customers' list (its browser's search).
struct SearchAction {
    const char *name;
    bool customers;
    QString text;
};
const SearchAction SearchActions[] = {
    {"search 0.01%", false, SearchRarest},
    {"search 3 chars 1%", false, SearchRare},
    {"search 3 chars 99%", false, SearchCommon},
    {"search 2 chars 1%", false, SearchTwo},
    {"search 1 char 1%", false, SearchOne},
    {"search 2 chars 99%", false, SearchCommonTwo},
    {"search 1 char 100%", false, SearchEvery},
    {"customer search 0.04%", true, SearchCustomerRarest},
    {"customer search 华东", true, SearchCustomer},
    {"customer search 普通 96%", true, SearchCustomerCommon},
    {"customer search K 100%", true, SearchCustomerEvery},
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Until the list's count, made in the background, has arrived; false after a minute.
bool waitCounted(TListGrid *grid)
{
    QElapsedTimer t;
    t.start();
    while (!grid->gridModel()->counted()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (t.elapsed() > 60000)
            return false;
    }
    return true;
}

// A fresh program folder over a filled database: the filled schema on PostgreSQL, the filled
// file linked where the program looks for its database on SQLite.
TestEnv::Options filledOptions(const QString &pgSchema)
{
    TestEnv::Options o;
    o.openServer = false;
    if (pg())
        o.pgSchema = pgSchema;
    return o;
}

// 0 when the filled database is open, else the child's exit code.
int openFilled(TestEnv &env, const QString &file)
{
    if (!pg()) {
        const QString target = QDir(env.folder()).filePath(QStringLiteral("dat/wexogydb.db"));
        QFile::remove(target);
        if (!QFile::link(file, target))
            return 2;
    }
    return env.openServer() ? 0 : 3;
}

// One fresh process: every action once, as JSON on stdout.
int child(int n)
{
    TestEnv env(filledOptions(pgSchemaFor(n)));
    if (const int rc = openFilled(env, cacheFile(n)))
        return rc;
    QSqlDatabase db = env.server();
    QJsonObject out;
    const auto put = [&out](const char *what, double window, double direct, int rows) {
        out.insert(QString::fromUtf8(what), QJsonObject{{"w", window}, {"d", direct}, {"rows", rows}});
    };
    const QString like = SqlDialect::likeOperator(db);
    QString cols;   // what the list reads, once the window says
    // the statements of the list as the plain select would read them
    const auto searchSql = [&] {
        return QStringLiteral("SELECT %1 FROM g_ycljgb WHERE clmcgg %2 :a OR pyzjh %2 :b OR xhgg %2 :c ORDER BY clmcgg")
            .arg(cols, like);
    };
    const auto pattern = [](const QString &t) {
        const QString p = QLatin1Char('%') + t + QLatin1Char('%');
        return QVariantMap{{":a", p}, {":b", p}, {":c", p}};
    };
    const auto categorySql = [&](int id, QVariantMap *values) {
        QStringList any;
        for (const QString &c : TCategoryFiling::columns()) {
            any << QStringLiteral("%1 = :%1").arg(c);
            values->insert(QLatin1Char(':') + c, id);
        }
        return QStringLiteral("SELECT %1 FROM g_ycljgb WHERE %2 ORDER BY iid").arg(cols, any.join(QStringLiteral(" OR ")));
    };

    // the program's main window, with its Chinese menus, is up before any list opens: its
    // first paint (fonts, style) is not the list's
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("日常管理"))->addAction(QStringLiteral("原材料价格定义"));
    main.setCentralWidget(new QLabel(QStringLiteral("产品报价管理系统 操作员：admin 2024-03-05")));
    main.resize(1024, 700);
    main.show();
    settle();
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    auto *w = new TFormycljgdy;
    cols = w->browser()->options().list.columns;
    w->resize(1024, 700);
    w->show();
    settle();
    const double open = ms(t);
    auto *grid = w->findChild<TListGrid *>(QStringLiteral("dbgrid1"));
    auto *tree = w->findChild<TCategoryTree *>(QStringLiteral("tree1"));
    put("open", open, -1, grid->rowCount());
    const double afterOpen = residentMb();
    while (!tree->utils() || !tree->utils()->findNode(leafId(19, 8, 9))) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (t.elapsed() > 60000)
            return 4;
    }
    if (!waitCounted(grid))
        return 8;

    const auto search = [&](const char *what, const QString &text) {
        w->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(text);
        QElapsedTimer s;
        s.start();
        w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        settle();
        const double window = ms(s);
        put(what, window, straight(db, searchSql(), pattern(text)), grid->rowCount());
        waitCounted(grid);   // the next action on a counted list, as a user meets it
    };
    search("search 1%", SearchRare);
    search("search 99%", SearchCommon);
    search("search 2 chars 1%", SearchTwo);
    search("search 1 char 1%", SearchOne);
    search("search 2 chars 99%", SearchCommonTwo);
    search("search 1 char 100%", SearchEvery);
    // the process window, with its list of every process and its name box
    {
        QElapsedTimer s;
        s.start();
        auto *pw = new TFormgxmcjgdj;
        pw->resize(1024, 700);
        pw->show();
        settle();
        const double open = ms(s);
        put("process window open", open, -1, pw->findChild<TListGrid *>(QStringLiteral("dbgrid1"))->rowCount());
        delete pw;
    }

    const auto click = [&](const char *what, int id) {
        tree->selectNode(id);
        QElapsedTimer s;
        s.start();
        w->browser()->categoryClick();
        settle();
        const double window = ms(s);
        QVariantMap values;
        const QString sql =
            id > 0 ? categorySql(id, &values) : QStringLiteral("SELECT %1 FROM g_ycljgb ORDER BY iid").arg(cols);
        put(what, window, straight(db, sql, values), grid->rowCount());
    };
    click("click leaf", leafId(7, 3, 5));
    click("click top-level", topId(7));
    click("click 所有", 0);

    // sort by price, the list of every material
    {
        const int priceColumn = 4;
        QElapsedTimer s;
        s.start();
        grid->sortByColumn(priceColumn, Qt::AscendingOrder);
        settle();
        const double window = ms(s);
        put("header sort", window, straight(db, QStringLiteral("SELECT %1 FROM g_ycljgb ORDER BY dj2").arg(cols), {}),
            grid->rowCount());
    }
    {
        QElapsedTimer s;
        s.start();
        const bool found = grid->findNext(Missing);
        settle();
        const double window = ms(s);
        put("Ctrl+F not found", found ? -1 : window,
            straight(db,
                     QStringLiteral("SELECT %1 FROM g_ycljgb WHERE clmcgg %2 :a OR pyzjh %2 :b OR xhgg %2 :c OR clbh "
                                    "%2 :d OR dw %2 :e OR bzsm %2 :f ORDER BY dj2")
                         .arg(cols, like),
                     {{":a", "%" + Missing + "%"},
                      {":b", "%" + Missing + "%"},
                      {":c", "%" + Missing + "%"},
                      {":d", "%" + Missing + "%"},
                      {":e", "%" + Missing + "%"},
                      {":f", "%" + Missing + "%"}}),
            grid->rowCount());
    }
    // an edit of the row in the middle of the sorted list, then back to it
    {
        grid->setCurrentRowIndex(grid->rowCount() / 2);
        settle();
        const QVariant iid = grid->currentValue(QStringLiteral("iid"));
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE g_ycljgb SET bzsm = :b WHERE iid = :iid"));
        u.bindValue(QStringLiteral(":b"), QStringLiteral("改过 %1").arg(getpid()));
        u.bindValue(QStringLiteral(":iid"), iid);
        u.exec();
        QElapsedTimer s;
        s.start();
        grid->refresh();
        grid->locate(QStringLiteral("iid"), iid);
        settle();
        const double window = ms(s);
        const bool back = grid->currentValue(QStringLiteral("iid")) == iid;
        put("return after edit", back ? window : -1,
            straight(db, QStringLiteral("SELECT %1 FROM g_ycljgb ORDER BY dj2").arg(cols), {}), grid->rowCount());
    }
    // .xls holds 65,535 rows: everything when it fits, else a top-level category
    {
        if (grid->rowCount() > 65535) {
            tree->selectNode(topId(3));
            w->browser()->categoryClick();
            settle();
        }
        QVariantMap values;
        const QString sql = grid->rowCount() == n ? QStringLiteral("SELECT %1 FROM g_ycljgb ORDER BY iid").arg(cols)
                                                  : categorySql(topId(3), &values);
        const QString file = env.path(QStringLiteral("export.xls"));
        DbError error;
        QElapsedTimer s;
        s.start();
        const bool ok = WriteGridXls(grid, XlsGridKind::DataGrid, file, &error);
        const double window = ms(s);
        put(grid->rowCount() == n ? "xls export, all" : "xls export, top-level", ok ? window : -1,
            straight(db, sql, values, -1), grid->rowCount());
    }
    out.insert(QStringLiteral("memory"), QJsonObject{{"open", afterOpen - before}, {"end", residentMb() - before}});
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    delete w;
    return 0;
}

int plainChild(int n, const QString &action)
{
    TestEnv::Options o;
    o.openServer = false;
    if (pg())
        o.pgSchema = pgSchemaFor(n);
    TestEnv env(o);
    if (!pg()) {
        const QString target = QDir(env.folder()).filePath(QStringLiteral("dat/wexogydb.db"));
        QFile::remove(target);
        if (!QFile::link(cacheFile(n), target))
            return 2;
    }
    if (!env.openServer())
        return 3;
    QSqlDatabase db = env.server();
    const Plain p = plainOf(action, SqlDialect::likeOperator(db));
    // the first screen, then the count, as the list now reads them
    QElapsedTimer t;
    t.start();
    straight(db, p.rows, p.values, -1);
    if (!p.names.isEmpty())
        straight(db, p.names, {}, -1);
    const double r = ms(t);
    int count = 0;
    {
        QSqlQuery q(db);
        q.prepare(p.count);
        for (auto it = p.values.begin(); it != p.values.end(); ++it)
            if (p.count.contains(it.key()))
                q.bindValue(it.key(), it.value());
        if (q.exec() && q.next())
            count = q.value(0).toInt();
    }
    const double d = ms(t);
    std::printf("%s\n", QJsonDocument(QJsonObject{{"d", d}, {"r", r}, {"c", d - r}, {"rows", count}})
                            .toJson(QJsonDocument::Compact)
                            .constData());
    return 0;
}

// Records when the grid's rows are first painted after start().
class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *viewport) { viewport->installEventFilter(this); }
    void start()
    {
        m_at = -1;
        m_t.start();
    }
    double at() const { return m_at; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_at < 0 && m_t.isValid())
            m_at = ms(m_t);
        return QObject::eventFilter(o, e);
    }

private:
    QElapsedTimer m_t;
    double m_at = -1;
};

// One fresh process: one search through its real window, timed to the first screen painted
// and to the count shown.
int searchChild(int n, const QString &action)
{
    const SearchAction *a = nullptr;
    for (const SearchAction &s : SearchActions)
        if (action == QString::fromUtf8(s.name))
            a = &s;
    if (!a)
        return 5;
    TestEnv env(filledOptions(pgSchemaFor(n)));
    if (const int rc = openFilled(env, cacheFile(n)))
        return rc;
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("日常管理"))->addAction(QStringLiteral("原材料价格定义"));
    main.setCentralWidget(new QLabel(QStringLiteral("产品报价管理系统 操作员：admin 2024-03-05")));
    main.resize(1024, 700);
    main.show();
    settle();
    QWidget *w = a->customers ? static_cast<QWidget *>(new TFormkhgl) : new TFormycljgdy;
    w->resize(1024, 700);
    w->show();
    settle();
    auto *grid = w->findChild<TListGrid *>(a->customers ? QStringLiteral("dbgrid3") : QStringLiteral("dbgrid1"));
    auto *browser = w->findChild<TCategoryBrowser *>(QStringLiteral("categoryBrowser"));
    if (!grid || !browser)
        return 6;
    // the window's own first list counted, as it is by the time a text is typed
    if (!waitCounted(grid))
        return 8;
    PaintClock clock(grid->viewport());
    QElapsedTimer s;
    double counted = -1;
    QObject::connect(grid, &TListGrid::rowsCounted, grid, [&] { counted = ms(s); });
    if (!a->customers)
        w->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(a->text);
    clock.start();
    s.start();
    if (a->customers)
        browser->searchFor(a->text);
    else
        w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    const double returned = ms(s);
    if (grid->gridModel()->counted() && counted < 0)
        counted = returned;   // counted before its first screen
    // how long the window stops answering after its first screen, until the count: the
    // longest wait of a 5 ms timer
    double lastTick = returned, pause = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, grid, [&] {
        const double now = ms(s);
        pause = qMax(pause, now - lastTick);
        lastTick = now;
    });
    tick.start();
    while (!grid->gridModel()->counted() || clock.at() < 0) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (s.elapsed() > 120000)
            return 7;
    }
    tick.stop();
    if (counted > lastTick)
        pause = qMax(pause, counted - lastTick);
    std::printf(
        "%s\n",
        QJsonDocument(QJsonObject{{"first", clock.at()}, {"count", counted}, {"pause", pause}, {"rows", grid->rowCount()}})
            .toJson(QJsonDocument::Compact)
            .constData());
    delete w;
    return 0;
}

QJsonObject runChild(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(600000);
    return QJsonDocument::fromJson(p.readAllStandardOutput().trimmed().split('\n').last()).object();
}

double median(QList<double> v)
{
    v.removeIf([](double x) { return x < 0; });
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    const qsizetype k = v.size();
    return k % 2 ? v[k / 2] : (v[k / 2 - 1] + v[k / 2]) / 2;
}

// ---- the history list of the quotation sheets

QString historyFile(int n)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/qm_bench_lists");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/history_%1.db").arg(n);
}

QString historySchema(int n) { return QStringLiteral("qm_bench_history_%1").arg(n); }

// n sheets: numbers in order, dates spread over the 913 days before today so that the
// window's default range (a year back, a year ahead) holds 40 % of them, in every part of the
// number order.
bool fillHistory(QSqlDatabase db, int n)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString numbers =
        pg() ? QStringLiteral("SELECT i FROM generate_series(0, %1) AS g(i)").arg(n - 1)
             : QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                              "SELECT i FROM s")
                   .arg(n - 1);
    const QString djh = pg() ? QStringLiteral("'BJ' || lpad(i::text, 7, '0')")
                             : QStringLiteral("printf('BJ%") + QStringLiteral("07d', i)");
    const QString drq = pg() ? QStringLiteral("TIMESTAMP '%1' - ((i * 7919) % 913) * INTERVAL '1 day'").arg(today)
                             : QStringLiteral("datetime('%1', '-' || ((i * 7919) % 913) || ' days')").arg(today);
    const QString sql =
        QStringLiteral(
            "INSERT INTO g_clbjhzb (djh, cpbh, cpmc, cplb, ddbh, khmc, drq, ywy, cbje, llbl, ccje) SELECT %1, "
            "'CP' || (i % 50000), '产品' || (i % 977), '类别', 'DD' || (i % 70000), '客户公司' || (i % 3001), %2, "
            "'张三', "
            "(i % 5000) * 1.25, 15, (i % 5000) * 1.4375 FROM (%3) nums")
            .arg(djh, drq, numbers);
    return run(db, QStringLiteral("BEGIN")) && run(db, sql) && run(db, QStringLiteral("COMMIT"))
           && run(db, pg() ? QStringLiteral("VACUUM ANALYZE g_clbjhzb") : QStringLiteral("ANALYZE g_clbjhzb"));
}

bool prepareHistory(int n)
{
    if (pg()) {
        TestEnv probe;
        QSqlQuery q(probe.server());
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1.g_clbjhzb").arg(historySchema(n))) && q.next()
            && q.value(0).toInt() == n)
            return true;
        run(probe.server(), QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(historySchema(n)));
        if (!run(probe.server(), QStringLiteral("CREATE SCHEMA %1").arg(historySchema(n))))
            return false;
        TestEnv::Options o;
        o.pgSchema = historySchema(n);
        TestEnv env(o);
        return fillHistory(env.server(), n);
    }
    if (QFile::exists(historyFile(n)))
        return true;
    TestEnv env;
    bool ok = fillHistory(env.server(), n);
    const QString made = env.server().databaseName();
    env.server().close();
    return ok && QFile::copy(made, historyFile(n) + QStringLiteral(".part"))
           && QFile::rename(historyFile(n) + QStringLiteral(".part"), historyFile(n));
}

// One fresh process: the window opened, then the middle row, then the last; each beside the
// same statements run straight and beside the OFFSET read of the block.
int historyChild(int n)
{
    TestEnv env(filledOptions(historySchema(n)));
    if (const int rc = openFilled(env, historyFile(n)))
        return rc;
    QSqlDatabase db = env.server();
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("报价管理"))->addAction(QStringLiteral("历史报单查询"));
    main.setCentralWidget(new QLabel(QStringLiteral("产品报价管理系统 操作员：admin 2024-03-05")));
    main.resize(1024, 700);
    main.show();
    settle();

    QJsonObject out;
    const auto put = [&out](const char *what, double window, double direct, double offset, int rows) {
        out.insert(QString::fromUtf8(what), QJsonObject{{"w", window}, {"d", direct}, {"o", offset}, {"rows", rows}});
    };
    QElapsedTimer t;
    t.start();
    auto *w = new Tformlsbjgl;
    w->resize(1024, 700);
    w->show();
    settle();
    const double open = ms(t);
    auto *grid = w->findChild<TListGrid *>(QStringLiteral("dbgrid1"));
    const int count = grid->rowCount();

    // the list's statements, as the window's search gives them
    const QDate today = QDate::currentDate();
    SheetSearch search;
    search.from = today.addDays(-365);
    search.to = today.addDays(365);
    const TGridQuery q = QuotationStore::searchQuery(db, search);
    const QString rows = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(q.columns, q.from, q.where);
    const QString asc = pg() ? QStringLiteral(" ORDER BY djh NULLS FIRST, iid") : QStringLiteral(" ORDER BY djh, iid");
    const QString desc = pg() ? QStringLiteral(" ORDER BY djh DESC NULLS LAST, iid DESC")
                              : QStringLiteral(" ORDER BY djh DESC, iid DESC");
    {
        QElapsedTimer s;
        s.start();
        QSqlQuery c(db);
        c.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(q.from, q.indexedWhere));
        for (auto it = q.values.begin(); it != q.values.end(); ++it)
            c.bindValue(it.key(), it.value());
        c.exec();
        c.next();
        const double counted = ms(s);
        put("history open", open, counted + straight(db, rows + asc + QStringLiteral(" LIMIT 128"), q.values, -1), -1,
            count);
    }
    // the middle: the key at that position over the order's columns alone, then its block
    {
        const int pos = count / 2;
        QElapsedTimer s;
        s.start();
        grid->setCurrentRowIndex(pos);
        settle();
        const double window = grid->currentRowIndex() == pos ? ms(s) : -1;
        QElapsedTimer d;
        d.start();
        const int first = pos / 128 * 128;
        QSqlQuery k(db);
        k.prepare(
            QStringLiteral("SELECT djh, iid FROM %1 WHERE %2%3 LIMIT 1 OFFSET %4").arg(q.from, q.where, asc).arg(first));
        for (auto it = q.values.begin(); it != q.values.end(); ++it)
            k.bindValue(it.key(), it.value());
        k.exec();
        k.next();
        QVariantMap at = q.values;
        at.insert(QStringLiteral(":k0"), k.value(0));
        at.insert(QStringLiteral(":k1"), k.value(1));
        k.finish();
        const double direct =
            ms(d)
            + straight(db, rows + QStringLiteral(" AND (djh, iid) >= (:k0, :k1)") + asc + QStringLiteral(" LIMIT 128"),
                       at, -1);
        QVariantMap plain = q.values;
        const QString offset = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 LIMIT 128 OFFSET %5")
                                   .arg(q.columns, q.from, q.indexedWhere, asc)
                                   .arg(first);
        put("history middle row", window, direct, straight(db, offset, plain, -1), count);
    }
    {
        QElapsedTimer s;
        s.start();
        grid->setCurrentRowIndex(count - 1);
        settle();
        const double window = grid->currentRowIndex() == count - 1 ? ms(s) : -1;
        const QString offset = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 LIMIT 128 OFFSET %5")
                                   .arg(q.columns, q.from, q.indexedWhere, asc)
                                   .arg(qMax(0, count - 128));
        put("history last row", window, straight(db, rows + desc + QStringLiteral(" LIMIT 128"), q.values, -1),
            straight(db, offset, q.values, -1), count);
    }
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    delete w;
    return 0;
}

QString minMedMax(const QList<double> &v)
{
    QList<double> s = v;
    s.removeIf([](double x) { return x < 0; });
    if (s.isEmpty())
        return QStringLiteral("-");
    std::sort(s.begin(), s.end());
    return QStringLiteral("%1/%2/%3").arg(s.first(), 0, 'f', 1).arg(median(s), 0, 'f', 1).arg(s.last(), 0, 'f', 1);
}

int historyMain(const QStringList &args)
{
    QList<int> sizes{100000, 1000000};
    if (args.size() > 2) {
        sizes.clear();
        for (const QString &s : args[2].split(QLatin1Char(',')))
            sizes << s.toInt();
    }
    const int runs = args.size() > 3 ? args[3].toInt() : 5;
    std::printf("%s, history list, %d fresh processes (min/median/max ms); window = the real window's action, "
                "painted; QSqlQuery = the same statements read straight; OFFSET = that block counted off, as "
                "the list read it before\n",
                pg() ? "PostgreSQL" : "SQLite", runs);
    for (int n : sizes) {
        std::fprintf(stderr, "preparing %d sheets ...\n", n);
        if (!prepareHistory(n)) {
            std::fprintf(stderr, "could not fill the database\n");
            return 1;
        }
        QMap<QString, QList<double>> w, d, off;
        QMap<QString, int> rows;
        for (int r = 0; r < runs; ++r) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--history-child"), QString::number(n)});
            p.waitForFinished(600000);
            const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput().trimmed().split('\n').last()).object();
            if (o.isEmpty()) {
                std::fprintf(stderr, "child failed (exit %d)\n", p.exitCode());
                return 1;
            }
            for (auto it = o.begin(); it != o.end(); ++it) {
                const QJsonObject v = it.value().toObject();
                w[it.key()] << v.value("w").toDouble();
                d[it.key()] << v.value("d").toDouble();
                off[it.key()] << v.value("o").toDouble();
                rows[it.key()] = v.value("rows").toInt();
            }
        }
        std::printf("\n%d sheets\n%-20s %20s %20s %8s %20s %9s\n", n, "action", "window ms", "QSqlQuery ms", "ratio",
                    "OFFSET ms", "rows");
        for (const char *a : {"history open", "history middle row", "history last row"}) {
            const QString key = QString::fromUtf8(a);
            const double mw = median(w[key]), md = median(d[key]);
            std::printf("%-20s %20s %20s %8.2f %20s %9d\n", a, qPrintable(minMedMax(w[key])),
                        qPrintable(minMedMax(d[key])), md > 0 ? mw / md : 0.0, qPrintable(minMedMax(off[key])), rows[key]);
        }
    }
    return 0;
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == QLatin1String("--child"))
        return child(args[2].toInt());
    if (args.size() > 2 && args[1] == QLatin1String("--history-child"))
        return historyChild(args[2].toInt());
    if (args.size() > 1 && args[1] == QLatin1String("history"))
        return historyMain(args);
    if (args.size() > 3 && args[1] == QLatin1String("--plain"))
        return plainChild(args[2].toInt(), args[3]);
    if (args.size() > 3 && args[1] == QLatin1String("--search"))
        return searchChild(args[2].toInt(), args[3]);

    QList<int> sizes{10000, 100000, 1000000};
    if (args.size() > 1) {
        sizes.clear();
        for (const QString &s : args[1].split(QLatin1Char(',')))
            sizes << s.toInt();
    }
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    const char *order[] = {"open",
                           "search 1%",
                           "search 99%",
                           "search 2 chars 1%",
                           "search 1 char 1%",
                           "search 2 chars 99%",
                           "search 1 char 100%",
                           "process window open",
                           "click leaf",
                           "click top-level",
                           "click 所有",
                           "header sort",
                           "Ctrl+F not found",
                           "return after edit",
                           "xls export, all",
                           "xls export, top-level"};
    QMap<int, QMap<QString, double>> window;
    std::printf("%s, median of %d fresh processes; window = the real window's action, painted; "
                "QSqlQuery = the same statement read straight to its first 100 rows\n",
                pg() ? "PostgreSQL" : "SQLite", runs);
    for (int n : sizes) {
        std::fprintf(stderr, "preparing %d materials ...\n", n);
        if (!prepare(n)) {
            std::fprintf(stderr, "could not fill the database\n");
            return 1;
        }
        QMap<QString, QList<double>> w, d;
        QMap<QString, int> rows;
        QList<double> memOpen, memEnd;
        QMap<QString, QList<double>> plain;
        QMap<QString, QList<double>> searchFirst, searchCount, searchPause, plainRows, plainCount;
        QMap<QString, int> searchRows, plainCounted;
        for (int r = 0; r < runs; ++r) {
            const QJsonObject o = runChild({QStringLiteral("--child"), QString::number(n)});
            if (o.isEmpty()) {
                std::fprintf(stderr, "child failed\n");
                return 1;
            }
            for (const char *a : PlainActions) {
                const QJsonObject po = runChild({QStringLiteral("--plain"), QString::number(n), QString::fromUtf8(a)});
                plain[QString::fromUtf8(a)] << po.value("d").toDouble(-1);
            }
            for (const SearchAction &a : SearchActions) {
                const QString key = QString::fromUtf8(a.name);
                const QJsonObject so = runChild({QStringLiteral("--search"), QString::number(n), key});
                const QJsonObject po = runChild({QStringLiteral("--plain"), QString::number(n), key});
                searchFirst[key] << so.value("first").toDouble(-1);
                searchCount[key] << so.value("count").toDouble(-1);
                searchPause[key] << so.value("pause").toDouble(-1);
                plainRows[key] << po.value("r").toDouble(-1);
                plainCount[key] << po.value("c").toDouble(-1);
                searchRows[key] = so.value("rows").toInt();
                plainCounted[key] = po.value("rows").toInt();
            }
            for (auto it = o.begin(); it != o.end(); ++it) {
                const QJsonObject v = it.value().toObject();
                if (it.key() == QLatin1String("memory")) {
                    memOpen << v.value("open").toDouble();
                    memEnd << v.value("end").toDouble();
                    continue;
                }
                w[it.key()] << v.value("w").toDouble();
                d[it.key()] << v.value("d").toDouble();
                rows[it.key()] = v.value("rows").toInt();
            }
        }
        // these beside their plain statements run cold, not the warm 100 rows
        for (const char *a : PlainActions)
            d[QString::fromUtf8(a)] = plain[QString::fromUtf8(a)];
        std::printf("\n%d materials\n%-24s %10s %10s %8s %9s\n", n, "action", "window ms", "QSqlQuery", "ratio", "rows");
        for (const char *a : order) {
            const QString key = QString::fromUtf8(a);
            if (!w.contains(key))
                continue;
            const double mw = median(w[key]), md = median(d[key]);
            window[n][key] = mw;
            std::printf("%-24s %10.1f %10.1f %8.2f %9d\n", a, mw, md, md > 0 ? mw / md : 0.0, rows[key]);
        }
        std::printf("%-24s %10.1f MB after open, %.1f MB after every action\n", "resident memory added",
                    median(memOpen), median(memEnd));
        std::printf(
            "\n%d rows; window beside its plain statements run cold in a fresh process (count + first 128 rows),"
            " min / median / max ms of %d\n",
            n, runs);
        for (const char *a : PlainActions) {
            const QString key = QString::fromUtf8(a);
            QList<double> wv = w[key], pv = plain[key];
            std::sort(wv.begin(), wv.end());
            std::sort(pv.begin(), pv.end());
            if (wv.isEmpty() || pv.isEmpty())
                continue;
            std::printf("%-24s window %7.1f %7.1f %7.1f   plain %7.1f %7.1f %7.1f   ratio %6.2f  rows %d\n", a,
                        wv.first(), median(wv), wv.last(), pv.first(), median(pv), pv.last(),
                        median(pv) > 0 ? median(wv) / median(pv) : 0.0, rows[key]);
        }
        std::printf("\n%d rows; searches, each in a fresh process through its window: the first screen painted and "
                    "the count shown, beside a plain LIKE in a fresh process (its first 128 rows in the list's order, "
                    "then its count), and the longest the window stopped answering between the two; min/median/max "
                    "ms of %d\n%-24s %22s %22s %6s %22s %22s %6s %22s %8s\n",
                    n, runs, "search", "first screen", "plain first 128", "ratio", "count shown", "plain count",
                    "ratio", "window paused", "rows");
        for (const SearchAction &a : SearchActions) {
            const QString key = QString::fromUtf8(a.name);
            const double f = median(searchFirst[key]), pr = median(plainRows[key]);
            const double c = median(searchCount[key]), pc = median(plainCount[key]);
            std::printf(
                "%-24s %22s %22s %6.2f %22s %22s %6.2f %22s %8d%s\n", a.name, qPrintable(minMedMax(searchFirst[key])),
                qPrintable(minMedMax(plainRows[key])), pr > 0 ? f / pr : 0.0, qPrintable(minMedMax(searchCount[key])),
                qPrintable(minMedMax(plainCount[key])), pc > 0 ? c / pc : 0.0, qPrintable(minMedMax(searchPause[key])),
                searchRows[key], searchRows[key] == plainCounted[key] ? "" : " (plain count differs)");
        }
    }
    // growth from one size to the next
    for (int i = 1; i < sizes.size(); ++i) {
        std::printf("\ngrowth %d -> %d\n", sizes[i - 1], sizes[i]);
        for (const char *a : order) {
            const QString key = QString::fromUtf8(a);
            const double lo = window[sizes[i - 1]].value(key, -1), hi = window[sizes[i]].value(key, -1);
            if (lo > 0 && hi > 0)
                std::printf("%-24s %8.2f x\n", a, hi / lo);
        }
    }
    return 0;
}
