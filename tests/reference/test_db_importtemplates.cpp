// The import templates the build writes into the program folder's "导入模板": one workbook per
// import, read back by the program's own reader, imported empty without error, and headed
// so that each column lands where its heading says; the links name a missing template.
#include "app/helpers/importworkbook.h"
#include "core/reference/customerstore.h"
#include "core/files/importlayout.h"
#include "core/files/importtext.h"
#include "core/reference/processtermstore.h"
#include "core/costing/productlinestore.h"
#include "core/reference/referenceimport.h"
#include "core/files/workbookreader.h"
#include "core/files/xlsxbook.h"
#include "reference/tformdrkh2.h"
#include "reference/tformdyzl.h"
#include "testenv.h"
#include <QDir>
#include <QLabel>
#include <QSqlQuery>
#include <QtTest>

using Import = ImportLayout::Import;
// Needed for the Import column of the data tables, and must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ImportLayout::Import)

namespace {
// A fixed day for the imports that take one, so the result does not depend on when the test runs.
const QDate Day(2024, 3, 5);

// The table an import fills and the columns expected there. The table name points to a string
// literal, so nothing has to free it.
struct Target {
    const char *table;
    QList<QPair<QString, QString>> columns;   // heading → the table's column it must land in
};

// What each import writes, written down apart from the layouts the program uses.
Target targetOf(Import import)
{
    using P = QPair<QString, QString>;
    switch (import) {
    case Import::Customers:
        return {"dd_khmcb",
                {P("客户编号", "khbh"), P("客户名称", "khmc"), P("地址", "khdz"), P("联系人", "lxr"),
                 P("联系电话", "lxdh"), P("备注说明", "bzsm")}};
    // Both imports fill the same two columns of g_syb but go through different code in
    // runImport().
    case Import::ProcessTerms:
    case Import::TermsList:
        return {"g_syb", {P("工序名称", "gxmc"), P("工艺术语", "gysy")}};
    case Import::Materials:
        return {"g_ycljgb",
                {P("材料名称", "clmcgg"), P("规格", "xhgg"), P("厂外单价", "dj1"), P("厂内单价", "dj2"),
                 P("退废料单价", "tldj"), P("材料比重", "clbz")}};
    case Import::Processes:
        return {"g_jgdjb",
                {P("工序名称", "gxmc"), P("厂外价格", "dj1"), P("加工单价", "dj2"),
                 P("工序按重量算加工费(TRUE/FALSE)", "sfzl"), P("是否热处理工序(TRUE/FALSE)", "sfrcl"),
                 P("是否表面处理工序(TRUE/FALSE)", "sfbmcl"), P("备注说明", "bzsm")}};
    case Import::PurchasedParts:
        return {"g_wgjb",
                {P("物料编号", "wlbh"), P("物料名称", "wlmc"), P("型号规格", "xh"), P("规格", "gg"), P("计量单位", "dw"),
                 P("单价", "dj"), P("供应商名称", "gysmc"), P("联系电话", "lxdh"), P("传真号码", "czhm")}};
    case Import::SpecialSteel:
        return {"g_tsjgb",
                {P("钢材类型", "gclx"), P("钢材型号", "gcxh"), P("每米重量(公斤/米)", "mmzl"), P("单价(元/公斤)", "dj")}};
    case Import::ProductPurchasedParts:
        return {"g_wgjmxb",
                {P("物料编号", "wlbh"), P("物料名称", "wlmc"), P("规格", "gg"), P("数量", "sl"), P("单位", "dw"),
                 P("单价", "dj"), P("备注", "bzsm"), P("供货商名称", "gysmc"), P("产品编号", "cpbh")}};
    }
    // Reached only by a value with no case above; the table is then null and the column list
    // empty.
    return {};
}

enum class Value { Text, Number, Flag };
// Goes by the column's name: dj1 is in the list and a number, sfzl begins with sf and is a flag,
// bzsm is text. The same answer decides how a value is written to the sheet and how it is compared
// afterwards, so a new numeric column has to join the list.
Value kindOf(const QString &column)
{
    if (QStringList{"dj", "dj1", "dj2", "tldj", "clbz", "mmzl", "sl"}.contains(column))
        return Value::Number;
    return column.startsWith(QLatin1String("sf")) ? Value::Flag : Value::Text;
}

// Runs the import the way its window does; false with *why when it reports a failure.
bool runImport(QSqlDatabase db, Import import, const WorkbookReader &book, int *written, QString *why)
{
    // The sheet is a row count and a function that fetches one cell as text. The function refers
    // to book, which must stay open as long as the sheet is used.
    const ReferenceImport::Sheet sheet{book.rowCount(), [&book](int r, int c) { return book.cellText(r, c); }};
    // Shared by the five imports that differ only in their list. It is strict: a skipped row or a
    // cell that is not a number counts as a failure too, even if no row failed outright.
    const auto reference = [&](ReferenceImport::List list) {
        const ReferenceImport::Result r = ReferenceImport::run(db, list, sheet, Day);
        *written = r.imported;
        *why = r.failed.isEmpty() && r.notNumbers == 0 && r.skipped == 0 ? QString() : ImportText::summary(r);
    };
    switch (import) {
    // Customers are read from the sheet first and then stored under a category, here 所有 with id 0.
    // The text of the first failed row serves as the reason.
    case Import::Customers: {
        CustomerStore store(db);
        const CustomerStore::ImportResult r = store.importRows(
            CustomerStore::readSheet({book.rowCount(), [&book](int r, int c) { return book.cellText(r, c); }}),
            QStringLiteral("所有"), 0);
        *written = r.imported;
        *why = r.failed.isEmpty() ? QString() : r.failed.first().second;
        break;
    }
    // The process terms window has its own store; the terms list below writes the same table
    // through ReferenceImport.
    case Import::ProcessTerms: {
        ProcessTermStore store(db);
        const ProcessTermStore::ImportResult r = store.importSheet(sheet, Day);
        *written = r.imported;
        *why = r.failed.isEmpty() ? QString() : r.failed.first().second;
        break;
    }
    case Import::Materials:
        reference(ReferenceImport::List::Materials);
        break;
    case Import::Processes:
        reference(ReferenceImport::List::Processes);
        break;
    case Import::PurchasedParts:
        reference(ReferenceImport::List::PurchasedParts);
        break;
    case Import::SpecialSteel:
        reference(ReferenceImport::List::SpecialSteel);
        break;
    // The names cross here: the TermsList import runs the list called ProcessTerms, while
    // Import::ProcessTerms does not use ReferenceImport::run() at all.
    case Import::TermsList:
        reference(ReferenceImport::List::ProcessTerms);
        break;
    case Import::ProductPurchasedParts: {
        const ReferenceImport::Result r = ProductLineStore::importPurchasedParts(db, sheet, Day);
        *written = r.imported;
        *why = r.failed.isEmpty() && r.notNumbers == 0 && r.skipped == 0 ? QString() : ImportText::summary(r);
        break;
    }
    }
    // An empty reason is what counts as success, so each case has to set *why, also when all went
    // well.
    return why->isEmpty();
}

// The template in the build's program folder, as a compile-time path. linksSayWhatIsMissing()
// deletes files, and for that uses the folder under env.path() instead.
QString builtTemplate(Import import)
{
    return QDir(QStringLiteral(QM_PROGRAM_DIR))
        .filePath(ImportLayout::TemplateFolder + QLatin1Char('/') + ImportLayout::templateFile(import));
}
}

class TestDbImportTemplates : public QObject
{
    Q_OBJECT

    static void everyImport()
    {
        // Serves both data functions; not being a slot, it is not run as a test. A new import
        // joins through ImportLayout::all(), but it also needs a case in targetOf() and in
        // runImport(). The row is named after the template file, so a failure says which one.
        QTest::addColumn<Import>("import");
        for (const Import import : ImportLayout::all())
            QTest::newRow(qPrintable(ImportLayout::templateFile(import))) << import;
    }

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void builtTemplateReadsBackAndImportsEmpty_data() { everyImport(); }
    void builtTemplateReadsBackAndImportsEmpty()
    {
        QFETCH(Import, import);
        WorkbookReader book;
        QVERIFY2(book.open(builtTemplate(import)), qPrintable(book.errorString()));
        // Just the heading row, which is why the import below must find nothing to write.
        QCOMPARE(book.rowCount(), 1);
        const QList<ImportLayout::Column> &columns = ImportLayout::of(import).columns;
        QCOMPARE(book.columnCount(), int(columns.size()));
        for (int c = 0; c < columns.size(); ++c)
            QCOMPARE(book.cellText(0, c), columns[c].heading);

        TestEnv env;
        const QString table = QLatin1String(targetOf(import).table);
        // Starts at -1, so an import that never reports a count cannot pass for one that wrote 0
        // rows.
        int written = -1;
        QString why;
        QVERIFY2(runImport(env.server(), import, book, &written, &why), qPrintable(why));
        QCOMPARE(written, 0);
        // The store's own count is not relied on; the table itself must be empty as well.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
        QVERIFY(env.ui.shown.isEmpty());
    }

    // A sheet filled under the template's headings: every value lands in the column its
    // heading names. Fails when an import reads another column than its template heads.
    void importReadsWhatTheHeadingsSay_data() { everyImport(); }
    void importReadsWhatTheHeadingsSay()
    {
        QFETCH(Import, import);
        TestEnv env;
        // The headings come from the built template and not from the layout, so the filled sheet
        // looks as it would to someone using that file.
        WorkbookReader heading;
        QVERIFY2(heading.open(builtTemplate(import)), qPrintable(heading.errorString()));
        const Target target = targetOf(import);
        // Five values with different fractions, so that numbers swapped between two columns show
        // up.
        const QList<double> numbers{15800.25, 0.3335, 7.85, 126.5, 2.75};
        QHash<QString, QVariant> placed;   // table column → the value written under its heading
        const QString file = env.path(QStringLiteral("filled.xlsx"));
        {
            // The inner block ends the writer's life before the reader opens the same file.
            XlsxBook out;
            QVERIFY(out.open(file));
            int n = 0;
            for (int c = 0; c < heading.columnCount(); ++c) {
                const QString h = heading.cellText(0, c);
                out.writeString(0, c, h);
                QString column;
                for (const auto &p : target.columns)
                    if (p.first == h)
                        column = p.second;
                // A heading the target does not know keeps an empty cell below it. If a target
                // column finds no heading, placed stays shorter than the target and the size check
                // after the loop fails.
                if (column.isEmpty())
                    continue;
                // Two headings for one column would overwrite each other's expected value, and the
                // comparison would say nothing about the first.
                QVERIFY2(!placed.contains(column), qPrintable(h));
                switch (kindOf(column)) {
                case Value::Number:
                    // Integer division moves on once the five values are used up: n = 1 gives
                    // 0.3335 + 0, n = 5 gives 15800.25 + 1 = 15801.25. No value comes twice.
                    placed[column] = numbers[n % numbers.size()] + n / numbers.size();
                    out.writeNumber(1, c, placed[column].toDouble());
                    ++n;
                    break;
                // Written as the word and not as a boolean cell, the way the heading's
                // (TRUE/FALSE) asks for it.
                case Value::Flag:
                    placed[column] = true;
                    out.writeString(1, c, QStringLiteral("TRUE"));
                    break;
                case Value::Text:
                    // Column name and position make the text unique: wlbh in the first column
                    // becomes "wlbh-甲0". The Chinese character also shows whether the encoding
                    // survives the trip.
                    placed[column] = QStringLiteral("%1-甲%2").arg(column).arg(c);
                    out.writeString(1, c, placed[column].toString());
                    break;
                }
            }
            // The book must be closed without error before it is read back.
            QVERIFY(out.close());
        }
        // every column the import writes has its heading in the template
        QCOMPARE(placed.size(), target.columns.size());

        WorkbookReader book;
        QVERIFY2(book.open(file), qPrintable(book.errorString()));
        int written = -1;
        QString why;
        QVERIFY2(runImport(env.server(), import, book, &written, &why), qPrintable(why));
        // One filled row under the headings, so exactly one record.
        QCOMPARE(written, 1);
        QStringList names;
        for (const auto &p : target.columns)
            names << p.second;
        // The table holds just the imported record, so the query needs no condition.
        const QSqlRecord row = TestEnv::record(
            env.server(),
            QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), QLatin1String(target.table)));
        QVERIFY(!row.isEmpty());
        for (const QString &column : names) {
            const QVariant v = row.value(column);
            switch (kindOf(column)) {
            case Value::Number:
                // QCOMPARE allows doubles a tiny relative difference, so rounding in the last
                // digits on the way through sheet and database does not matter.
                QCOMPARE(v.toDouble(), placed[column].toDouble());
                break;
            case Value::Flag:
                // toBool() also accepts a flag that the database returns as 0 or 1.
                QCOMPARE(v.toBool(), true);
                break;
            case Value::Text:
                QCOMPARE(v.toString(), placed[column].toString());
                break;
            }
        }
    }

    // The links open the folder; a missing template or folder is said, and nothing opens.
    void linksSayWhatIsMissing()
    {
        TestEnv env;
        QVERIFY(OpenImportTemplates(Import::Customers));
        QCOMPARE(env.ui.opened.size(), 1);
        // Both paths are cleaned first, so a different spelling of the same folder does not fail
        // the test.
        QCOMPARE(QDir::cleanPath(env.ui.opened.first().toLocalFile()),
                 QDir::cleanPath(env.path(ImportLayout::TemplateFolder)));
        QVERIFY(env.ui.shown.isEmpty());

        // Forgets the folder just opened; the checks that follow must see this step alone.
        env.ui.clear();
        QVERIFY(QFile::remove(env.path(ImportLayout::TemplateFolder + QStringLiteral("/特殊钢信息表设置模板.xlsx"))));
        {
            TFormdyzl d;
            // Emits the label's signal directly, so the window need not be shown nor the link's
            // position in the text be known.
            emit child<QLabel>(&d, "Label4")->linkActivated(QStringLiteral("template"));
        }
        QVERIFY(env.ui.opened.isEmpty());
        QCOMPARE(env.ui.texts(),
                 QStringList{ImportTemplateText::NoFile.arg(QStringLiteral("特殊钢信息表设置模板.xlsx"))});

        env.ui.clear();
        // Now the folder itself is gone, which has to give a different message from a single
        // missing file.
        QVERIFY(QDir(env.path(ImportLayout::TemplateFolder)).removeRecursively());
        {
            TFormdrkh2 d;
            emit child<QLabel>(&d, "Label2")->linkActivated(QStringLiteral("template"));
        }
        QVERIFY(env.ui.opened.isEmpty());
        QCOMPARE(env.ui.texts(), QStringList{ImportTemplateText::NoFolder.arg(
                                     QDir::toNativeSeparators(env.path(ImportLayout::TemplateFolder)))});

        // the desktop cannot open the folder
        env.ui.clear();
        QVERIFY(QDir().mkpath(env.path(ImportLayout::TemplateFolder)));
        DbError error;
        // The folder is filled again, so the refusal set next is the one reason left for the
        // opening to fail.
        QVERIFY(ImportLayout::writeTemplates(env.path(ImportLayout::TemplateFolder), &error));
        env.ui.refuseOpen = true;
        // The caller learns of the failure from the return value, the user from the one message.
        QVERIFY(!OpenImportTemplates(Import::ProcessTerms));
        QCOMPARE(env.ui.texts().size(), 1);
        QVERIFY(env.ui.texts().first().startsWith(QStringLiteral("无法打开导入模板文件夹")));
    }
};

QTEST_MAIN(TestDbImportTemplates)
#include "test_db_importtemplates.moc"
