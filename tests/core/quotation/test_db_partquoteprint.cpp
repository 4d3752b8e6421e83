/*
 * Tests that a quotation, handed over as typed texts, is staged on the local database as print
 * lines in g_mxb and one header in g_khb, with figures that add up. Each test builds a PrintDesk,
 * whose fixture fills the server database, may change the input, a server row or a global setting,
 * then calls stage() and reads the staged rows back. A successful stage() replaces the previous
 * print, while a refused one leaves it alone, so reads always show the last good print. The same
 * amounts recur throughout: parts 1645.78, purchased parts 63.6 before mark-up, fees 50, 30, 0 and
 * 20.
 */
#include "core/quotation/partquoteprint.h"
#include "core/data/tdbhouse.h"
#include "tests/quotation/partprintfixture.h"
#include "desk.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace PartPrintFixture;

namespace {
// Joins the two databases a print needs: db is the server side it reads from, env.local() receives
// the staged rows. It also keeps the error text of the latest stage() call.
struct PrintDesk : Desk {
    // With false the fixture leaves out the purchased parts. The flag is captured by value, so the
    // callable stays valid however long Desk keeps it.
    explicit PrintDesk(bool withPurchased = true)
        : Desk(Now, [withPurchased](QSqlDatabase db) { fixture(db, withPurchased); })
    {
    }
    // rb1 overwrites f.softwareCounted, so a value set in the input is lost; pass it as the third
    // argument. Each call uses a new PartQuotePrint, so a second print finds the first one only
    // through the database.
    PartQuotePrint::Result stage(PartQuotePrint::Input f = quotation(), bool brief = false, bool rb1 = true)
    {
        PartQuotePrint p(db, env.local());
        f.softwareCounted = rb1;
        const auto r = p.stage(f, brief ? PartQuotePrint::Form::Brief : PartQuotePrint::Form::Detailed);
        // The text must be copied out here, because p is gone once the call returns.
        message = p.lastError();
        return r;
    }
    // the staged lines in print order: ljbh, ljmc, clmc and the numbers asked for
    QList<QSqlRecord> lines()
    {
        QList<QSqlRecord> out;
        QSqlQuery q(env.local());
        // Tests compare lines by position, and SQL promises no order without the ORDER BY.
        q.exec(QStringLiteral("SELECT * FROM g_mxb ORDER BY ixh"));
        while (q.next())
            out << q.record();
        return out;
    }
    QStringList ljbh()
    {
        QStringList l;
        for (const QSqlRecord &r : lines())
            l << r.value("ljbh").toString();
        return l;
    }
    // Returns the first match. In the detailed form LJ-01 occurs twice, the part row before its
    // material row, so the material row can be reached only by its index in lines().
    QSqlRecord line(const QString &ljbh)
    {
        for (const QSqlRecord &r : lines())
            if (r.value("ljbh").toString() == ljbh)
                return r;
        // Values read from this empty record come out as 0 or an empty text. To prove a line
        // absent use isEmpty(), and to prove it present compare ljbh().
        return {};
    }
    // There is no WHERE clause, so this relies on g_khb holding a single row; two of the tests
    // check that with COUNT(*).
    QSqlRecord header() { return TestEnv::record(env.local(), QStringLiteral("SELECT * FROM g_khb")); }
    QString message;
};
const QString Heading = PartQuotePrint::PurchasedHeading;
const QString PTotal = PartQuotePrint::PurchasedTotal;
const QString Grand = PartQuotePrint::GrandTotal;
using Input = PartQuotePrint::Input;
}
// one of the quotation's texts, for the table of bad numbers
using InputField = QString PartQuotePrint::Input::*;
// Qt Test keeps data columns by meta type, so addColumn and QFETCH need this pointer to member
// declared. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(InputField)

class TestPartQuotePrint : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per data row.
    // Rename both together, or the test loses its rows.
    void stagesLinesInOrder_data();
    void stagesLinesInOrder();
    void headerFollowsTotalRow_data();
    void headerFollowsTotalRow();
    void withoutPurchasedParts();
    void unitPriceText_data();
    void unitPriceText();
    void invoiceKindFromTaxSetting_data();
    void invoiceKindFromTaxSetting();
    void briefContact_data();
    void briefContact();
    void secondPrintReplacesFirst();
    void badFieldStagesNothing_data();
    void badFieldStagesNothing();
};

void TestPartQuotePrint::stagesLinesInOrder_data()
{
    QTest::addColumn<bool>("brief");
    QTest::newRow("detailed") << false;
    QTest::newRow("brief") << true;
}

void TestPartQuotePrint::stagesLinesInOrder()
{
    QM_REQUIRE_ENGINE();
    QFETCH(bool, brief);
    PrintDesk d;
    QCOMPARE(d.stage(quotation(), brief), PartQuotePrint::Result::Staged);
    // the brief form leaves the material row out
    QStringList expected{
        "LJ-01",  "LJ-01",  "LJ-02", PartQuote::TotalRow, Heading, "名称", "W001", "W002", PTotal, "包装费", "运输费",
        "设计费", "工装费", Grand};
    // Index 1 is the second LJ-01, so 14 lines become 13.
    if (brief)
        expected.removeAt(1);
    QCOMPARE(d.ljbh(), expected);
    // These leading lines come from the server's g_cpbjmxb: LJ-01, its material, LJ-02 and the
    // total row. The lines after them are made by the print itself.
    const int copied = brief ? 3 : 4;
    const QList<QSqlRecord> rows = d.lines();
    // The server's iids in order, against which jiid is checked. The material row is second here
    // too, so the brief form drops the same index.
    QVariantList serverIids = [&] {
        QVariantList l;
        QSqlQuery q(d.db);
        q.exec(QStringLiteral("SELECT iid FROM g_cpbjmxb WHERE cpbh = 'GJ-2024-031' ORDER BY iid"));
        while (q.next())
            l << q.value(0).toInt();
        return l;
    }();
    if (brief)
        serverIids.removeAt(1);
    // ixh counts from 1 without gaps, even in the brief form where a server row was skipped. Lines
    // made by the print have no server row behind them, so their jiid is null rather than 0.
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].value("ixh").toInt(), i + 1);
        QCOMPARE(rows[i].value("cpbh").toString(), Code);
        if (i < copied)
            QCOMPARE(rows[i].value("jiid").toInt(), serverIids[i].toInt());
        else
            QVERIFY(rows[i].value("jiid").isNull());
    }
    // copied as they stand: the part row, the material row's missing amounts stay empty
    QCOMPARE(rows[0].value("hjje").toDouble(), 1063.3);
    QCOMPARE(rows[0].value("dygje").toDouble(), 12.75);
    QCOMPARE(rows[0].value("ljbh_djh").toString(), QString("20240310000001"));
    if (!brief) {
        QCOMPARE(rows[1].value("clmc").toString(), QString("45#圆钢 Φ80"));
        QVERIFY(rows[1].value("jgje").isNull());
    }
    // The line after the heading holds column titles: its ljbh is 名称, and ljmc and clmc carry
    // titles too instead of data.
    QCOMPARE(rows[copied + 1].value("ljmc").toString(), QString("规格"));
    QCOMPARE(rows[copied + 1].value("clmc").toString(), QString("单价"));
    QVERIFY(rows[copied].value("hjje").isNull());
    // purchased parts marked up 8 %: 12.5 → 13.5, 0.85 → 0.918; 50 → 54, 13.6 → 14.688, at
    // the window's three decimals so they add up to the purchased total
    const QSqlRecord seal = d.line("W001"), screw = d.line("W002");
    QCOMPARE(seal.value("ljmc").toString(), QString("O型密封圈 Φ80×3.1"));
    QCOMPARE(seal.value("sl").toDouble(), 4.0);
    QCOMPARE(seal.value("hjje").toDouble(), 54.0);
    QCOMPARE(screw.value("hjje").toDouble(), 14.688);
    // The unit price moves with the form. Brief stores a number in hjdj and leaves clmc empty;
    // detailed stores a text with three decimals in clmc and leaves hjdj null.
    if (brief) {
        QCOMPARE(seal.value("clmc").toString(), QString());
        QCOMPARE(screw.value("hjdj").toDouble(), 0.918);
    } else {
        QCOMPARE(seal.value("clmc").toString(), QString("13.500"));
        QCOMPARE(screw.value("clmc").toString(), QString("0.918"));
        QVERIFY(screw.value("hjdj").isNull());
    }
    // the window's ewgz: 63.6 × 1.08 = 68.688; fees 50, 30, 0, 20
    QCOMPARE(d.line(PTotal).value("hjje").toDouble(), 68.688);
    QCOMPARE(d.line("包装费").value("hjje").toDouble(), 50.0);
    QCOMPARE(d.line("设计费").value("hjje").toDouble(), 0.0);
    // the window's 合计金额: 1645.78 + 50 + 30 + 0 + 20 + 68.688 = 1814.468; sl 6 + 4 + 16 = 26
    const QSqlRecord g = d.line(Grand);
    QCOMPARE(g.value("hjje").toDouble(), 1814.468);
    QCOMPARE(g.value("sl").toDouble(), 26.0);
    // These three repeat the total row's figures. Purchased parts and fees add to hjje, and
    // purchased pieces to sl, but not to these.
    QCOMPARE(g.value("zs").toDouble(), 140.0);
    QCOMPARE(g.value("clje").toDouble(), 381.8);
    QCOMPARE(g.value("tlje").toDouble(), 12.8);
    QVERIFY(g.value("gljez").isNull());
    QVERIFY(g.value("hjdj").isNull());
    // the header's texts
    const QSqlRecord h = d.header();
    QCOMPARE(h.value("djh").toString(), QString("20240310000009"));
    QCOMPARE(h.value("khmc").toString(), Customer);
    QCOMPARE(h.value("bjdh").toString(), QString("BJ-2024-0057"));
    // Only the ten characters of the date are compared, so a time part after it does not matter.
    QCOMPARE(h.value("bjrq").toString().left(10), QString("2024-06-12"));
    QCOMPARE(h.value("tjbz").toString(), QString("软件统计"));
    QCOMPARE(h.value("gsmc_z").toString(), QString("无锡精诚液压机械有限公司"));
    QCOMPARE(h.value("gsczhm_z").toString(), QString("0510-83591167"));
    QCOMPARE(h.value("bzsm").toString(), quotation().remarks);
    // The contact is filled in for the brief form only.
    QCOMPARE(h.value("khlxr").toString(), brief ? QString("周建国") : QString());
    QCOMPARE(TestEnv::scalar(d.env.local(), "SELECT COUNT(*) FROM g_khb").toInt(), 1);
}

void TestPartQuotePrint::headerFollowsTotalRow_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<double>("glbl");
    QTest::addColumn<double>("glje");
    QTest::addColumn<double>("llbl");
    QTest::addColumn<double>("llje");
    QTest::addColumn<double>("sqje");
    QTest::addColumn<double>("swje");
    QTest::addColumn<double>("hjje");
    // The visible rates 6 / 12 / 13 and fees 50 / 30, not the load's copies (5 / 10 / 17, 40 / 20).
    // The summary block, from the rows as computed (the basis is in them already): direct
    // costs of the total row 381.8 + 967.8 + 40 + 56.8 − 12.8 = 1433.6; fee over the parts
    // 2 × 23.12 + 4 × 6.36 = 71.68; profit 2 × 46.23 + 4 × 12.71 = 143.3; before tax 1648.58;
    // the parts' price 1645.78 leaves −2.8 as their tax (the fixture's rows are not one
    // computation). The total is the quotation's one total, the window's 合计金额 1814.468.
    QTest::newRow("all costs") << PartQuote::ProfitOnAll << 6.0 << 71.68 << 12.0 << 143.3 << 1648.58 << -2.8 << 1814.468;
    QTest::newRow("processing") << PartQuote::ProfitOnProcessing << 6.0 << 71.68 << 12.0 << 143.3 << 1648.58 << -2.8
                                << 1814.468;
}

void TestPartQuotePrint::headerFollowsTotalRow()
{
    QM_REQUIRE_ENGINE();
    QFETCH(QString, basis);
    PrintDesk d;
    // Both data rows expect the same figures, so a header that applied this setting to the stored
    // rows a second time would fail one of them.
    Global->strllbz = basis;
    QCOMPARE(d.stage(), PartQuotePrint::Result::Staged);
    const QSqlRecord h = d.header();
    // from the total row, whatever the window's stale Edit8/Edit9/Edit28 say
    QCOMPARE(h.value("clje").toDouble(), 381.8);
    QCOMPARE(h.value("jgje").toDouble(), 967.8);
    QCOMPARE(h.value("tflje").toDouble(), 12.8);
    QCOMPARE(h.value("zsl").toDouble(), 6.0);
    QCOMPARE(h.value("zzl").toDouble(), 9.9);
    QCOMPARE(h.value("zgs").toDouble(), 140.0);
    // This is the purchased total before the mark-up, 50 + 13.6 = 63.6; wgjhje further down is the
    // same total after 8 %, 68.688.
    QCOMPARE(h.value("wgjje").toDouble(), 63.6);
    QCOMPARE(h.value("plje").toDouble(), 25.5);
    QCOMPARE(h.value("dygje").toDouble(), 12.75);
    QCOMPARE(h.value("zjje").toDouble(), 1433.6);
    QCOMPARE(h.value("xjje").toDouble(), 1645.78);   // the parts' price
    QCOMPARE(h.value("wgjhje").toDouble(), 68.688);
    QCOMPARE(h.value("sjje").toDouble(), 0.0);
    QCOMPARE(h.value("gzje").toDouble(), 20.0);
    // QTEST compares with the data column named in quotes, which is why these columns need no
    // QFETCH.
    QTEST(h.value("glbl").toDouble(), "glbl");
    QTEST(h.value("glje").toDouble(), "glje");
    QTEST(h.value("llbl").toDouble(), "llbl");
    QTEST(h.value("llje").toDouble(), "llje");
    QTEST(h.value("sqje").toDouble(), "sqje");
    QTEST(h.value("swje").toDouble(), "swje");
    QTEST(h.value("hjje").toDouble(), "hjje");
    // Checked against the hjje column on purpose of the rule that dwje and hjje carry the same
    // total.
    QTEST(h.value("dwje").toDouble(), "hjje");
    QCOMPARE(h.value("swll").toDouble(), 13.0);
}

void TestPartQuotePrint::withoutPurchasedParts()
{
    QM_REQUIRE_ENGINE();
    PrintDesk d(false);
    QCOMPARE(d.stage(), PartQuotePrint::Result::Staged);
    // Skips the four copied lines of the detailed form. Heading, column titles and purchased total
    // are printed even with no parts between them, and the total is then 0.
    const QStringList tail = d.ljbh().mid(4);
    QCOMPARE(tail, (QStringList{Heading, "名称", PTotal, "包装费", "运输费", "设计费", "工装费", Grand}));
    QCOMPARE(d.line(PTotal).value("hjje").toDouble(), 0.0);
    // 1645.78 + 0 + 50 + 30 + 0 + 20
    QCOMPARE(d.line(Grand).value("hjje").toDouble(), 1745.78);
    QCOMPARE(d.line(Grand).value("sl").toDouble(), 6.0);
    QCOMPARE(d.header().value("wgjje").toDouble(), 0.0);
}

void TestPartQuotePrint::unitPriceText_data()
{
    QTest::addColumn<QString>("markUp");
    QTest::addColumn<bool>("brief");
    // An empty mark-up is accepted and prices as 0 %, unlike an empty tax rate or packaging fee,
    // which badFieldStagesNothing expects to be refused.
    QTest::newRow("empty mark-up, detailed") << QString() << false;
    QTest::newRow("empty mark-up, brief") << QString() << true;
    QTest::newRow("zero mark-up, detailed") << QString("0") << false;
}

void TestPartQuotePrint::unitPriceText()
{
    QM_REQUIRE_ENGINE();
    QFETCH(QString, markUp);
    QFETCH(bool, brief);
    PrintDesk d;
    auto f = quotation();
    f.purchasedMarkUp = markUp;
    QCOMPARE(d.stage(f, brief), PartQuotePrint::Result::Staged);
    const QSqlRecord seal = d.line("W001");
    if (brief) {
        QCOMPARE(seal.value("hjdj").toDouble(), 12.5);
        QCOMPARE(seal.value("clmc").toString(), QString());
    } else {
        QCOMPARE(seal.value("clmc").toString(), QString("12.500"));
    }
    // Without mark-up 4 × 12.5 = 50 and 16 × 0.85 = 13.6, which gives the 63.6 of the next check.
    QCOMPARE(seal.value("hjje").toDouble(), 50.0);
    QCOMPARE(d.line(PTotal).value("hjje").toDouble(), 63.6);
    // 1645.78 + 63.6 + 100
    QCOMPARE(d.line(Grand).value("hjje").toDouble(), 1809.38);
}

void TestPartQuotePrint::invoiceKindFromTaxSetting_data()
{
    QTest::addColumn<QString>("setting");   // what the last computation anywhere left
    QTest::addColumn<QString>("rate");      // the quotation's own
    QTest::addColumn<QString>("kind");
    // Setting and rate contradict each other in both rows, so a kind taken from Global->s_sl would
    // come out wrong.
    QTest::newRow("13 % after a 0 % computation") << "0"
                                                  << "13"
                                                  << "含税";
    QTest::newRow("0 % after a 13 % computation") << "13"
                                                  << "0"
                                                  << "不含税";
}

// The invoice kind is the quotation's own tax status, whatever the setting says.
void TestPartQuotePrint::invoiceKindFromTaxSetting()
{
    QM_REQUIRE_ENGINE();
    QFETCH(QString, setting);
    QFETCH(QString, rate);
    PrintDesk d;
    Global->s_sl = setting;
    Input f = quotation();
    f.taxRate = rate;
    QCOMPARE(d.stage(f), PartQuotePrint::Result::Staged);
    QTEST(d.header().value("fplx").toString(), "kind");
    QCOMPARE(d.header().value("swll").toDouble(), rate.toDouble());
}

void TestPartQuotePrint::briefContact_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("phone");
    QTest::newRow("known") << Customer << "周建国"
                           << "0510-82345678";
    // A customer that is not on record is no error: the print is staged under the typed name, with
    // contact and phone left empty.
    QTest::newRow("unknown") << "常州恒力机械厂"
                             << ""
                             << "";
}

void TestPartQuotePrint::briefContact()
{
    QM_REQUIRE_ENGINE();
    QFETCH(QString, customer);
    PrintDesk d;
    auto f = quotation();
    f.customer = customer;
    // The last argument, false, is what turns tjbz from 软件统计 into 手工估价.
    QCOMPARE(d.stage(f, true, false), PartQuotePrint::Result::Staged);
    const QSqlRecord h = d.header();
    QTEST(h.value("khlxr").toString(), "contact");
    QTEST(h.value("khlxdh").toString(), "phone");
    QCOMPARE(h.value("khmc").toString(), customer);
    QCOMPARE(h.value("tjbz").toString(), QString("手工估价"));
}

void TestPartQuotePrint::secondPrintReplacesFirst()
{
    QM_REQUIRE_ENGINE();
    PrintDesk d;
    QCOMPARE(d.stage(quotation(), true), PartQuotePrint::Result::Staged);
    // Removing a part on the server between the prints shows that the second one reads its data
    // anew.
    QVERIFY(TestEnv::exec(d.db, "DELETE FROM g_wgjmxb WHERE wlbh = 'W002'"));
    QCOMPARE(d.stage(), PartQuotePrint::Result::Staged);
    const QList<QSqlRecord> rows = d.lines();
    // The detailed form's 14 lines less W002 make 13, the same number as the brief print before
    // it. Appending would give 26, and the empty khlxr and the missing W002 show which print is
    // there.
    QCOMPARE(rows.size(), 13);
    QCOMPARE(rows.first().value("ixh").toInt(), 1);
    QCOMPARE(rows.last().value("ixh").toInt(), 13);
    QCOMPARE(TestEnv::scalar(d.env.local(), "SELECT COUNT(*) FROM g_khb").toInt(), 1);
    QCOMPARE(d.header().value("khlxr").toString(), QString());   // the detailed form's header
    QVERIFY(d.line("W002").isEmpty());
}

void TestPartQuotePrint::badFieldStagesNothing_data()
{
    // A pointer to member lets one test body spoil whichever text the row names; caption is the
    // label the error message must contain.
    QTest::addColumn<InputField>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("packaging emptied") << &Input::packaging << ""
                                       << "包装费";
    // A comma is neither read as a decimal point nor skipped as a separator.
    QTest::newRow("comma") << &Input::tooling << "12,5"
                           << "工装费";
    QTest::newRow("mark-up") << &Input::purchasedMarkUp << "8%"
                             << "+外购件费上浮";
    QTest::newRow("tax rate") << &Input::taxRate << "十三"
                              << "税率";
    QTest::newRow("tax rate emptied") << &Input::taxRate << ""
                                      << "税率";
}

void TestPartQuotePrint::badFieldStagesNothing()
{
    QM_REQUIRE_ENGINE();
    QFETCH(InputField, field);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    PrintDesk d;
    QCOMPARE(d.stage(quotation(), true), PartQuotePrint::Result::Staged);
    auto f = quotation();
    f.*field = text;
    // The customer changes too, so a header rewritten despite the refusal would show up in khmc.
    f.customer = QStringLiteral("常州恒力机械厂");
    QCOMPARE(d.stage(f), PartQuotePrint::Result::BadNumber);
    QVERIFY2(d.message.contains(caption), qPrintable(d.message));
    // the previous print (the brief form, without the material row) is left whole
    QCOMPARE(d.lines().size(), 13);
    QCOMPARE(d.header().value("khmc").toString(), Customer);
    QCOMPARE(d.header().value("khlxr").toString(), QString("周建国"));
    // an empty product code is refused before anything else
    f = quotation();
    // Blanks count as empty. The input is rebuilt first, so the bad number from above cannot be
    // the cause of this refusal.
    f.productCode = QStringLiteral("  ");
    QCOMPARE(d.stage(f), PartQuotePrint::Result::NoProductCode);
    QCOMPARE(d.message, QString("产品编号不能为空！"));
    QCOMPARE(d.lines().size(), 13);
}

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included after it;
// otherwise the meta-object code is missing at link time.
QTEST_MAIN(TestPartQuotePrint)
#include "test_db_partquoteprint.moc"
