/*
 * Inserts products through ProductStore and checks what the database then refuses, counts and
 * lists. Each test builds its own CoreEnv, so the expected counts and lists hold just the rows
 * that test inserted. A refused insert returns 0, and its cause has to be read from the store
 * straight afterwards, through codeTaken() and lastDbError(). The list tests run the store's SQL
 * texts directly and compare document numbers, so only order and selection matter.
 */
#include "core/costing/productstore.h"
#include "core/data/sqldialect.h"
#include "coreenv.h"
#include <QtTest>

namespace {
// The name is built from the code, so two products with different codes also differ in name.
// Leaving out cplb passes a null string, which is how a product without a category is made.
QVariantMap product(const QString &djh, const QString &cpbh, const QString &khmc, const QDate &jhrq,
                    const QString &cplb = QString())
{
    return {{QStringLiteral("djh"), djh},
            {QStringLiteral("cpbh"), cpbh},
            {QStringLiteral("cpmc"), QStringLiteral("支架 ") + cpbh},
            {QStringLiteral("khmc"), khmc},
            {QStringLiteral("cplb"), cplb},
            {QStringLiteral("jhrq"), QDateTime(jhrq, QTime(0, 0))}};
}
}

class TestDbProductStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // One row per document number: a second one is refused as a duplicate, whatever else
    // it carries; so is a second product with a code, even past the store's own check.
    void documentNumberIsUnique()
    {
        CoreEnv env;
        ProductStore store(env.server());
        QVERIFY(store.insert(product(QStringLiteral("20240070000001"), QStringLiteral("00730001"),
                                     QStringLiteral("华东机械厂"), QDate(2024, 4, 30)))
                > 0);
        // Announcing the code makes the store check it on insert: the new document number is free,
        // so the refusal can only come from 00730001 being in use.
        store.setNewCode(QStringLiteral("00730001"));
        QCOMPARE(store.insert(product(QStringLiteral("20240070000002"), QStringLiteral("00730001"),
                                      QStringLiteral("华东机械厂"), QDate(2024, 4, 30))),
                 0);
        QVERIFY(store.codeTaken());
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::Duplicate);
        // With the announced code cleared, codeTaken() stays false for the very same row, yet the
        // insert still ends as a Duplicate: the refusal no longer depends on the store's check.
        store.setNewCode(QString());
        QCOMPARE(store.insert(product(QStringLiteral("20240070000002"), QStringLiteral("00730001"),
                                      QStringLiteral("华东机械厂"), QDate(2024, 4, 30))),
                 0);
        QVERIFY(!store.codeTaken());
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::Duplicate);
        // The same number with a free code goes in, so the two refused attempts left no row behind
        // under 20240070000002.
        QVERIFY(store.insert(product(QStringLiteral("20240070000002"), QStringLiteral("00730002"),
                                     QStringLiteral("华东机械厂"), QDate(2024, 4, 30)))
                > 0);
        QCOMPARE(store.insert(product(QStringLiteral("20240070000001"), QStringLiteral("00730009"),
                                      QStringLiteral("南方模具"), QDate(2024, 5, 1))),
                 0);
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::Duplicate);
        QCOMPARE(CoreEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_cpxxb")).toInt(), 2);
        QCOMPARE(store.iidByKey(QStringLiteral("djh"), QStringLiteral("20240070000003")), 0);
    }

    // The window's lists: by delivery date, then code, all or one customer's; the editor's
    // categories each once, in order, without the empty one.
    void listsAndCategories()
    {
        CoreEnv env;
        ProductStore store(env.server());
        // Entered out of order on purpose: d1 and d3 share 2024-06-01, so their codes decide,
        // 00730001 (d3) before 00730003 (d1). d4 is the oldest and has no category.
        const QList<QVariantMap> rows = {
            product(QStringLiteral("d1"), QStringLiteral("00730003"), QStringLiteral("华东机械厂"), QDate(2024, 6, 1),
                    QStringLiteral("铸件")),
            product(QStringLiteral("d2"), QStringLiteral("00730002"), QStringLiteral("南方模具"), QDate(2024, 4, 30),
                    QStringLiteral("冲压件")),
            product(QStringLiteral("d3"), QStringLiteral("00730001"), QStringLiteral("华东机械厂"), QDate(2024, 6, 1),
                    QStringLiteral("铸件")),
            product(QStringLiteral("d4"), QStringLiteral("00730004"), QStringLiteral("华东机械厂"), QDate(2023, 12, 31)),
        };
        for (const QVariantMap &r : rows)
            QVERIFY2(store.insert(r) > 0, qPrintable(store.lastError()));
        QCOMPARE(CoreEnv::column(env.server(), ProductStore::allProductsSql(), {}, QStringLiteral("djh")),
                 (QStringList{QStringLiteral("d4"), QStringLiteral("d2"), QStringLiteral("d3"), QStringLiteral("d1")}));
        QCOMPARE(CoreEnv::column(env.server(), ProductStore::customerProductsSql(),
                                 {{QStringLiteral(":khmc"), QStringLiteral("华东机械厂")}}, QStringLiteral("djh")),
                 (QStringList{QStringLiteral("d4"), QStringLiteral("d3"), QStringLiteral("d1")}));
        // 铸件 was entered twice and appears once; the missing category of d4 adds no entry.
        QCOMPARE(store.categories(), (QStringList{QStringLiteral("冲压件"), QStringLiteral("铸件")}));
        QVERIFY(!store.lastDbError().isError());
    }
};

QTEST_MAIN(TestDbProductStore)
#include "test_db_productstore.moc"
