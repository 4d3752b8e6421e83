/*
 * Imports eight customer rows through CustomerStore, two of them bound to fail, and checks the
 * counts, the reported causes and the table's content afterwards. CoreEnv supplies the database
 * and makes it refuse one name; the customer fixture supplies the count and row look-ups.
 */
#include "core/reference/customerstore.h"
#include "core/data/dberror.h"
#include "tests/reference/customerfixture.h"
#include "core/data/sqldialect.h"
#include "coreenv.h"
#include <QtTest>

using namespace CustomerFixture;

class TestDbCustomerStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // A row the database refuses is undone alone and reported with its cause; the rows
    // around it stay. A value too long for its column is refused alike on both engines.
    void importFailedRowIsRolledBackAlone()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(CoreEnv::refuseInserts(db, QStringLiteral("dd_khmcb"), QStringLiteral("khmc"), QStringLiteral("拒收")));
        CustomerStore store(db);
        QList<CustomerStore::ImportRow> rows;
        // Row numbers start at 2, so i = 2 becomes row 4 with code 40002 and carries the name the
        // database refuses.
        for (int i = 0; i < 7; ++i) {
            const QString code = QStringLiteral("4000%1").arg(i);
            rows.append({i + 2, {code, i == 2 ? QStringLiteral("拒收") : QStringLiteral("客户") + code}});
        }
        // 4 + 100 characters make a name of 104, over the 100 its column takes.
        rows.append({9, {QStringLiteral("40009"), QStringLiteral("名称很长") + QString(100, QChar(0x957f))}});
        int progress = 0;
        const auto result = store.importRows(rows, QStringLiteral("所有"), 0, [&](const ImportProgress &) {
            ++progress;
            return true;
        });
        // Progress is told for failed rows as well: 8 calls, of which 6 rows are imported.
        QCOMPARE(progress, 8);
        QCOMPARE(result.imported, 6);
        QCOMPARE(result.added, 6);
        QCOMPARE(result.failed.size(), 2);
        QCOMPARE(result.failed[0].first, 4);
        QVERIFY(!result.failed[0].second.isEmpty());
        QVERIFY(!result.failed[0].second.contains(QStringLiteral("refused")));   // ours, not the driver's
        QCOMPARE(result.failed[1], std::make_pair(9, DbError::tooLong(QStringLiteral("客户名称"), 100).message()));
        QCOMPARE(count(db), 6);
        QVERIFY(row(db, "40002").isEmpty());
        QVERIFY(!row(db, "40006").isEmpty());
    }
};

QTEST_MAIN(TestDbCustomerStore)
#include "test_db_customerstore.moc"
