// Two desks (separate programs, each with its own connection) enter new products at the
// same moment with the same operator ID, so both are proposed the same document numbers.
#include "core/data/docnumbers.h"
#include "core/data/tglobal.h"
#include "costing/tformxzcp.h"
#include "testenv.h"
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <cstdio>

namespace {
constexpr int ProductsPerDesk = 25;
constexpr int GeneratedPerDesk = 150;

// One desk: opens the server database of the test's program folder, waits for the common
// start, then saves its products one after the other in the product editor, saving again
// when the editor proposes a fresh number. With "generated" each code is drawn through
// "自动生成编号" rather than typed. Exit code 0 when every product was saved.
int runDesk(const QStringList &args)
{
    // --desk <program folder> <host> <desk> <start, ms since the epoch> [generated]
    if (args.size() < 6)
        return 10;
    const bool generated = args.size() > 6 && args.at(6) == QLatin1String("generated");
    TestDesk desk(args.at(2), args.at(3));
    QString error;
    if (!desk.open(&error)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error));
        return 2;
    }
    ScriptedResponder &ui = desk.ui;
    TFormxzcp editor;
    editor.prepareNew();
    editor.show();
    auto *djh = child<QLineEdit>(&editor, "edjh");
    auto *code = child<QLineEdit>(&editor, "Edit1");
    const qint64 start = args.at(5).toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::msleep(5);
    int reproposed = 0;
    for (int i = 0; i < (generated ? GeneratedPerDesk : ProductsPerDesk); ++i) {
        if (generated) {
            ui.clear();
            child<QPushButton>(&editor, "BitBtn7")->click();
            if (!ui.shown.isEmpty() || code->text().isEmpty())
                return 4;
        } else {
            code->setText(QStringLiteral("%1-%2").arg(args.at(4)).arg(i));
        }
        child<QLineEdit>(&editor, "Edit2")->setText(QStringLiteral("%1号台产品%2").arg(args.at(4)).arg(i));
        child<QLineEdit>(&editor, "Edit3")->setText(QStringLiteral("华东机械厂"));
        child<QLineEdit>(&editor, "Edit5")->setText(QStringLiteral("2024-04-30"));
        for (int attempt = 0;; ++attempt) {
            ui.clear();
            const QString proposed = djh->text(), proposedCode = code->text();
            child<QPushButton>(&editor, "BitBtn1")->click();
            if (ui.texts() == QStringList{QStringLiteral("新增成功！")})
                break;
            // a desk that keeps losing the race to the other one saves again, as an operator would
            if (attempt < 500
                && (ui.texts() == QStringList{DocNumbers::reproposedText(proposed, djh->text())}
                    || ui.texts() == QStringList{DocNumbers::reproposedText(proposedCode, code->text())})) {
                ++reproposed;
                continue;
            }
            for (const ScriptedResponder::Shown &shown : ui.shown)
                std::fprintf(stderr, "product %d: %s [%s]\n", i, qPrintable(shown.text), qPrintable(shown.details));
            return 3;
        }
    }
    std::printf("desk %s: %d numbers proposed afresh\n", qPrintable(args.at(4)), reproposed);
    return 0;
}
}

class TestDbProductDesks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void twoDesksSavingNewProductsAtOnce()
    {
        TestEnv env;
        runDesks(env, {}, 60000);
        QSqlDatabase db = env.server();
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_cpxxb")).toInt(), 2 * ProductsPerDesk);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(DISTINCT djh) FROM g_cpxxb")).toInt(),
                 2 * ProductsPerDesk);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(DISTINCT cpmc) FROM g_cpxxb")).toInt(),
                 2 * ProductsPerDesk);
        // nobody's product was written over: each keeps the code typed with it
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_cpxxb WHERE cpmc <> "
                                                    "substr(cpbh, 1, 1) || '号台产品' || substr(cpbh, 3)"))
                     .toInt(),
                 0);
    }

    // Both desks draw the next product code of the same operator ID for every product: each
    // code is stored once, and every product is stored.
    void twoDesksDrawingProductCodesAtOnce()
    {
        TestEnv env;
        runDesks(env, QStringLiteral("generated"), 240000);
        QSqlDatabase db = env.server();
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_cpxxb")).toInt(), 2 * GeneratedPerDesk);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(DISTINCT cpbh) FROM g_cpxxb")).toInt(),
                 2 * GeneratedPerDesk);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(DISTINCT cpmc) FROM g_cpxxb")).toInt(),
                 2 * GeneratedPerDesk);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_cpxxb WHERE length(cpbh) <> 8")).toInt(), 0);
    }

private:
    void runDesks(const TestEnv &env, const QString &mode, int timeoutMs)
    {
        const QString start = QString::number(QDateTime::currentMSecsSinceEpoch() + 2000);
        QList<QProcess *> desks;
        for (const char *name : {"A", "B"}) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            QStringList args{QStringLiteral("--desk"), env.folder(), env.settings->server_name, QLatin1String(name), start};
            if (!mode.isEmpty())
                args << mode;
            p->start(QCoreApplication::applicationFilePath(), args);
            desks << p;
        }
        for (QProcess *p : desks) {
            QVERIFY(p->waitForFinished(timeoutMs));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--desk") == 0)
        return runDesk(app.arguments());
    TestDbProductDesks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_db_productdesks.moc"
