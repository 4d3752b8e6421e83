/*
 * Saves purchased parts through PurchasedPartStore and checks g_wgjb beside the supplier table
 * g_gysb, which the same save keeps up. The helpers play the editor's part: bolt() builds the
 * field map, insertNew() sets the supplier and only then inserts. Suppliers are kept one row to a
 * name, a failed save leaves neither part nor supplier, and an update by itself does not touch the
 * supplier table. The last test deletes through SupplierStore.
 */
#include "core/lists/categoryfiling.h"
#include "core/reference/purchasedpartstore.h"
#include "core/data/sqldialect.h"
#include "core/reference/supplierstore.h"
#include "testenv.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Purchased-part categories 1 外购件 › 4 标准件 › 6 螺栓, and 8 辅料 at the top.
void categories(QSqlDatabase db)
{
    // Each row is ID, PID and caption; a PID of 0 marks the top of the tree.
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("外购件")}, QVariantList{4, 1, QStringLiteral("标准件")},
                            QVariantList{6, 4, QStringLiteral("螺栓")}, QVariantList{8, 0, QStringLiteral("辅料")}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybwgj (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
}

// A new part as the editor hands it to the store: its fields and the category's columns.
QVariantMap bolt(QSqlDatabase db, int node = 6, const QString &caption = QStringLiteral("螺栓"))
{
    QVariantMap v{{"wlbh", "W0070000001"},
                  {"zdbh", "W0070000001"},
                  {"wlmc", "六角螺栓"},
                  {"pyzjh", "ljls"},
                  {"xh", "M12×60"},
                  {"gg", ""},
                  {"dw", "个"},
                  {"dj", 15800.25},
                  {"gysmc", "宁波紧固件厂"},
                  {"lxr", "王工"},
                  {"lxdh", "0574-88812345"},
                  {"czhm", "0574-88812346"},
                  {"drq", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
                  {"wgjlb", caption}};
    // The filing is worked out from the category tree: node 6 gives jiid 6, fid 4 and fid2 1,
    // going up through its parents, and 0 in the levels left over. columns() and values() run in
    // parallel, so index i pairs a column with its value. wgjlb is not taken from the tree, so a
    // caller that changes the node has to pass the matching caption too.
    const TCategoryFiling f = CategoryFilingOf(db, PurchasedPartStore::CategoryTable, node);
    for (int i = 0; i < TCategoryFiling::columns().size(); ++i)
        v.insert(TCategoryFiling::columns()[i], f.values()[i]);
    return v;
}

SupplierStore::Supplier supplierOf(const QVariantMap &v)
{
    return {v["gysmc"].toString(), v["lxr"].toString(), v["lxdh"].toString(), v["czhm"].toString()};
}

// A new part with its supplier, as the editor saves it.
int insertNew(QSqlDatabase db, const QVariantMap &v, PurchasedPartStore *out = nullptr)
{
    // Without out the store lives for this call alone; a caller that wants to read the error
    // afterwards passes its own. setSupplier() comes first because insert() writes the supplier
    // together with the part. The result is the new iid, or 0 on failure.
    PurchasedPartStore local(db);
    PurchasedPartStore &store = out ? *out : local;
    store.setSupplier(supplierOf(v));
    return store.insert(v);
}

QSqlRecord part(QSqlDatabase db, const QString &wlbh)
{
    return TestEnv::record(db, QStringLiteral("SELECT * FROM g_wgjb WHERE wlbh = ?"), {wlbh});
}

QList<QStringList> suppliers(QSqlDatabase db)
{
    QList<QStringList> out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT gysmc, lxr, lxdh, czhm FROM g_gysb ORDER BY gysmc"));
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    return out;
}
}

class TestDbPurchasedPartStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void newPartsKeepOneSupplierRowPerName()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        categories(db);
        PurchasedPartStore store(db);
        const int iid = insertNew(db, bolt(db), &store);
        QVERIFY2(iid > 0, qPrintable(store.lastError()));
        QCOMPARE(store.iidByKey(QStringLiteral("wlbh"), QStringLiteral("W0070000001")), iid);

        const QSqlRecord r = part(db, QStringLiteral("W0070000001"));
        QCOMPARE(r.value("dj").toDouble(), 15800.25);
        QCOMPARE(SqlDialect::dateFromDb(r.value("drq")), QDate(2024, 3, 5));
        QCOMPARE(r.value("wgjlb").toString(), QStringLiteral("螺栓"));
        const QList<int> filing{r.value("jiid").toInt(), r.value("fid").toInt(), r.value("fid2").toInt(),
                                r.value("fid3").toInt(), r.value("fid8").toInt()};
        QCOMPARE(filing, (QList<int>{6, 4, 1, 0, 0}));
        QCOMPARE(suppliers(db), (QList<QStringList>{{"宁波紧固件厂", "王工", "0574-88812345", "0574-88812346"}}));

        // a second part of the same supplier brings new contact data: still one row
        QVariantMap nut = bolt(db, 8, QStringLiteral("辅料"));
        nut["wlbh"] = QStringLiteral("LM-12");
        nut["zdbh"] = QString();
        nut["lxr"] = QStringLiteral("李经理");
        nut["lxdh"] = QStringLiteral("13812345678");
        // The supplier's name is the same as before, so its row is overwritten as a whole: the old
        // czhm does not survive a save that brings none.
        nut["czhm"] = QString();
        QVERIFY(insertNew(db, nut) > 0);
        QCOMPARE(suppliers(db), (QList<QStringList>{{"宁波紧固件厂", "李经理", "13812345678", ""}}));
        // toString() gives an empty text for NULL as well, so only this check shows that the
        // missing number is stored as an empty string.
        QVERIFY(!TestEnv::scalar(db, QStringLiteral("SELECT czhm FROM g_gysb")).isNull());

        // no supplier name: no supplier row
        QVariantMap loose = bolt(db);
        loose["wlbh"] = QStringLiteral("DP-3");
        // The part is still saved without a supplier name, and the supplier count stays at the 1
        // from before.
        loose["gysmc"] = QString();
        QVERIFY(insertNew(db, loose) > 0);
        QCOMPARE(suppliers(db).size(), 1);
        QVERIFY(env.ui.shown.isEmpty());
    }

    void partAndSupplierAreOneWrite()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        categories(db);
        {   // the supplier cannot be written: the part does not stay behind without it
            // With the table renamed the supplier write has to fail. It gets its name back after
            // the checks, as the next blocks write to it.
            QVERIFY(TestEnv::exec(db, QStringLiteral("ALTER TABLE g_gysb RENAME TO g_gysb_gone")));
            PurchasedPartStore store(db);
            QCOMPARE(insertNew(db, bolt(db), &store), 0);
            QVERIFY(store.lastDbError().isError());
            QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_wgjb")).toInt(), 0);
            QVERIFY(TestEnv::exec(db, QStringLiteral("ALTER TABLE g_gysb_gone RENAME TO g_gysb")));
        }
        {   // the part is refused (its code is taken): its supplier goes with it
            // The code W0070000001 is still free here because the failed save above left no part
            // behind.
            QVERIFY(insertNew(db, bolt(db)) > 0);
            QVariantMap again = bolt(db);
            // A different supplier name makes a stray row visible: had it outlived the refused
            // part, there would be 2 suppliers.
            again["gysmc"] = QStringLiteral("另一家");
            PurchasedPartStore store(db);
            QCOMPARE(insertNew(db, again, &store), 0);
            QCOMPARE(store.lastDbError().kind(), DbError::Kind::Duplicate);
            QCOMPARE(suppliers(db).size(), 1);
        }
        {   // a supplier name too long for its column is named, and nothing is written
            QVariantMap longName = bolt(db);
            longName["wlbh"] = QStringLiteral("X-1");
            // 201 characters are too many for gysmc. The message speaks of the field as 供应商名称, so
            // the user need not know the column.
            longName["gysmc"] = QString(201, QChar(u'厂'));
            PurchasedPartStore store(db);
            QCOMPARE(insertNew(db, longName, &store), 0);
            QCOMPARE(store.lastDbError().kind(), DbError::Kind::TooLong);
            QVERIFY(store.lastError().contains(QStringLiteral("供应商名称")));
            QVERIFY(part(db, QStringLiteral("X-1")).isEmpty());
        }
    }

    void updateLeavesTheSupplierTable()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        categories(db);
        const int iid = insertNew(db, bolt(db));
        QVERIFY(iid > 0);
        PurchasedPartStore store(db);   // an update brings no supplier
        // jiid is not among the four fields given, so it has to keep its 6. gysmc and lxr change
        // on the part only, while g_gysb goes on listing the old name and contact.
        QVERIFY2(store.update(iid, {{"wlmc", "外六角螺栓"}, {"dj", 0.1}, {"gysmc", "上海标准件公司"}, {"lxr", "赵"}}),
                 qPrintable(store.lastError()));
        const QSqlRecord r = part(db, QStringLiteral("W0070000001"));
        QCOMPARE(r.value("wlmc").toString(), QStringLiteral("外六角螺栓"));
        QCOMPARE(r.value("gysmc").toString(), QStringLiteral("上海标准件公司"));
        QCOMPARE(r.value("jiid").toInt(), 6);
        QCOMPARE(suppliers(db), (QList<QStringList>{{"宁波紧固件厂", "王工", "0574-88812345", "0574-88812346"}}));
    }

    void supplierDelete()
    {
        TestEnv env;
        SupplierStore s(env.server());
        QVERIFY(s.upsert({QStringLiteral("宁波紧固件厂"), QStringLiteral("王工"), QString(), QString()}));
        QVERIFY(s.upsert({QStringLiteral("上海标准件公司"), QString(), QString(), QString()}));
        // remove() goes by iid, so the row is looked up by name first; the other supplier has to
        // remain.
        const int iid = TestEnv::scalar(env.server(), QStringLiteral("SELECT iid FROM g_gysb WHERE gysmc = ?"),
                                        {QStringLiteral("宁波紧固件厂")})
                            .toInt();
        QVERIFY(s.remove(iid));
        QCOMPARE(suppliers(env.server()), (QList<QStringList>{{"上海标准件公司", "", "", ""}}));
    }
};

QTEST_MAIN(TestDbPurchasedPartStore)
#include "test_db_purchasedpartstore.moc"
