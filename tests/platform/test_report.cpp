/*
 * Runs report templates through loading, layout and value formatting and compares the resulting
 * page texts. The tests with a sheet install a template, stage lines in the local database, then
 * call load() and prepare() before reading prepared(); others build a Template in code or feed
 * broken files to load(). env.ui collects the messages, so a test can check that a failure was
 * reported or that a good run stayed silent. The last test passes a MemorySource straight to
 * prepare(), without TestEnv or engine.
 */
#include "platform/reportengine.h"
#include "reportfixture.h"
#include "testenv.h"
#include <QtTest>

using namespace Report;

class TestReport : public QObject
{
    Q_OBJECT
private:
    // Returns the zero-based index of the first page with the text, or -1. contains() on a
    // QStringList compares whole entries, so B40 would not match a cell holding B400.
    static int pageOf(const PreparedReport &r, const QString &text)
    {
        for (int i = 0; i < r.pageCount(); ++i)
            if (r.pageTexts(i).contains(text))
                return i;
        return -1;
    }

private slots:
    void oneGroupOfFourLinesOnOnePage()
    {
        TestEnv env;
        // Pins the clock so that the printed date can be compared with the fixed text 2024-06-01.
        env.ui.fixedNow = QDateTime(QDate(2024, 6, 1), QTime(9, 0));
        const QString path = ReportFixture::installTemplate(env);
        QVERIFY(ReportFixture::stageSheet(env.local(), 4));
        ReportEngine e;
        QVERIFY(e.load(path));
        QVERIFY(e.prepare());
        QCOMPARE(e.prepared().pageCount(), 1);
        const QStringList t = e.prepared().pageTexts(0);
        for (const char *s : {"精工机械有限公司",
                              "地址：苏州市工业园区一号　　电话：0512-88886666",
                              "客户名称：华东机械厂",
                              "订单编号：DD-2024-7",
                              "产品编号：CP-01",
                              "产品名称：法兰盘",
                              "产品类别：机加件",
                              "报价日期：2024-05-06",
                              "业务员：张三",
                              "材料费：600.25",
                              "加工费：400.00",
                              "委外加工费：200.00",
                              "其它费：34.25",
                              "成本：1234.50",
                              "利润率：20%",
                              "出厂价：1481.40",
                              "汇率：7.1",
                              "外币价：208.65",
                              "本组金额合计：20.00",
                              "第1页　共1页",
                              "打印日期：2024-06-01",
                              "序号",
                              "费用类别",
                              "B4",
                              "零件4",
                              "Φ4",
                              "件",
                              "2",
                              "5.00",
                              "10.00",
                              "其它费",
                              "备注4"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), s);
        // line 2 has no size (gg), quantity, price or amount: those cells are empty
        const int i2 = t.indexOf(QStringLiteral("B2"));
        QVERIFY(i2 > 0);
        // Empty cells keep their place in pageTexts(), so the nine entries from the line number on
        // can be compared by position.
        QCOMPARE(t.mid(i2 - 1, 9), (QStringList{QStringLiteral("2"),
                                                QStringLiteral("B2"),
                                                QStringLiteral("零件2"),
                                                {},
                                                QStringLiteral("件"),
                                                {},
                                                {},
                                                {},
                                                QStringLiteral("加工费")}));
        QVERIFY(env.ui.shown.isEmpty());
    }

    void fourHundredAndOneLinesInTwoGroups()
    {
        TestEnv env;
        const QString path = ReportFixture::installTemplate(env);
        QVERIFY(ReportFixture::stageSheet(env.local(), 401));
        ReportEngine e;
        QVERIFY(e.load(path));
        QVERIFY(e.prepare());
        const PreparedReport &r = e.prepared();
        const int n = r.pageCount();
        QVERIFY(n > 3);
        const int p400 = pageOf(r, QStringLiteral("B400"));
        const int p401 = pageOf(r, QStringLiteral("B401"));
        QCOMPARE(p401, n - 1);
        QCOMPARE(p401, p400 + 1);   // the second group starts a new page
        for (int i = 0; i < n; ++i) {
            const QStringList t = r.pageTexts(i);
            QVERIFY2(t.contains(QStringLiteral("序号")), qPrintable(QString::number(i)));   // column header on every page
            QVERIFY(t.contains(QStringLiteral("第%1页　共%2页").arg(i + 1).arg(n)));
            // the master header only where a group starts
            QCOMPARE(t.contains(QStringLiteral("精工机械有限公司")), i == 0 || i == p401);
        }
        // line 401 is the first line of the second group, and its group total is its own amount
        const QStringList last = r.pageTexts(p401);
        // pageOf() found B401 on this page, so the lookup succeeds. The cell before it shows 401,
        // not 1: line numbers run on across groups.
        QCOMPARE(last.at(last.indexOf(QStringLiteral("B401")) - 1), QStringLiteral("401"));
        QVERIFY(!last.contains(QStringLiteral("400")));
        // 1002.50 is 401 × 2.5; a total carried over from the first group would be far larger.
        QVERIFY(last.contains(QStringLiteral("本组金额合计：1002.50")));
        // a continuation page starts with the column header, then line 1 of the page's lines
        const QStringList second = r.pageTexts(1);
        QVERIFY(!second.contains(QStringLiteral("精工机械有限公司")));
        QCOMPARE(second.first(), QStringLiteral("序号"));
    }

    void nullHeaderValuesPrintEmpty()
    {
        TestEnv env;
        const QString path = ReportFixture::installTemplate(env);
        // With the third argument set the header values are null; the label then prints with
        // nothing after the colon.
        QVERIFY(ReportFixture::stageSheet(env.local(), 1, true));
        ReportEngine e;
        QVERIFY(e.load(path));
        QVERIFY(e.prepare());
        QVERIFY(e.prepared().pageTexts(0).contains(QStringLiteral("客户名称：")));
    }

    void values_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fixed") << QVariant(1234.5) << "0.00"
                               << "1234.50";
        // 1234567.125 is exact in binary and so a true tie at the third decimal. The row demands
        // rounding up; half to even would give .12.
        QTest::newRow("grouped") << QVariant(1234567.125) << "#,##0.00"
                                 << "1,234,567.13";
        QTest::newRow("optional decimals") << QVariant(2.5) << "0.###"
                                           << "2.5";
        QTest::newRow("optional none") << QVariant(3.0) << "0.###"
                                       << "3";
        QTest::newRow("general") << QVariant(3.0) << ""
                                 << "3";
        // 0.1 + 0.2 is 0.30000000000000004 as a double; the general format must drop that tail.
        QTest::newRow("general fraction") << QVariant(0.1 + 0.2) << ""
                                          << "0.3";
        QTest::newRow("number text") << QVariant(QStringLiteral("7.5")) << "0.00"
                                     << "7.50";
        QTest::newRow("null") << QVariant() << "0.00"
                              << "";
        // A null variant that still has the type QString, unlike the untyped one in the row above.
        QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString)) << ""
                                   << "";
        QTest::newRow("date text") << QVariant(QStringLiteral("2024-05-06T00:00:00")) << "yyyy-MM-dd"
                                   << "2024-05-06";
        QTest::newRow("date value") << QVariant(QDate(2024, 1, 2)) << ""
                                    << "2024-01-02";
        // -0.001 rounds to zero at two decimals, and the minus sign must go with it.
        QTest::newRow("negative zero") << QVariant(-0.001) << "0.00"
                                       << "0.00";
    }
    void values()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // QString treats null and empty as equal, so the rows that expect "" accept either.
        QCOMPARE(formatValue(value, format), expected);
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Empty content is the marker for a file that refusedFiles() does not create.
        QTest::newRow("missing") << QByteArray() << "不存在";
        // The length is given because the data starts with a zero byte, where the constructor
        // without a length would stop.
        QTest::newRow("binary") << QByteArray("\x00\x01rmf", 5) << "不是报表模板文件";
        QTest::newRow("other json") << QByteArray(R"({"format":"something-else","bands":[]})") << "不是报表模板文件";
        QTest::newRow("newer") << QByteArray(R"({"format":"qm-report-template","version":99})") << "过新";
        QTest::newRow("bad band") << QByteArray(R"({"format":"qm-report-template","version":1,"bands":[{"type":"x"}]})")
                                  << "未知的带区类型";
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TestEnv env;
        const QString path = env.path(QStringLiteral("report/bad.rmf"));
        if (!content.isEmpty()) {
            // f closes at the end of this block, which flushes the bytes to disk before load()
            // reads them.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        ReportEngine e;
        QVERIFY(!e.load(env.path(QStringLiteral("report/bad"))));   // ".rmf" added
        QVERIFY(!e.loaded());
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY2(env.ui.lastText().contains(QStringLiteral("bad.rmf")), qPrintable(env.ui.lastText()));
        QVERIFY2(env.ui.lastText().contains(message), qPrintable(env.ui.lastText()));
        // nothing opens empty afterwards
        QVERIFY(!e.preview());
        QVERIFY(env.ui.dialogs.isEmpty() && env.ui.unexpected.isEmpty());
    }

    void unknownFieldIsReported()
    {
        TestEnv env;
        Template t;
        Band &b = t.ensureBand(BandType::Title);
        ReportObject o;
        // The template is built without complaint; the wrong column comes to light in prepare(),
        // which must return false and name it.
        o.text = QStringLiteral("[qkhdb_s.nosuch]");
        b.objects << o;
        ReportEngine e;
        e.setTemplate(t, env.path(QStringLiteral("report/x.rmf")));
        QVERIFY(!e.prepare());
        QVERIFY2(env.ui.lastText().contains(QStringLiteral("nosuch")), qPrintable(env.ui.lastText()));
    }

    void memorySourceSummaryAndSystemValues()
    {
        // a detail without master, summary sums and line numbers; no database needed
        MemorySource src;
        PipeData d;
        d.columns = {QStringLiteral("name"), QStringLiteral("amount")};
        for (int i = 1; i <= 120; ++i)
            d.rows << QVector<QVariant>{QStringLiteral("n%1").arg(i), double(i)};
        src.pipes.insert(QStringLiteral("lines"), d);
        Template t;
        t.page.height = 100;
        t.page.top = t.page.bottom = 10;
        Band &det = t.ensureBand(BandType::Detail);
        det.pipe = QStringLiteral("lines");
        det.height = 5;
        ReportObject o;
        o.text = QStringLiteral("[Line]:[lines.name]");
        det.objects << o;
        Band &sum = t.ensureBand(BandType::Summary);
        // o can be reused since the detail band's list holds a copy. [brackets] must print as it
        // stands, brackets included, while the SUM before it is evaluated.
        o.text = QStringLiteral("total [SUM(lines.amount):0.0] [brackets]");
        sum.objects << o;
        PreparedReport r;
        DbError error;
        QVERIFY2(prepare(t, QString(), src, QDate(2024, 1, 1), &r, &error), qPrintable(error.message()));
        // 120 lines fill seven pages with 16 lines and leave 8 for the last one.
        QCOMPARE(r.pageCount(), 8);   // 16 lines of 5 mm in 80 mm
        QCOMPARE(r.pageTexts(0).first(), QStringLiteral("1:n1"));
        QCOMPARE(r.pageTexts(1).first(), QStringLiteral("17:n17"));
        // The 8 remaining lines and the summary text.
        QCOMPARE(r.pageTexts(7).size(), 9);
        // 1 + 2 + ... + 120 = 120 × 121 / 2 = 7260.
        QCOMPARE(r.pageTexts(7).last(), QStringLiteral("total 7260.0 [brackets]"));
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
