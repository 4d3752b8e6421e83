// Many rows written in batches: a row whose second statement fails goes whole, alone, in a
// batch of its own or at a batch's edge, and every other row stays, with either strategy.
#include "core/data/rowbatch.h"
#include "coreenv.h"
#include <QSqlQuery>
#include <QtTest>

namespace {
constexpr int Rows = 600;   // three batches of 250
const QList<int> Failing{3, 250, 251, 599};

bool insert(QSqlDatabase db, const QString &sql, const QVariantList &values, DbError *error)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    *error = q.lastError();
    return false;
}
}

class TestDbRowBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // Each row is a line and its price; a failing row's price repeats the first row's key, so
    // its line, already written, must go with it.
    void failedRowsGoWholeAndAlone()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        QVERIFY(CoreEnv::exec(db, "CREATE TABLE rb_line (k INTEGER NOT NULL UNIQUE, mc VARCHAR(40))"));
        QVERIFY(CoreEnv::exec(db, "CREATE TABLE rb_price (k INTEGER NOT NULL UNIQUE, dj DOUBLE PRECISION)"));
        for (const auto strategy : {RowBatchWriter::Strategy::SavepointPerRow, RowBatchWriter::Strategy::ReplayOnFailure}) {
            QVERIFY(CoreEnv::exec(db, "DELETE FROM rb_line"));
            QVERIFY(CoreEnv::exec(db, "DELETE FROM rb_price"));
            RowBatchWriter writer(db, 250, strategy);
            for (int row = 1; row <= Rows; ++row) {
                const int priceKey = Failing.contains(row) ? 1 : row;
                const bool ok = writer.write(row, [db, row, priceKey](DbError *e) {
                    return insert(db, "INSERT INTO rb_line (k, mc) VALUES (?, ?)",
                                  {row, QStringLiteral("45#圆钢 Φ%1").arg(row)}, e)
                           && insert(db, "INSERT INTO rb_price (k, dj) VALUES (?, ?)", {priceKey, 15800.25}, e);
                });
                QCOMPARE(ok, !Failing.contains(row));
            }
            QVERIFY(writer.finish());
            QCOMPARE(writer.written(), Rows - Failing.size());
            QList<int> failed;
            for (const RowBatchWriter::Failure &f : writer.failures()) {
                failed << f.row;
                QCOMPARE(f.error.kind(), DbError::Kind::Duplicate);
            }
            QCOMPARE(failed, Failing);
            QCOMPARE(CoreEnv::scalar(db, "SELECT count(*) FROM rb_line").toInt(), Rows - Failing.size());
            QCOMPARE(CoreEnv::scalar(db, "SELECT count(*) FROM rb_price").toInt(), Rows - Failing.size());
            QCOMPARE(CoreEnv::scalar(db, "SELECT count(*) FROM rb_line WHERE k IN (3, 250, 251, 599)").toInt(), 0);
            QCOMPARE(CoreEnv::scalar(db, "SELECT count(*) FROM rb_line WHERE k IN (2, 249, 252, 600)").toInt(), 4);
        }
    }
};

QTEST_MAIN(TestDbRowBatch)
#include "test_db_rowbatch.moc"
