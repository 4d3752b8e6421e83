/*
 * Drives the quotation windows through their named widgets: generating a sheet from a product's
 * costs, saving it, viewing it, searching and printing stored ones, and copying one product's
 * costs to another. A sheet is first built in the local database as a working copy and saving
 * carries it to the server tables, so the checks look at d.env.local() for the first and d.db for
 * the second. Modal dialogs, questions and file names are answered from queues in d.env.ui, which
 * have to be filled before the click or call that opens them.
 */
#include "app/helpers/tlistgrid.h"
#include "core/data/numbertext.h"
#include "core/quotation/quotationstore.h"
#include "core/data/tglobal.h"
#include "core/files/xlsreader.h"
#include "costing/tformkbts.h"
#include "platform/reportengine.h"
#include "quotation/tformbjdsc.h"
#include "quotation/tformlsbjgl.h"
#include "sheetfixture.h"
#include "desk.h"
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace SheetFixture;

namespace {
void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
void type(QWidget *w, const char *name, const QString &text) { child<QLineEdit>(w, name)->setText(text); }
// Panel i is the label named sb1Panel plus the number, so i = 4 reads sb1Panel4.
QString panel(QWidget *w, int i) { return child<QLabel>(w, QByteArray("sb1Panel") + QByteArray::number(i))->text(); }
TListGrid *grid(QWidget *w, const char *name) { return child<TListGrid>(w, name); }

// The second database is a default, unconnected one: the product is looked up with the server
// database alone.
QVariantMap productRow(QSqlDatabase db, const QString &djh) { return QuotationStore(db, QSqlDatabase()).product(djh); }

// the sheet's rows and the company its printouts name
void sheetAndCompany(QSqlDatabase db)
{
    fixture(db);
    // These fields are process-wide, so they are set again for each desk;
    // historySearchPrintAndDelete expects this name in the staged print header.
    Global->s_gsmc = QStringLiteral("华东精工机械有限公司");
    Global->s_gsdz = QStringLiteral("上海市松江区九亭镇");
    Global->s_lxdh = QStringLiteral("021-57681234");
}
}

// Qt Test runs the private slots in the order they are declared, and numbersInGeneralForm once for
// each row its _data slot adds. Each test makes its own Desk and generates the sheets it needs.
class TestQuotationWindows : public QObject
{
    Q_OBJECT
private slots:
    void generateSaveAndView();
    void viewWithoutStoredSheet();
    void numbersInGeneralForm_data();
    void numbersInGeneralForm();
    void historySearchPrintAndDelete();
    void copyToSecondProduct();
};

// Generates a sheet, regenerates it with other rates, saves it and then looks at it through two
// further windows. The amounts follow from the cost 232.3: 20 percent on top gives 278.76, and
// that divided by the rate 6.5 is 42.89 after rounding to two places.
void TestQuotationWindows::generateSaveAndView()
{
    QM_REQUIRE_ENGINE();
    Desk d(Now, sheetAndCompany);
    {
        TFormbjdsc w;
        w.prepareGenerate(productRow(d.db, Bracket));
        w.show();
        QCOMPARE(child<QLineEdit>(&w, "Edit1")->text(), QString("华东机械厂"));
        QCOMPARE(child<QLineEdit>(&w, "Edit6")->text(), QString("2024-05-06"));
        type(&w, "Edit4", "20");
        type(&w, "Edit5", "6.5");
        click(&w, "BitBtn1");
        QCOMPARE(d.env.ui.lastText(), SheetText::Generated);
        TListGrid *head = grid(&w, "dbgrid1");
        QCOMPARE(head->rowCount(), 1);
        QCOMPARE(head->value(0, "cbje").toDouble(), 232.3);
        QCOMPARE(head->value(0, "ccje").toDouble(), 278.76);
        QCOMPARE(head->value(0, "hlhje").toDouble(), 42.89);
        QCOMPARE(grid(&w, "dbgrid2")->rowCount(), 5);
        // The four totals by kind of cost add up to the header's cost: 19.8 + 112.5 + 30 + 70 =
        // 232.3.
        QCOMPARE((QStringList{panel(&w, 2), panel(&w, 4), panel(&w, 6), panel(&w, 8)}),
                 (QStringList{"19.8", "112.5", "30", "70"}));

        // Generating again replaces the sheet: 232.3 * 1.25 = 290.375, rounded to 290.38, and
        // 290.38 / 6.5 gives 44.67.
        type(&w, "Edit4", "25");
        click(&w, "BitBtn1");
        QCOMPARE(head->value(0, "ccje").toDouble(), 290.38);
        QCOMPARE(head->value(0, "hlhje").toDouble(), 44.67);
        // A rate of 0 cannot be divided by, so the window puts 1 in the field and the converted
        // amount equals the 290.38 before conversion.
        type(&w, "Edit5", "0");
        click(&w, "BitBtn1");
        QCOMPARE(child<QLineEdit>(&w, "Edit5")->text(), QString("1"));
        QCOMPARE(head->value(0, "hlhje").toDouble(), 290.38);

        // a bad date leaves the working copy as it was
        type(&w, "Edit6", "2024-02-30");
        click(&w, "BitBtn1");
        QVERIFY(d.env.ui.lastText().contains("2024-02-30"));
        QCOMPARE(grid(&w, "dbgrid2")->rowCount(), 5);
        // Puts back the valid date and the first rates and generates once more, so that the sheet
        // saved below is the 278.76 one.
        type(&w, "Edit6", "2024-05-06");
        type(&w, "Edit5", "6.5");
        type(&w, "Edit4", "20");
        click(&w, "BitBtn1");
        click(&w, "BitBtn6");
        // The second click shows that saving again adds no second copy: one header and five lines
        // remain for the product.
        click(&w, "BitBtn6");
        QCOMPARE(d.env.ui.lastText(), SheetText::Saved);
        QCOMPARE(d.count("SELECT COUNT(*) FROM g_clbjhzb WHERE djh = ?", {Bracket}), 1);
        QCOMPARE(d.count("SELECT COUNT(*) FROM g_clbjmxb WHERE djh = ?", {Bracket}), 5);
    }
    {
        // another product's window shows the earlier sheet, and will not store it as its own
        TFormbjdsc w;
        // Nothing is generated here: the grid fills from the working copy the first window left in
        // the local database. That sheet is the bracket's, so the housing's window has to refuse
        // the save.
        w.prepareGenerate(productRow(d.db, Housing));
        w.show();
        QCOMPARE(grid(&w, "dbgrid1")->value(0, "cpmc").toString(), QString("安装支架"));
        click(&w, "BitBtn6");
        QCOMPARE(d.env.ui.lastText(), SheetText::GenerateFirst);
        QCOMPARE(d.count("SELECT COUNT(*) FROM g_clbjhzb"), 1);
    }
    // view mode: the stored sheet, no generating or saving
    QVERIFY(TestEnv::exec(d.env.local(), "DELETE FROM g_clbjmxb"));
    // The local lines were just emptied, so the five lines and the 112.5 seen in the dialog have
    // to come from the stored sheet. The result is kept in a flag and verified after the dialog,
    // because QVERIFY cannot return from a handler that yields int.
    bool viewed = false;
    d.env.ui.dialogs << [&](QDialog *dlg) {
        viewed = !child<QPushButton>(dlg, "BitBtn1")->isVisible() && !child<QPushButton>(dlg, "BitBtn6")->isVisible()
                 && grid(dlg, "dbgrid2")->rowCount() == 5 && panel(dlg, 4) == "112.5";
        return int(QDialog::Rejected);
    };
    TFormbjdsc::showSaved(nullptr, productRow(d.db, Bracket));
    QVERIFY(viewed);
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

// "显示生成的报价单" without a stored sheet says so and opens nothing; with two stored
// headers for one product only the first is copied.
void TestQuotationWindows::viewWithoutStoredSheet()
{
    QM_REQUIRE_ENGINE();
    Desk d(Now, sheetAndCompany);
    QuotationStore store(d.db, d.env.local());
    // Only the bracket gets a sheet, so the housing has none to show, and the working copy starts
    // with rows in it.
    QVERIFY(store.generate(bracket(), 20, 6.5, Day));
    QCOMPARE(store.save(Day), QuotationStore::SaveResult::Saved);
    int opened = 0;
    d.env.ui.dialogs << [&opened](QDialog *) {
        ++opened;
        return int(QDialog::Rejected);
    };
    TFormbjdsc::showSaved(nullptr, productRow(d.db, Housing));
    QCOMPARE(d.env.ui.texts(), QStringList{QStringLiteral("没有查询到这个产吕的报价单！")});
    QCOMPARE(opened, 0);
    QCOMPARE(d.env.ui.dialogs.size(), 1);   // nothing asked for a window
    d.env.ui.dialogs.clear();
    // The failed lookup leaves the working copy empty, so the bracket's lines generated above
    // cannot be taken for the housing's sheet.
    QCOMPARE(TestEnv::scalar(d.env.local(), "SELECT COUNT(*) FROM g_clbjhzb").toInt(), 0);
    QCOMPARE(TestEnv::scalar(d.env.local(), "SELECT COUNT(*) FROM g_clbjmxb").toInt(), 0);

    // a second stored header for the same product (an older program's double save)
    QVERIFY(TestEnv::exec(d.db,
                          "INSERT INTO g_clbjhzb (djh, cpbh, cpmc, khmc, cbje, llbl, ccje, hlbl, hlhje) "
                          "VALUES (?, '00730001', '安装支架(旧)', '华东机械厂', 1, 20, 1.2, 6.5, 0.18)",
                          {Bracket}));
    QStringList names;
    int rows = -1;
    d.env.ui.dialogs << [&](QDialog *dlg) {
        ++opened;
        TListGrid *g = grid(dlg, "dbgrid1");
        rows = g->rowCount();
        for (int r = 0; r < g->rowCount(); ++r)
            names << g->value(r, "cpmc").toString();
        return int(QDialog::Rejected);
    };
    TFormbjdsc::showSaved(nullptr, productRow(d.db, Bracket));
    QCOMPARE(opened, 1);
    // The header copied is the one saved first, 安装支架; the inserted 安装支架(旧) stays out, and the
    // product's five lines come along once.
    QCOMPARE(rows, 1);
    QCOMPARE(names, QStringList{"安装支架"});
    QCOMPARE(TestEnv::scalar(d.env.local(), "SELECT COUNT(*) FROM g_clbjmxb").toInt(), 5);
    QVERIFY2(d.env.ui.unexpected.isEmpty(), qPrintable(d.env.ui.unexpected.join('\n')));
}

// A number the generator writes, in its line grid, its header grid, its status panel and
// its export, is in the general form: 15 significant digits, no trailing zeros, no exponent.
void TestQuotationWindows::numbersInGeneralForm_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("sum of two amounts") << 82.8 + 41.4 << "124.2";
    // In binary floating point this sum is 0.30000000000000004; rounded to 15 significant digits
    // it is 0.3.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("price") << 15800.25 << "15800.25";
    QTest::newRow("large") << 1234567.5 << "1234567.5";
    // The C format %.15g would write this value as 1e-07 and the one in the next row as 1e+15;
    // both have to come out in plain digits.
    QTest::newRow("small") << 0.0000001 << "0.0000001";
    QTest::newRow("1e15") << 1e15 << "1000000000000000";
    // The sign of a negative zero has to be dropped, not shown as -0.
    QTest::newRow("negative zero") << -0.0 << "0";
}

// Puts the value into the housing's cost line and follows it through generating, the view window
// and the export. With 0 percent added and a rate of 1, nothing scales the amount on the way.
void TestQuotationWindows::numbersInGeneralForm()
{
    QM_REQUIRE_ENGINE();
    QFETCH(double, value);
    QFETCH(QString, text);
    Desk d(Now, sheetAndCompany);
    QVERIFY(TestEnv::exec(d.db, "UPDATE g_clcbb SET je = ? WHERE djh = ?", {value, Housing}));
    QuotationStore store(d.db, d.env.local());
    const SheetProduct housing{Housing, "00730002", "电机壳体", "铸件", "DD-2024-018", "南方模具", "王芳"};
    QVERIFY(store.generate(housing, 0, 1, Day));
    // the stored amount is the one typed, not the one shown
    QCOMPARE(TestEnv::scalar(d.env.local(), "SELECT je FROM g_clbjmxb").toDouble(), value);

    TFormbjdsc w;
    w.prepareView();
    w.show();
    // Reads the display text from the model instead of value(), because the formatting is what is
    // being tested. An unknown field returns a text naming it, so the failing comparison tells
    // which column is absent.
    const auto cell = [&](const char *gridName, const char *field) {
        TListGrid *g = grid(&w, gridName);
        for (int c = 0; c < g->columnCount(); ++c)
            if (g->columnField(c) == QLatin1String(field))
                return g->model()->index(0, c).data().toString();
        return QStringLiteral("no column %1").arg(QLatin1String(field));
    };
    QCOMPARE(cell("dbgrid2", "je"), text);
    QCOMPARE(cell("dbgrid1", "cbje"), text);
    QCOMPARE(panel(&w, 2), text);

    // the export writes the number the grid shows
    const QString path = d.env.path(QStringLiteral("明细.xls"));
    // The export asks for a file name, so the path has to be queued before the click.
    d.env.ui.fileNames << path;
    click(&w, "BitBtn5");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    double shown = 0;
    QVERIFY(ParseNumberText(text, &shown));
    // Where the shown text parses back to a different double, as 0.3 does for 0.1 + 0.2, the eight
    // bytes of the unrounded value must not occur in the export. For 15800.25 both are the same
    // double and there is nothing to tell apart.
    if (shown != value) {
        const QByteArray raw(reinterpret_cast<const char *>(&value), sizeof value);
        QVERIFY(!bytes.contains(raw));
    }
    XlsBiff2Sheet sheet;
    QVERIFY(sheet.parse(bytes));
    QCOMPARE(sheet.cellText(1, 6), text);
    const QByteArray rawShown(reinterpret_cast<const char *>(&shown), sizeof shown);
    // The number is searched for as a raw 8-byte double. Zero is let through without the search,
    // and that includes the negative zero row, since -0.0 == 0 is true.
    QVERIFY(value == 0 || bytes.contains(rawShown));
}

// Takes one saved sheet through search, print, a missing template and delete. The order matters:
// printing uses the sheet the last search found, and the delete comes last because it empties the
// list.
void TestQuotationWindows::historySearchPrintAndDelete()
{
    QM_REQUIRE_ENGINE();
    Desk d(Now, sheetAndCompany);
    QuotationStore store(d.db, d.env.local());
    QVERIFY(store.generate(bracket(), 20, 6.5, Day));
    QCOMPARE(store.save(Day), QuotationStore::SaveResult::Saved);
    const QString tpl = d.env.path("report/sdg4.rmf");
    // QFile::copy does not overwrite an existing target, so any earlier template is removed first.
    // The test works on a copy because it deletes the template further down.
    QFile::remove(tpl);
    QVERIFY(QFile::copy(QStringLiteral(QM_RESOURCES_DIR "/report/sdg4.rmf"), tpl));

    Tformlsbjgl w;
    w.show();
    // The field opens 365 days before 2024-05-06, the day the generator window shows under the
    // same Now. The calendar day differs because 29 February 2024 lies between.
    QCOMPARE(child<QLineEdit>(&w, "Edit1")->text(), QString("2023-05-07"));
    TListGrid *sheets = grid(&w, "dbgrid1");
    QCOMPARE(sheets->rowCount(), 1);
    QCOMPARE(grid(&w, "dbgrid2")->rowCount(), 5);
    QCOMPARE(panel(&w, 8), QString("70"));
    // The order number has to match in full: DD-2024 finds nothing, while DD-2024-017 does. The
    // customer field matches on a part, 机械 inside 华东机械厂.
    type(&w, "Edit3", "DD-2024");
    click(&w, "BitBtn1");
    QCOMPARE(sheets->rowCount(), 0);
    // With no sheet in the list the total falls back to 0 and does not keep the one shown before.
    QCOMPARE(panel(&w, 2), QString("0"));
    type(&w, "Edit3", "DD-2024-017");
    type(&w, "Edit4", "机械");
    click(&w, "BitBtn1");
    QCOMPARE(sheets->rowCount(), 1);

    // print: the question, the staging, the preview of the template
    d.env.ui.answers << QMessageBox::Yes;
    bool previewed = false;
    d.env.ui.dialogs << [&](QDialog *) {
        previewed = true;
        return int(QDialog::Rejected);
    };
    click(&w, "BitBtn2");
    QVERIFY(previewed);
    QCOMPARE(TestEnv::scalar(d.env.local(), "SELECT gsmc FROM tb_khb2").toString(), QString("华东精工机械有限公司"));
    QCOMPARE(TestEnv::scalar(d.env.local(), "SELECT COUNT(*) FROM tb_mxb2").toInt(), 5);

    // the staged sheet as a PDF: customer, lines and totals
    ReportEngine e;
    // A separate engine renders the same template, so that the output can be checked as text; the
    // preview above was only opened and dismissed.
    QVERIFY(e.load(tpl));
    const QString pdf = d.env.path("sheet.pdf");
    QVERIFY(e.exportPdf(pdf));
    QProcess p;
    // Needs the pdftotext program on the PATH. The dash sends the text to standard output; if the
    // program cannot be started, waitForFinished returns false and the test fails there.
    p.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The report prints two decimal places, so the cost 232.3 is looked for as 232.30.
    for (const char *s : {"华东机械厂", "冷轧板 SPCC", "镀锌", "包装费", "278.76", "232.30"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);

    // a missing template is named
    QFile::remove(tpl);
    d.env.ui.answers << QMessageBox::Yes;
    // No dialog is queued this time: the print has to end in a message, not in a preview.
    click(&w, "BitBtn2");
    QVERIFY(d.env.ui.lastText().contains("sdg4.rmf"));

    // delete: the question names the customer; "no" keeps the sheet
    d.env.ui.answers << QMessageBox::No;
    click(&w, "BitBtn8");
    QVERIFY(d.env.ui.lastText().contains("华东机械厂"));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_clbjhzb"), 1);
    d.env.ui.answers << QMessageBox::Yes;
    click(&w, "BitBtn8");
    QCOMPARE(sheets->rowCount(), 0);
    // Deleting the sheet takes its lines along, so none stay behind without a header.
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_clbjmxb"), 0);
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

// Copies the bracket's cost lists to the housing through the copy dialog, after two attempts that
// have to be refused.
void TestQuotationWindows::copyToSecondProduct()
{
    QM_REQUIRE_ENGINE();
    Desk d(Now, sheetAndCompany);
    QuotationStore store(d.db, d.env.local());
    QVERIFY(store.generate(bracket(), 20, 6.5, Day));
    QCOMPARE(store.save(Day), QuotationStore::SaveResult::Saved);
    // picks row `row` of the product list, searched for `text`
    const auto pick = [](const QString &text, int row) {
        // Captures text and row by value, because the handler runs only after pick has returned
        // and its arguments are gone.
        return [=](QDialog *dlg) {
            type(dlg, "Edit1", text);
            click(dlg, "BitBtn3");
            grid(dlg, "dbgrid1")->setCurrentRowIndex(row);
            click(dlg, "BitBtn1");
            return dlg->result();
        };
    };
    auto &ui = d.env.ui;
    // the same product twice is refused
    ui.dialogs <<
        [&](QDialog *dlg) {
        // The outer dialog is first in the queue, and the two product lists follow in the order
        // its buttons open them: BitBtn1 for the source, BitBtn2 for the target.
        click(dlg, "BitBtn1");
        click(dlg, "BitBtn2");
        click(dlg, "BitBtn3");
        return dlg->result();
    }
    << pick("支架", 0) << pick("0073000", 0);
    // Both searches end on the bracket, 支架 by its name and 0073000 by the start of its number
    // 00730001.
    QVERIFY(!TFormkbts::CopyCostListsFromSimilarProduct(nullptr));
    QCOMPARE(ui.lastText(), SheetText::SameCode);
    // no source chosen
    ui.dialogs << [&](QDialog *dlg) {
        click(dlg, "BitBtn3");
        return dlg->result();
    };
    QVERIFY(!TFormkbts::CopyCostListsFromSimilarProduct(nullptr));
    QCOMPARE(ui.lastText(), SheetText::NoCode);
    // 安装支架 onto 电机壳体
    ui.dialogs <<
        [&](QDialog *dlg) {
        click(dlg, "BitBtn1");
        click(dlg, "BitBtn2");
        // The comparison sits in a void lambda of its own because QCOMPARE returns without a value
        // on failure, which does not compile in a handler returning int. A failure leaves only the
        // inner lambda but still counts against the test.
        [&] { QCOMPARE(child<QLineEdit>(dlg, "Edit3")->text(), QString("电机壳体")); }();
        click(dlg, "BitBtn3");
        return dlg->result();
    }
    << pick("安装", 0) << pick("", 1);
    // The empty search text leaves the list unfiltered, and its row 1 is the housing, as the Edit3
    // check confirms.
    QVERIFY(TFormkbts::CopyCostListsFromSimilarProduct(nullptr));
    QCOMPARE(ui.lastText(), SheetText::Copied);
    // The copy also leaves a stored sheet for the target, with the bracket's cost but under the
    // housing's own name.
    QCOMPARE(store.storedHeader(Housing).value("cbje").toDouble(), 232.3);
    QCOMPARE(store.storedHeader(Housing).value("cpmc").toString(), QString("电机壳体"));
    CostStore costs(d.db);
    double sum = 0;
    for (CostList l : {CostList::Materials, CostList::Processing, CostList::Outsourced, CostList::Other})
        sum += costs.total(l, Housing);
    // QCOMPARE allows doubles a tiny relative difference, so rounding errors from adding the four
    // lists do not matter.
    QCOMPARE(sum, 232.3);
    QVERIFY(ui.unexpected.isEmpty());
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestQuotationWindows)
#include "test_db_quotationwindows.moc"
