/*
 * Holds the stores' table descriptions and their typed reads and writes against a real database.
 * One test compares the columns of each description in Described with those the engine reports.
 * The other two drive MaterialStore through insert, lookup, read and update, first with values
 * that must survive the trip and then with input it must refuse. insert answers with the new iid
 * or 0 and update with a bool, while lastError holds the reason, so it is read straight after the
 * call concerned.
 */
#include "core/costing/coststore.h"
#include "core/costing/productlinestore.h"
#include "core/membership/memberstore.h"
#include "core/quotation/partquotestore.h"
#include "core/quotation/quotationstore.h"
#include "core/reference/customerstore.h"
#include "core/reference/processstore.h"
#include "core/reference/processtermstore.h"
#include "core/reference/purchasedpartstore.h"
#include "core/reference/referenceimport.h"
#include "core/reference/materialstore.h"
#include "core/files/picturestore.h"
#include "core/costing/productstore.h"
#include "core/data/recordstore.h"
#include "core/reference/staffstore.h"
#include "core/system/valueliststore.h"
#include "coreenv.h"
#include <QSqlRecord>
#include <QtTest>

namespace {
// Every stored table's description.
const TableDesc &(*const Described[])() = {
    &MaterialStore::table,
    &PictureStore::table,
    &StaffStore::table,
    &ValueListStore::table,
    &ProductStore::table,
    &CostStore::materials,
    &CostStore::processing,
    &CostStore::outsourced,
    &CostStore::others,
    &CostStore::itemNames,
    &CustomerStore::table,
    &MemberStore::table,
    &ProcessStore::table,
    &ProcessTermStore::table,
    &PurchasedPartStore::table,
    &ReferenceImport::specialSteel,
    []() -> const TableDesc & { return ProductLineStore::tableOf(ProductLineStore::Kind::PurchasedParts); },
    []() -> const TableDesc & { return ProductLineStore::tableOf(ProductLineStore::Kind::AuxiliaryMaterials); },
    &PartQuoteStore::headers,
    &PartQuoteStore::savedHeaders,
    &QuotationStore::headers,
    &QuotationStore::lines,
};
}

// The schema check covers only what Described lists, so a new store's table has to be added there
// to be compared.
class TestDbRecordStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // Each description names exactly the columns the schema creates, on both engines.
    void descriptionsMatchTheSchema_data()
    {
        // A case carries just an index into Described and takes the table's name as its own, so a
        // failure names the table.
        QTest::addColumn<int>("which");
        for (int i = 0; i < int(std::size(Described)); ++i)
            QTest::newRow(qPrintable(Described[i]().name())) << i;
    }
    void descriptionsMatchTheSchema()
    {
        QFETCH(int, which);
        const TableDesc *desc = &Described[which]();
        CoreEnv env;
        // For a table that does not exist, record() is empty, and the comparison below then fails.
        const QSqlRecord record = env.server().record(desc->name());
        QStringList actual;
        // PostgreSQL folds unquoted names to lower case while SQLite keeps them as written, so
        // both lists are lowered before comparing.
        for (int i = 0; i < record.count(); ++i)
            actual << record.fieldName(i).toLower();
        // columnNames() leaves out the identity column; without adding it the described list would
        // be one name short.
        QStringList described = desc->columnNames();
        described << desc->identity();
        for (QString &c : described)
            c = c.toLower();
        // Column order does not matter here: after sorting, equal lists mean that no column is
        // missing on either side.
        actual.sort();
        described.sort();
        QCOMPARE(described, actual);
    }

    // What a store writes reads back as the same typed value on both engines.
    void valuesReadBackUnchanged_data()
    {
        // The prices probe different losses: 0.1 has no exact binary form, 1234567.5 needs more
        // than six significant digits, and 1e-7 would become zero if rounded to a few decimals.
        QTest::addColumn<double>("price");
        QTest::newRow("cents") << 15800.25;
        QTest::newRow("tenth") << 0.1;
        QTest::newRow("million") << 1234567.5;
        QTest::newRow("tiny") << 1e-7;
    }
    void valuesReadBackUnchanged()
    {
        QFETCH(double, price);
        CoreEnv env;
        MaterialStore store(env.server());
        const QDateTime day(QDate(2024, 3, 5), QTime(0, 0));
        // One row covers a text, a number, a date, a bool, a null QString and an invalid QVariant.
        // The last two look alike but must be stored differently, which the counts further down
        // check.
        const int iid = store.insert({{QStringLiteral("clbh"), QStringLiteral("M1")},
                                      {QStringLiteral("dj2"), price},
                                      {QStringLiteral("drq"), day},
                                      {QStringLiteral("sfxz"), true},
                                      {QStringLiteral("zdclbh"), QString()},
                                      {QStringLiteral("xhgg"), QVariant()}});
        QVERIFY2(iid > 0, qPrintable(store.lastError()));
        QCOMPARE(store.iidByCode(QStringLiteral("M1")), iid);
        const QVariantMap row = store.row(iid);
        QCOMPARE(row.value(QStringLiteral("iid")).toInt(), iid);
        QCOMPARE(row.value(QStringLiteral("dj2")), QVariant(price));
        // SQLite has no storage type for dates or booleans, so on that engine the values have to
        // be turned back into a QDateTime and a bool after reading.
        QCOMPARE(row.value(QStringLiteral("drq")), QVariant(day));
        QCOMPARE(row.value(QStringLiteral("sfxz")), QVariant(true));
        // a text is never NULL; only an explicit no-value is
        QCOMPARE(CoreEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_ycljgb WHERE zdclbh = ''")).toInt(),
                 1);
        QCOMPARE(CoreEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_ycljgb WHERE xhgg IS NULL")).toInt(),
                 1);

        // Only the named columns are passed. The false must be written as a value and not be taken
        // for a missing one.
        QVERIFY(store.update(iid, {{QStringLiteral("sfxz"), false}, {QStringLiteral("dj2"), price * 2}}));
        QCOMPARE(store.row(iid).value(QStringLiteral("sfxz")), QVariant(false));
        QCOMPARE(store.row(iid).value(QStringLiteral("dj2")).toDouble(), price * 2);
    }

    void failuresAreSaid()
    {
        CoreEnv env;
        MaterialStore store(env.server());
        // The expected warning has to be registered before the call that causes it; if it never
        // comes, the test fails.
        QTest::ignoreMessage(QtWarningMsg, "g_ycljgb has no column nope");
        QCOMPARE(store.insert({{QStringLiteral("nope"), 1}}), 0);
        QVERIFY(store.lastError().contains(QStringLiteral("nope")));
        QCOMPARE(store.iidByCode(QString()), 0);
        // An UPDATE that matches no row is no error to the database, so the store has to notice
        // this itself.
        QVERIFY(!store.update(4711, {{QStringLiteral("dj2"), 1.0}}));   // no such row
        QVERIFY(store.lastError().contains(QStringLiteral("已不存在")));
        QVERIFY(store.row(4711).isEmpty());
        // Reading a missing row is an empty answer and not a failure, and the text left by the
        // failed update must be gone by now.
        QVERIFY(store.lastError().isEmpty());
        // texts are checked against their columns before the write, named as the windows name them
        QCOMPARE(store.insert({{QStringLiteral("clbh"), QStringLiteral("L1")},
                               {QStringLiteral("clmcgg"), QString(201, QChar(0x94A2))}}),
                 0);
        // The limit is counted in characters: the 201 sent here would be 603 bytes in UTF-8.
        QCOMPARE(store.lastError(), QStringLiteral("“材料名称”太长：最多200个字符，请缩短后再保存。"));
        // L1 can be used again because the refused insert left no row. The NUL between the two
        // characters is dropped before writing; PostgreSQL text cannot hold one.
        const int clean =
            store.insert({{QStringLiteral("clbh"), QStringLiteral("L1")},
                          {QStringLiteral("clmcgg"), QStringLiteral("角") + QChar(0) + QStringLiteral("钢")}});
        QVERIFY2(clean > 0, qPrintable(store.lastError()));
        QCOMPARE(store.row(clean).value(QStringLiteral("clmcgg")).toString(), QStringLiteral("角钢"));
        // the unique code: a second row with it fails and the driver's error is kept
        QVERIFY(store.insert({{QStringLiteral("clbh"), QStringLiteral("K")}}) > 0);
        QCOMPARE(store.insert({{QStringLiteral("clbh"), QStringLiteral("K")}}), 0);
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::Duplicate);
        // The two rows are L1 and K, so none of the refused inserts left anything behind.
        QCOMPARE(CoreEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_ycljgb")).toInt(), 2);
    }
};

QTEST_MAIN(TestDbRecordStore)
#include "test_db_recordstore.moc"
