// Several desks (separate programs) on one database, and a server that drops the session:
// everybody comes up, every write lands, a read after a drop succeeds.
#include "app/helpers/tlistgrid.h"
#include "app/helpers/ttreeutils.h"
#include "core/system/operatorstore.h"
#include "core/costing/partcopy.h"
#include "core/data/schema.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "testenv.h"
#include "twopartproduct.h"
#include <QApplication>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>
#include <cstdio>

namespace {
constexpr int CategoriesPerDesk = 200;
constexpr int CopiesPerDesk = 40;

// One desk in a process of its own: opens the server database of the program folder the
// test set up and, when asked, adds categories. Exit code 0 when everything went through.
int runDesk(const QStringList &args)
{
    // --desk <open|categories> <program folder> <host> <name>
    if (args.size() < 6)
        return 10;
    TestDesk desk(args.at(3), args.at(4));
    QString error;
    if (!desk.open(&error)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error));
        return 2;
    }
    if (args.at(2) == QLatin1String("categories")) {
        QTreeWidget tree;
        TTreeUtils tu(&tree, desk.data()->adoacccon(), QStringLiteral("jf_qybcl"));
        tu.FillTree();
        for (int i = 0; i < CategoriesPerDesk; ++i) {
            if (!tu.AddChildNode(QStringLiteral("%1类别%2").arg(args.at(5)).arg(i), tu.root())) {
                std::fprintf(stderr, "add %d: %s | %s\n", i, qPrintable(desk.ui.lastText()),
                             qPrintable(tu.lastDbError().details()));
                return 3;
            }
        }
    }
    if (args.at(2) == QLatin1String("partcopy")) {
        // each copy onto a product of its own, named after the desk
        for (int i = 0; i < CopiesPerDesk; ++i) {
            PartCopy copy(desk.data()->adoacccon());
            const QString target = args.at(5) + QString::number(i);
            if (!copy.run(TwoPartProduct::Bracket, {target, QStringLiteral("电机壳体"), QStringLiteral("南方模具")})) {
                std::fprintf(stderr, "copy %d: %s\n", i, qPrintable(copy.lastDbError().details()));
                return 3;
            }
        }
    }
    if (!desk.ui.shown.isEmpty()) {
        std::fprintf(stderr, "shown: %s\n", qPrintable(desk.ui.lastText()));
        return 4;
    }
    return 0;
}

// Starts `count` desks at once and waits for all of them.
QList<int> runDesks(const TestEnv &env, const QString &mode, int count)
{
    QList<QProcess *> desks;
    for (int i = 0; i < count; ++i) {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desks << p;
    }
    for (int i = 0; i < count; ++i)
        desks[i]->start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--desk"), mode, env.folder(), env.settings->server_name,
                         QStringLiteral("台%1").arg(i + 1)});
    QList<int> codes;
    for (QProcess *p : desks) {
        if (!p->waitForFinished(90000))
            p->kill();
        codes << (p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1);
        delete p;
    }
    return codes;
}
}

class TestDbConcurrency : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void desksStartingTogetherOnANewDatabaseAllComeUp()
    {
        TestEnv::Options o;
        o.openServer = false;   // nobody has created anything yet
        TestEnv env(o);
        QCOMPARE(runDesks(env, QStringLiteral("open"), 4), (QList<int>{0, 0, 0, 0}));
        QVERIFY(env.openServer());
        for (const Schema::Area &area : Schema::serverAreas({}))
            QCOMPARE(Schema::version(env.server(), area.name), int(area.steps.size()));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM userk")).toInt(), 1);
    }

    void desksAddingCategoriesTogetherAllSucceed()
    {
        TestEnv env;
        QCOMPARE(runDesks(env, QStringLiteral("categories"), 2), (QList<int>{0, 0}));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM jf_qybcl")).toInt(),
                 2 * CategoriesPerDesk);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(DISTINCT ID) FROM jf_qybcl")).toInt(),
                 2 * CategoriesPerDesk);
    }

    // Both desks draw material line and header numbers of the same user and day.
    void desksCopyingPartsTogetherDrawDistinctNumbers()
    {
        TestEnv env;
        TwoPartProduct::fixture(env.server());
        QCOMPARE(runDesks(env, QStringLiteral("partcopy"), 2), (QList<int>{0, 0}));
        const QSqlDatabase db = env.server();
        const int lines = 3 + 2 * CopiesPerDesk * 3;
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_gyclxxb")).toInt(), lines);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(DISTINCT zdbh) FROM g_gyclxxb")).toInt(), lines);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(DISTINCT djh) FROM g_cpbjhzb WHERE djh <> ''")).toInt(),
                 2 * CopiesPerDesk);
    }

    void readAfterTheServerDroppedTheSession()
    {
        if (!TestEnv::wantsPostgres())
            QSKIP("an embedded file has no session to drop");
        TestEnv env;
        OperatorStore store(env.server());
        QVERIFY(store.insert(QStringLiteral("wu"), QStringLiteral("吴工"), QStringLiteral("301"), QStringLiteral("1")));

        env.dropServerSession();
        QCOMPARE(store.count(), 2);
        QCOMPARE(store.nameOf(QStringLiteral("wu")), QStringLiteral("吴工"));

        // a list after a drop fills as before, with no message
        env.dropServerSession();
        TListGridModel list;
        QVERIFY2(list.load(env.server(), QStringLiteral("SELECT dm FROM userk ORDER BY dm")), qPrintable(list.lastError()));
        QCOMPARE(list.rowCount(), 2);
        QVERIFY(env.ui.shown.isEmpty());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--desk") == 0)
        return runDesk(app.arguments());
    TestDbConcurrency test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_db_concurrency.moc"
