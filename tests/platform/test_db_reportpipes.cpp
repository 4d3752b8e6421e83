/*
 * Prints one database row through the qkdst_s pipe and compares the page text, then fetches from
 * the same pipe with the connection closed and expects an error that names it. Both tests build
 * their own TestEnv, and initTestCase runs the engine check before them.
 */
#include "platform/reportengine.h"
#include "platform/reportpipes.h"
#include "core/data/tdbhouse.h"
#include "testenv.h"
#include <QtTest>

using namespace Report;

class TestDbReportPipes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void serverPipeReadsItsTable()
    {
        TestEnv env;
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO jf_dhdyb (djh, hymc, lpmc, jf) VALUES (?, ?, ?, ?)"),
                              {QStringLiteral("J1"), QStringLiteral("王五"), QStringLiteral("保温杯"), 300.0}));
        QVERIFY(PipeRegistry::instance().columns(QStringLiteral("qkdst_s")).contains(QStringLiteral("lpmc")));
        Template t;
        Band &d = t.ensureBand(BandType::Detail);
        d.pipe = QStringLiteral("qkdst_s");
        ReportObject o;
        // Three fields in one object print as one string, joined by the literal spaces; the format
        // after the colon turns 300.0 into 300.
        o.text = QStringLiteral("[qkdst_s.hymc] [qkdst_s.lpmc] [qkdst_s.jf:0]");
        d.objects << o;
        ReportEngine e;
        e.setTemplate(t, env.path(QStringLiteral("report/jf.rmf")));
        QVERIFY(e.prepare());
        QCOMPARE(e.prepared().pageTexts(0), QStringList{QStringLiteral("王五 保温杯 300")});
    }

    void closedConnectionIsReported()
    {
        TestEnv env;
        env.data->disconnectServer();
        DatabaseSource src;
        PipeData data;
        DbError error;
        QVERIFY(!src.fetch(QStringLiteral("qkdst_s"), &data, &error));
        QVERIFY(error.message().contains(QStringLiteral("qkdst_s")));
    }
};

QTEST_MAIN(TestDbReportPipes)
#include "test_db_reportpipes.moc"
