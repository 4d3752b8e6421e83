/*
 * Prints one fixture quotation through the real report templates and checks what comes out: the
 * preview, the refusals, the text of an exported PDF, the cells of an exported sheet, and the
 * template designer. Each test builds its own PrintDesk, installs the templates it needs, queues
 * answers for the dialogs, and only then calls PartQuotePrintUi. The print stages its lines in
 * g_mxb of the local database, and the export checks rely on what it left there, so they have to
 * come after it.
 */
#include "core/quotation/partquoteprint.h"
#include "core/files/workbookreader.h"
#include "partprintfixture.h"
#include "platform/reportengine.h"
#include "platform/treportdesigner.h"
#include "platform/treportpreview.h"
#include "quotation/partquoteprintui.h"
#include "desk.h"
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace PartPrintFixture;

namespace {
struct PrintDesk : Desk {
    PrintDesk() : Desk(Now, [](QSqlDatabase db) { fixture(db); }) {}
    // Copies a template from the resources into the desk's report folder and returns its path
    // there, or an empty string when the copy fails. The remove has to come first because
    // QFile::copy does not overwrite an existing file.
    QString install(const QString &name)
    {
        const QString dst = env.path(QStringLiteral("report/") + name);
        QFile::remove(dst);
        if (!QFile::copy(QStringLiteral(QM_RESOURCES_DIR "/report/") + name, dst))
            return {};
        // QFile::copy carries the permissions of the source over, so a template from a read-only
        // tree would otherwise stay unwritable in the desk's folder.
        QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
        return dst;
    }
    // counts the previews the print opens, and answers them
    int previews = 0;
    void expectPreview()
    {
        env.ui.dialogs << [this](QDialog *dlg) {
            if (qobject_cast<TReportPreview *>(dlg))
                ++previews;
            return int(QDialog::Rejected);
        };
    }
    // Rows the print has put into g_mxb. A 0 after a refusal shows that the input was checked
    // before anything was staged.
    int staged() { return TestEnv::scalar(env.local(), "SELECT COUNT(*) FROM g_mxb").toInt(); }
};

// Has pdftotext write to standard output ("-") and keep the page's columns side by side (-layout).
// If the tool cannot be started the result is empty, and the caller's checks for present texts
// fail.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}

class TestPartQuotePrintUi : public QObject
{
    Q_OBJECT
private slots:
    void printsEachForm_data();
    void printsEachForm();
    void refusalsAndMissingTemplate();
    void designerOnMissingAndExistingTemplate();
};

// One row for each template. sdg.rmf carries both the weight and the hours column, sdg_2.rmf only
// the weight and sdg_3.rmf only the hours, so the last two each list the other's title as absent.
void TestPartQuotePrintUi::printsEachForm_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("brief");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Texts shared by the three detailed forms. They print the price as 13.500, while the brief
    // form has to show 13.5 and therefore lists "13.500" as absent.
    const QStringList detailed{"零件图号", "LJ-01", "含1种材料", "45#圆钢", "13.500", "1063.3"};
    QTest::newRow("weight and hours") << "sdg.rmf" << false
                                      << (QStringList(detailed) << "单重(Kg)"
                                                                << "工时(分钟)")
                                      << QStringList{"周建国"};
    QTest::newRow("weight") << "sdg_2.rmf" << false << (QStringList(detailed) << "单重(Kg)") << QStringList{"工时(分钟)"};
    QTest::newRow("hours") << "sdg_3.rmf" << false << (QStringList(detailed) << "工时(分钟)") << QStringList{"单重(Kg)"};
    // the brief form: the customer's contact, unit prices as numbers
    QTest::newRow("brief") << "sdg_4.rmf" << true
                           << QStringList{"联系人：周建国", "0510-82345678", "O型密封圈", "13.5", "0.918"}
                           << QStringList{"13.500", "单重(Kg)", "45#圆钢"};
}

void TestPartQuotePrintUi::printsEachForm()
{
    QM_REQUIRE_ENGINE();
    QFETCH(QString, file);
    QFETCH(bool, brief);
    PrintDesk d;
    const QString path = d.install(file);
    QVERIFY(!path.isEmpty());
    d.expectPreview();
    PartQuotePrintUi::print(nullptr, quotation(), QStringLiteral("report/") + file,
                            brief ? PartQuotePrint::Form::Brief : PartQuotePrint::Form::Detailed);
    QCOMPARE(d.previews, 1);
    QVERIFY2(d.env.ui.unexpected.isEmpty(), qPrintable(d.env.ui.unexpected.join('\n')));
    QVERIFY(d.env.ui.shown.isEmpty());

    // This engine gets the template but no quotation, so the exported page shows that the lines
    // staged by the print above are enough to fill the form.
    ReportEngine e;
    QVERIFY(e.load(path));
    const QString pdf = d.env.path(QStringLiteral("print.pdf"));
    QVERIFY(e.exportPdf(pdf));
    const QString text = pdfText(pdf);
    // every form: company, customer, product, the lines' totals, the note and the one total,
    // the window's 合计金额 (1645.78 + 68.688 + 50 + 30 + 0 + 20 = 1814.468), on the last line
    // and in the footer, and in the detailed forms' summary block as the unit price; no
    // second total, and a block only of figures that add up to it
    const QStringList common{"无锡精诚液压机械有限公司", "江南液压件厂", "GJ-2024-031",  "液压阀体",
                             "外购件费用合计",           "68.688",       "报价总计(元)", "报价合计：1814.468",
                             "交货期：合同签订后25天"};
    QFETCH(QStringList, present);
    for (const QString &s : common + present)
        QVERIFY2(text.contains(s), qPrintable(s));
    QCOMPARE(text.count(QStringLiteral("1814.468")), brief ? 2 : 3);
    if (!brief)
        for (const QString &s : QStringList{"单价：1814.468", "管理费：71.68", "外购件(含上浮)：68.688"})
            QVERIFY2(text.contains(s), qPrintable(s));
    QFETCH(QStringList, absent);
    for (const QString &s : absent + QStringList{"2150.08", "1814.47 "})
        QVERIFY2(!text.contains(s), qPrintable(s));
    if (brief)
        QVERIFY(!text.contains(QStringLiteral("管理费：")));
    // the lines print in ixh order: the total row before the purchased parts, the grand total last
    QVERIFY(text.indexOf(PartQuote::TotalRow) < text.indexOf(QStringLiteral("外购件明细")));
    QVERIFY(text.indexOf(QStringLiteral("工装费")) < text.indexOf(QStringLiteral("报价总计(元)")));

    // the same page as a workbook sheet: the grand total a number beside its caption
    const QString xlsx = d.env.path(QStringLiteral("print.xlsx"));
    QVERIFY(e.exportSpreadsheet(xlsx));
    QCOMPARE(d.env.ui.opened.size(), 1);
    WorkbookReader book;
    QVERIFY2(book.open(xlsx), qPrintable(book.errorString()));
    // The caption is searched for in the whole sheet, so the test does not depend on its row or
    // column. The checks below compare whole cells: a cell reading 报价合计：1814.468 would not pass
    // for the bare number.
    int grandRow = -1;
    QStringList grandCells;
    for (int r = 0; r < book.rowCount(); ++r)
        for (int c = 0; c < book.columnCount(); ++c)
            if (book.cellText(r, c) == QStringLiteral("报价总计(元)"))
                grandRow = r;
    QVERIFY(grandRow >= 0);
    for (int c = 0; c < book.columnCount(); ++c)
        grandCells << book.cellText(grandRow, c);
    QVERIFY2(grandCells.contains(QStringLiteral("1814.468")), qPrintable(grandCells.join('|')));
    QVERIFY(grandCells.contains(QStringLiteral("26")));
}

// The order of the three calls matters: both refusals expect an empty staging table, and the last
// call leaves 14 rows in it.
void TestPartQuotePrintUi::refusalsAndMissingTemplate()
{
    QM_REQUIRE_ENGINE();
    PrintDesk d;
    d.install(QStringLiteral("sdg.rmf"));
    auto f = quotation();
    f.productCode = QString();
    PartQuotePrintUi::print(nullptr, f, QStringLiteral("report/sdg.rmf"), PartQuotePrint::Form::Detailed);
    QCOMPARE(d.env.ui.lastText(), QString("产品编号不能为空！"));
    QCOMPARE(d.staged(), 0);

    f = quotation();
    // Not readable as a number. The message has to give both the field's caption and the typed
    // text, so that the user can find the entry.
    f.design = QStringLiteral("1.2.3");
    PartQuotePrintUi::print(nullptr, f, QStringLiteral("report/sdg.rmf"), PartQuotePrint::Form::Detailed);
    QVERIFY(d.env.ui.lastText().contains(QStringLiteral("设计费")));
    QVERIFY(d.env.ui.lastText().contains(QStringLiteral("1.2.3")));
    QCOMPARE(d.staged(), 0);

    // a missing template is named; the staging is done by then
    d.env.ui.clear();
    PartQuotePrintUi::print(nullptr, quotation(), QStringLiteral("report\\sdg_3.rmf"), PartQuotePrint::Form::Detailed);
    QCOMPARE(d.env.ui.shown.size(), 1);
    QVERIFY(d.env.ui.lastText().contains(QStringLiteral("sdg_3.rmf")));
    QCOMPARE(d.staged(), 14);
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

void TestPartQuotePrintUi::designerOnMissingAndExistingTemplate()
{
    QM_REQUIRE_ENGINE();
    PrintDesk d;
    const QString missing = d.env.path(QStringLiteral("report/sdg_2.rmf"));
    QFile::remove(missing);
    QString opened;
    // -1 cannot be a band count, so a designer that never opened is told apart from a template
    // without bands.
    int bands = -1;
    const auto designer = [&](QDialog *dlg) {
        auto *des = qobject_cast<TReportDesigner *>(dlg);
        if (!des)
            return -1;
        // Path and band count are taken while the designer is open and compared after the call has
        // returned.
        opened = des->path();
        bands = des->reportTemplate().bands.size();
        return int(QDialog::Rejected);
    };
    d.env.ui.dialogs << designer;
    PartQuotePrintUi::DesignQuotationTemplate(nullptr, QStringLiteral("report/sdg_2.rmf"));
    QCOMPARE(d.env.ui.shown.size(), 1);   // said first, then a blank template under that name
    QVERIFY(d.env.ui.lastText().contains(QStringLiteral("sdg_2.rmf")));
    QVERIFY(d.env.ui.lastText().contains(QStringLiteral("不存在")));
    QCOMPARE(opened, missing);
    QCOMPARE(bands, 1);
    QVERIFY(!QFile::exists(missing));   // nothing written until the designer saves

    d.env.ui.clear();
    const QString path = d.install(QStringLiteral("sdg_4.rmf"));
    d.env.ui.dialogs << designer;
    // The name comes without its extension and still has to lead to sdg_4.rmf. Its 5 bands,
    // against 1 in the blank template above, show that the file itself was loaded.
    PartQuotePrintUi::DesignQuotationTemplate(nullptr, QStringLiteral("report/sdg_4"));
    QVERIFY(d.env.ui.shown.isEmpty());
    QCOMPARE(opened, path);
    QCOMPARE(bands, 5);
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

QTEST_MAIN(TestPartQuotePrintUi)
#include "test_db_partquoteprintui.moc"
