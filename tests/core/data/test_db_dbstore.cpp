/*
 * Makes database operations fail on purpose and checks that callers get one fixed message, with
 * the driver's text kept apart in the details. Two tests drive DbStatement directly, one with
 * single statements and one with a prepared statement that is run repeatedly. The other two are
 * data-driven: each row pairs a table name with a function that performs one operation, and the
 * test renames that table before calling the function. The rename has to come first, since the
 * missing table is what makes the operation fail. Each test run has its own TestEnv, so a renamed
 * table does not affect the next row.
 */
#include "core/costing/coststore.h"
#include "core/costing/partcopy.h"
#include "core/costing/partstore.h"
#include "core/costing/productlinestore.h"
#include "core/data/dbstore.h"
#include "core/files/importlayout.h"
#include "core/lists/categorytreequery.h"
#include "core/membership/memberstore.h"
#include "core/quotation/partquotehistory.h"
#include "core/quotation/partquotestore.h"
#include "core/quotation/partrollup.h"
#include "core/quotation/quotationstore.h"
#include "core/reference/customerstore.h"
#include "core/reference/processstore.h"
#include "core/reference/referenceimport.h"
#include "core/reference/staffstore.h"
#include "core/reference/supplierstore.h"
#include "core/system/operatorlogin.h"
#include "core/system/operatorstore.h"
#include "core/system/rightsadmin.h"
#include "testenv.h"
#include <QHash>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

// The one statement runner and the stores that keep its error: a statement that fails says
// our words, with the driver's text only in the details, on both engines.
namespace {
// Compared as a whole text, so a change to the wording in DbError has to be made here as well.
const QString Failed = QStringLiteral("数据库操作失败，这次操作没有完成。");

// Texts a driver writes that must never become the message.
const char *const DriverTexts[] = {"no such table", "does not exist", "ERROR:", "syntax error", "Unable to"};

// One store's operation on a table taken away: false, and the store's error afterwards.
using Failing = std::function<DbError(QSqlDatabase server, QSqlDatabase local, bool *ok)>;

// The call passed as `ok` is evaluated before this body runs, so lastDbError() is read after the
// operation has finished. The error is returned by value because the store is a local of the
// calling lambda and is gone once that returns.
template <class Store>
DbError outcome(const Store &store, bool ok, bool *okOut)
{
    *okOut = ok;
    return store.lastDbError();
}

// One import of two rows into a table taken away: the causes it gives the rows.
using FailingImport = std::function<QStringList(QSqlDatabase server)>;

// Two sheet rows (after the headings) of `import`, each field's cell holding its value.
ReferenceImport::Sheet twoRows(ImportLayout::Import import, const QHash<QString, QString> &values)
{
    // The returned lambda outlives this function, so it captures the columns and values by copy.
    // Row 0 answers with the layout's headings, and rows 1 and 2 give identical values, which
    // makes the row count 3. A field missing from `values` reads as an empty cell.
    const QList<ImportLayout::Column> columns = ImportLayout::of(import).columns;
    return {3, [columns, values](int row, int column) {
                return row == 0 ? columns.value(column).heading : values.value(columns.value(column).field);
            }};
}

// Drops the number paired with each cause and keeps the order, so a test can compare the texts
// alone.
QStringList causes(const QList<QPair<int, QString>> &failed)
{
    QStringList out;
    for (const auto &f : failed)
        out << f.second;
    return out;
}
}

// QTest can carry a type in a data column only if it is a declared metatype. The macro has to
// stand at global scope, outside the class and the unnamed namespace.
Q_DECLARE_METATYPE(Failing)
Q_DECLARE_METATYPE(FailingImport)

class TestDbDbStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // Named values bound, the rows kept on the query, an earlier failure left alone by a
    // statement that succeeds; a failure is our message with the driver's text as details.
    void runnerBindsAndKeepsOurCause()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        QSqlQuery q(db);
        // Starts with an earlier failure in place, to show that a successful run does not clear
        // it. A caller can therefore pass one error through several statements and still find the
        // failure at the end.
        DbError error = DbError::failure(QStringLiteral("前一次"));
        QVERIFY(DbStatement::run(
            db, q, QStringLiteral("SELECT gysmc FROM g_gysb WHERE gysmc = :a OR gysmc = :b ORDER BY gysmc"),
            {{QStringLiteral(":a"), QStringLiteral("精工")}, {QStringLiteral(":b"), QStringLiteral("")}}, &error));
        // Finding no row is not a failure: run() returned true and only next() is false.
        QVERIFY(!q.next());
        QCOMPARE(error.message(), QStringLiteral("前一次"));

        QVERIFY(DbStatement::run(
            db, q, QStringLiteral("INSERT INTO g_gysb (gysmc, lxr) VALUES (:n, :l)"),
            {{QStringLiteral(":n"), QStringLiteral("精工")}, {QStringLiteral(":l"), QStringLiteral("王工")}}));
        QVERIFY(DbStatement::read(db, q, QStringLiteral("SELECT lxr FROM g_gysb WHERE gysmc = :n"),
                                  {{QStringLiteral(":n"), QStringLiteral("精工")}}));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("王工"));

        // Cleared so that the message checked below can only come from the failing UPDATE.
        error = {};
        QVERIFY(!DbStatement::run(db, q, QStringLiteral("UPDATE no_such_table SET x = :x"),
                                  {{QStringLiteral(":x"), 15800.25}}, &error));
        QCOMPARE(error.message(), Failed);
        QVERIFY(!error.details().isEmpty());
        // Without this reset the message left by the failed UPDATE would satisfy the next check,
        // even if read() reported nothing.
        error = {};
        QVERIFY(!DbStatement::read(db, q, QStringLiteral("SELECT x FROM no_such_table"), {}, &error));
        QCOMPARE(error.message(), Failed);
    }

    // A statement prepared once and run per row: a prepare that failed gives its cause at every
    // run; after the server dropped the session, the run says so and the next one runs on the
    // reopened connection.
    void preparedOnceKeepsItsCause()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        // The constructor returns no status, so a statement that could not be prepared shows
        // itself only when run() is called.
        DbStatement::Prepared missing(db, QStringLiteral("UPDATE no_such_table SET x = ? WHERE y = ?"));
        for (int run = 0; run < 2; ++run) {
            // A fresh error on each pass: the second run has to supply the cause itself and cannot
            // borrow it from the first.
            DbError error;
            QVERIFY(!missing.run(QVariantList{15800.25, QStringLiteral("精工")}, &error));
            QCOMPARE(error.message(), Failed);
            QVERIFY(!error.details().isEmpty());
        }

        DbStatement::Prepared insert(db, QStringLiteral("INSERT INTO g_gysb (gysmc, lxr) VALUES (:n, :l)"));
        const auto supplier = [](const char *name, const char *contact) {
            return QVariantMap{{QStringLiteral(":n"), QString::fromUtf8(name)},
                               {QStringLiteral(":l"), QString::fromUtf8(contact)}};
        };
        QVERIFY(insert.run(supplier("精工机械", "王工")));
        // Only PostgreSQL has a server session to drop. On the other engine this block is skipped
        // and the insert after it is simply the second run.
        if (TestEnv::wantsPostgres()) {
            env.dropServerSession();
            DbError error;
            // The run that meets the lost connection is not repeated for the caller: it returns
            // false, and the row has to be sent again.
            QVERIFY(!insert.run(supplier("华东阀门", "李工"), &error));
            QCOMPARE(error.kind(), DbError::Kind::ConnectionLost);
        }
        QVERIFY(insert.run(supplier("华东阀门", "李工")));
        // One row for each supplier: the run that reported the lost connection wrote nothing, or
        // 华东阀门 would be there twice.
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_gysb")).toInt(), 2);
    }

    // Each lambda is wrapped in Failing because QTest checks a value's type against the column's,
    // and a bare lambda has a type of its own. No rows are set up for the operations, since the
    // missing table alone has to make them fail.
    void storesSayOurWords_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<Failing>("operation");
        QTest::newRow("parts") << "dd_bjwjb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            PartStore store(s);
            return outcome(store, store.addDrawing({{QStringLiteral("cpbh"), QStringLiteral("P-100")}}), ok);
        });
        QTest::newRow("part quotation history") << "g_cpbjmxbbakz" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            PartQuoteHistory store(s);
            return outcome(store, store.load(QStringLiteral("P-100")), ok);
        });
        // The one operation here that also uses the local connection; the other lambdas leave that
        // parameter unnamed.
        QTest::newRow("quotation") << "g_clbjmxb" << Failing([](QSqlDatabase s, QSqlDatabase l, bool *ok) {
            QuotationStore store(s, l);
            return outcome(store, store.remove(QStringLiteral("BJ2024-0001")), ok);
        });
        QTest::newRow("cost") << "g_ycljgb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            CostStore store(s);
            return outcome(store, store.setTick(PriceList::Materials, 7, true), ok);
        });
        // Source and target codes are both filled in and differ, so PartCopy does not refuse the
        // pair beforehand and the copy gets as far as the missing table.
        QTest::newRow("part copy") << "g_gyclxxb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            PartCopy store(s);
            return outcome(
                store, store.run(QStringLiteral("P-100"), {QStringLiteral("P-200"), QStringLiteral("法兰"), QString()}), ok);
        });
        QTest::newRow("part roll-up") << "g_cpxxbhljb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            PartRollUp store(s);
            return outcome(store, store.run(QStringLiteral("P-100"), {}, {}), ok);
        });
        QTest::newRow("supplier") << "g_gysb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            SupplierStore store(s);
            return outcome(store, store.remove(3), ok);
        });
        QTest::newRow("member") << "jf_dhmxb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            MemberStore store(s);
            return outcome(store, store.remove(3, QStringLiteral("HY0003")), ok);
        });
        QTest::newRow("rights") << "yhqxb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            RightsAdmin store(s);
            return outcome(store, store.revokeAll(QStringLiteral("001")), ok);
        });
        // workshops() returns a list and no success flag, so a non-empty list counts as success.
        // An empty one could also mean that there are no workshops; only lastDbError() tells the
        // two apart.
        QTest::newRow("staff lists") << "jf_ygb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            const StaffStore store(s);
            return outcome(store, !store.workshops().isEmpty(), ok);
        });
        QTest::newRow("process names") << "g_jgdjb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            const ProcessStore store(s);
            return outcome(store, !store.namesStartingWith(QStringLiteral("车"), 20).isEmpty(), ok);
        });
        QTest::newRow("category tree") << "jf_qybcl" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            TCategoryTreeQuery store(s, QStringLiteral("jf_qybcl"));
            QVector<TCategoryNode> nodes;
            return outcome(store, store.read(&nodes), ok);
        });
        // PartQuoteStore is tried twice, because compute() and saveHeader() are each made to fail
        // on a different table.
        QTest::newRow("part quotation prices") << "g_cpbjmxb_bak" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            PartQuoteStore store(s);
            double total = 15800.25;
            return outcome(store, store.compute(QStringLiteral("P-100"), {}, &total), ok);
        });
        QTest::newRow("part quotation header") << "g_cpbjmxb" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            PartQuoteStore store(s);
            return outcome(store, store.saveHeader(QStringLiteral("P-100"), {{QStringLiteral("llbl"), 12.5}}), ok);
        });
        QTest::newRow("operators") << "userk" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            OperatorStore store(s);
            return outcome(store, store.remove(QStringLiteral("002")), ok);
        });
        // OperatorLogin::check() keeps no store behind it: the error travels in the result. Every
        // outcome but QueryFailed counts as ok, so a missing table reported as a wrong password
        // would fail the test.
        QTest::newRow("login") << "userk" << Failing([](QSqlDatabase s, QSqlDatabase, bool *ok) {
            const OperatorLogin::Result r = OperatorLogin::check(s, QStringLiteral("admin"), QStringLiteral("0335"));
            *ok = r.outcome != OperatorLogin::Outcome::QueryFailed;
            return r.dbError;
        });
    }

    void storesSayOurWords()
    {
        QFETCH(QString, table);
        QFETCH(Failing, operation);
        TestEnv env;
        // One arg() call fills both %1 places, so g_gysb becomes g_gysb_gone.
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(table)));
        // Starts as true, so an operation that never sets the flag fails the check below.
        bool ok = true;
        const DbError error = operation(env.server(), env.local(), &ok);
        QVERIFY(!ok);
        QVERIFY(error.isError());
        QCOMPARE(error.message(), Failed);
        QVERIFY(!error.details().isEmpty());
        for (const char *raw : DriverTexts)
            QVERIFY2(!error.message().contains(QLatin1String(raw), Qt::CaseInsensitive), qPrintable(error.message()));
    }

    // Every row of an import into a table taken away fails alone with our words.
    void importsSayOurWords_data()
    {
        using ImportLayout::Import;
        QTest::addColumn<QString>("table");
        QTest::addColumn<FailingImport>("operation");
        QTest::newRow("materials") << "g_ycljgb" << FailingImport([](QSqlDatabase s) {
            const QHash<QString, QString> row{{QStringLiteral("clmcgg"), QStringLiteral("冷轧钢板")},
                                              {QStringLiteral("xhgg"), QStringLiteral("δ2×1250")},
                                              {QStringLiteral("dj1"), QStringLiteral("15800.25")}};
            return causes(ReferenceImport::run(s, ReferenceImport::List::Materials, twoRows(Import::Materials, row),
                                               QDate(2024, 3, 5))
                              .failed);
        });
        QTest::newRow("process terms") << "g_syb" << FailingImport([](QSqlDatabase s) {
            const QHash<QString, QString> row{{QStringLiteral("gxmc"), QStringLiteral("车削")},
                                              {QStringLiteral("gysy"), QStringLiteral("粗车外圆留余量0.3")}};
            return causes(ReferenceImport::run(s, ReferenceImport::List::ProcessTerms, twoRows(Import::TermsList, row),
                                               QDate(2024, 3, 5))
                              .failed);
        });
        // Purchased parts of a product go through ProductLineStore instead of ReferenceImport, but
        // read the same kind of sheet and report failed rows in the same form.
        QTest::newRow("product purchased parts") << "g_wgjmxb" << FailingImport([](QSqlDatabase s) {
            const QHash<QString, QString> row{{QStringLiteral("wlbh"), QStringLiteral("WG-6204")},
                                              {QStringLiteral("wlmc"), QStringLiteral("深沟球轴承")},
                                              {QStringLiteral("cpbh"), QStringLiteral("P-100")},
                                              {QStringLiteral("sl"), QStringLiteral("4")},
                                              {QStringLiteral("dj"), QStringLiteral("15.8")}};
            return causes(ProductLineStore::importPurchasedParts(s, twoRows(Import::ProductPurchasedParts, row),
                                                                 QDate(2024, 3, 5))
                              .failed);
        });
        // Customers are handed over as ready rows with their row numbers, 2 and 3, so no sheet or
        // column layout is involved.
        QTest::newRow("customers") << "dd_khmcb" << FailingImport([](QSqlDatabase s) {
            CustomerStore store(s);
            const CustomerStore::ImportResult r =
                store.importRows({{2, {QStringLiteral("KH001"), QStringLiteral("精工机械")}},
                                  {3, {QStringLiteral("KH002"), QStringLiteral("华东阀门")}}},
                                 QStringLiteral("全部客户"), 0);
            return causes(r.failed);
        });
    }

    void importsSayOurWords()
    {
        QFETCH(QString, table);
        QFETCH(FailingImport, operation);
        TestEnv env;
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(table)));
        const QStringList failed = operation(env.server());
        // Exactly two entries, one for each data row: an import that stopped at the first failure
        // would give one, and a row failing for another reason would show a different text.
        QCOMPARE(failed, QStringList(2, Failed));
    }
};

QTEST_MAIN(TestDbDbStore)
#include "test_db_dbstore.moc"
