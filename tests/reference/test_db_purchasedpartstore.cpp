/*
 * Checks how PurchasedPartStore writes a part to g_wgjb together with its supplier row in g_gysb,
 * and how SupplierStore adds and removes such rows. Each test after initTestCase builds a TestEnv
 * of its own, hands env.server() to a store and reads the tables back with plain SQL, so a result
 * does not rest on the store's own reading. insert() answers with the new iid or 0, update() with
 * a truth value; lastDbError() and lastError() then give the reason for a failure. Tests that file
 * a part under a category insert the category tree first.
 */
#include "core/purchasedpartstore.h"
#include "core/sqldialect.h"
#include "core/supplierstore.h"
#include "testenv.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Purchased-part categories 1 外购件 › 4 标准件 › 6 螺栓, and 8 辅料 at the top.
void categories(QSqlDatabase db)
{
    // PID names the parent's ID and 0 marks the top, so 6 leads to 4 and 4 to 1. QVERIFY returns
    // from this helper alone: a failed insert is recorded and the calling test runs on.
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("外购件")}, QVariantList{4, 1, QStringLiteral("标准件")},
                            QVariantList{6, 4, QStringLiteral("螺栓")}, QVariantList{8, 0, QStringLiteral("辅料")}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybwgj (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
}

PurchasedPartStore::Record bolt()
{
    PurchasedPartStore::Record r;
    r.wlbh = QStringLiteral("W0070000001");
    r.zdbh = r.wlbh;
    r.wlmc = QStringLiteral("六角螺栓");
    r.pyzjh = QStringLiteral("ljls");
    r.xh = QStringLiteral("M12×60");
    r.dw = QStringLiteral("个");
    r.dj = 15800.25;
    r.gysmc = QStringLiteral("宁波紧固件厂");
    r.lxr = QStringLiteral("王工");
    r.lxdh = QStringLiteral("0574-88812345");
    r.czhm = QStringLiteral("0574-88812346");
    r.drq = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    return r;
}

QSqlRecord part(QSqlDatabase db, const QString &wlbh)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM g_wgjb WHERE wlbh = :wlbh"));
    q.bindValue(QStringLiteral(":wlbh"), wlbh);
    if (q.exec() && q.next())
        return q.record();
    // No match and a failed query both end here. value() on an empty record gives an invalid
    // QVariant, which toInt() turns into 0 and toString() into an empty text.
    return {};
}

QList<QStringList> suppliers(QSqlDatabase db)
{
    QList<QStringList> out;
    QSqlQuery q(db);
    // Sorted by name, so a comparison of the whole list does not hang on the order in which rows
    // are stored. A NULL column comes out as an empty text.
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

    void insertFilesThePartAndKeepsOneSupplierRowPerName()
    {
        TestEnv env;
        categories(env.server());
        PurchasedPartStore store(env.server());
        const int iid = store.insert(bolt(), 6, QStringLiteral("螺栓"));
        QVERIFY2(iid > 0, qPrintable(store.lastError()));
        QCOMPARE(store.iidByCode(QStringLiteral("W0070000001")), iid);
        QCOMPARE(store.iidByCode(QString()), 0);
        QCOMPARE(store.iidByCode(QStringLiteral("W0070000002")), 0);

        const QSqlRecord r = part(env.server(), QStringLiteral("W0070000001"));
        QCOMPARE(r.value("iid").toInt(), iid);
        QCOMPARE(r.value("wlmc").toString(), QStringLiteral("六角螺栓"));
        QCOMPARE(r.value("dj").toDouble(), 15800.25);
        QCOMPARE(SqlDialect::dateFromDb(r.value("drq")), QDate(2024, 3, 5));
        QCOMPARE(r.value("wgjlb").toString(), QStringLiteral("螺栓"));
        QCOMPARE(r.value("zdbh").toString(), QStringLiteral("W0070000001"));
        // Category 6 is stored with its ancestors, nearest first: jiid 6 itself, fid 4, fid2 1,
        // and 0 in the levels left over.
        const QList<int> filing{r.value("jiid").toInt(), r.value("fid").toInt(), r.value("fid2").toInt(),
                                r.value("fid3").toInt(), r.value("fid8").toInt()};
        QCOMPARE(filing, (QList<int>{6, 4, 1, 0, 0}));
        QCOMPARE(suppliers(env.server()),
                 (QList<QStringList>{{QStringLiteral("宁波紧固件厂"), QStringLiteral("王工"), QStringLiteral("0574-88812345"),
                                      QStringLiteral("0574-88812346")}}));

        // a second part of the same supplier brings new contact data: still one row
        PurchasedPartStore::Record nut = bolt();
        nut.wlbh = QStringLiteral("LM-12");
        nut.zdbh.clear();
        nut.wlmc = QStringLiteral("螺母");
        nut.lxr = QStringLiteral("李经理");
        nut.lxdh = QStringLiteral("13812345678");
        // An emptied fax number has to replace the stored one: the supplier row takes the contact
        // fields of the latest part, blanks included.
        nut.czhm.clear();
        QVERIFY(store.insert(nut, 8, QStringLiteral("辅料")) > 0);
        QCOMPARE(suppliers(env.server()),
                 (QList<QStringList>{{QStringLiteral("宁波紧固件厂"), QStringLiteral("李经理"), QStringLiteral("13812345678"),
                                      QString()}}));
        QCOMPARE(part(env.server(), QStringLiteral("LM-12")).value("fid").toInt(), 0);

        // no supplier name: no supplier row
        PurchasedPartStore::Record loose = bolt();
        // loose still carries bolt()'s zdbh, which the first part already has, and the insert is
        // expected to succeed: zdbh may repeat, unlike wlbh.
        loose.wlbh = QStringLiteral("DP-3");
        loose.gysmc.clear();
        QVERIFY(store.insert(loose, 6, QStringLiteral("螺栓")) > 0);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_gysb")).toInt(), 1);
        QVERIFY(env.ui.shown.isEmpty());
    }

    void partAndSupplierAreOneWrite()
    {
        TestEnv env;
        categories(env.server());
        // the supplier table is gone: the part must not stay behind without its supplier
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DROP TABLE g_gysb")));
        PurchasedPartStore store(env.server());
        // Here the supplier half fails, in secondPartWithTheSameCodeIsRefused the part half;
        // between them they show that neither write outlives the other.
        QCOMPARE(store.insert(bolt(), 6, QStringLiteral("螺栓")), 0);
        QVERIFY(store.lastDbError().isError());
        QVERIFY(!store.lastError().isEmpty());
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_wgjb")).toInt(), 0);
    }

    void secondPartWithTheSameCodeIsRefused()
    {
        TestEnv env;
        PurchasedPartStore store(env.server());
        QVERIFY(store.insert(bolt(), 0, QString()) > 0);
        PurchasedPartStore::Record again = bolt();
        // The different supplier name gives the last check its force: with the same name, a
        // supplier row left behind would merge into the existing one and the count would be 1
        // anyway.
        again.gysmc = QStringLiteral("另一家");
        QCOMPARE(store.insert(again, 0, QString()), 0);
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::Duplicate);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_wgjb")).toInt(), 1);
        QCOMPARE(suppliers(env.server()).size(), 1);   // the refused part's supplier went with it
    }

    void updateWritesThePartsOwnColumnsOnly()
    {
        TestEnv env;
        categories(env.server());
        PurchasedPartStore store(env.server());
        const int iid = store.insert(bolt(), 6, QStringLiteral("螺栓"));
        QVERIFY(iid > 0);
        PurchasedPartStore::Record changed = bolt();
        changed.wlmc = QStringLiteral("外六角螺栓");
        changed.gg = QStringLiteral("8.8级");
        // 0.1 has no exact binary form, so it shows up a detour through single precision: that
        // shifts it by about 1.5e-9, while QCOMPARE on doubles allows about one part in 10^12.
        changed.dj = 0.1;
        changed.gysmc = QStringLiteral("上海标准件公司");
        changed.lxr = QStringLiteral("赵");
        // Cleared although the stored number is expected to stay: update() must leave zdbh out of
        // what it writes.
        changed.zdbh.clear();
        changed.drq = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
        QVERIFY2(store.update(iid, changed), qPrintable(store.lastError()));
        const QSqlRecord r = part(env.server(), QStringLiteral("W0070000001"));
        QCOMPARE(r.value("wlmc").toString(), QStringLiteral("外六角螺栓"));
        QCOMPARE(r.value("gg").toString(), QStringLiteral("8.8级"));
        QCOMPARE(r.value("dj").toDouble(), 0.1);
        QCOMPARE(r.value("gysmc").toString(), QStringLiteral("上海标准件公司"));
        QCOMPARE(SqlDialect::dateFromDb(r.value("drq")), QDate(2024, 4, 1));
        // category, generated number and the supplier table stay
        QCOMPARE(r.value("jiid").toInt(), 6);
        QCOMPARE(r.value("wgjlb").toString(), QStringLiteral("螺栓"));
        QCOMPARE(r.value("zdbh").toString(), QStringLiteral("W0070000001"));
        QCOMPARE(suppliers(env.server()).size(), 1);
        QCOMPARE(suppliers(env.server()).first().first(), QStringLiteral("宁波紧固件厂"));

        // a row another desk deleted meanwhile is not saved, and that is said
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DELETE FROM g_wgjb")));
        // An UPDATE that matches no row is no error in SQL, so the store has to find out for
        // itself that nothing was changed.
        QVERIFY(!store.update(iid, changed));
        QVERIFY(store.lastError().contains(QStringLiteral("不存在")));
    }

    void textTooLongIsNamed()
    {
        TestEnv env;
        PurchasedPartStore store(env.server());
        PurchasedPartStore::Record r = bolt();
        // The same character as bolt()'s unit, 21 times over. The error has to name the field in
        // the user's words, 计量单位, and the refused part leaves no row.
        r.dw = QString(21, QChar(0x4E2A));
        QCOMPARE(store.insert(r, 0, QString()), 0);
        QCOMPARE(store.lastDbError().kind(), DbError::Kind::TooLong);
        QVERIFY(store.lastError().contains(QStringLiteral("计量单位")));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_wgjb")).toInt(), 0);
    }

    void supplierDelete()
    {
        TestEnv env;
        SupplierStore s(env.server());
        QVERIFY(s.upsert({QStringLiteral("宁波紧固件厂"), QStringLiteral("王工"), QString(), QString()}));
        QVERIFY(s.upsert({QStringLiteral("上海标准件公司"), QString(), QString(), QString()}));
        const int iid = TestEnv::scalar(env.server(), QStringLiteral("SELECT iid FROM g_gysb WHERE gysmc = ?"),
                                        {QStringLiteral("宁波紧固件厂")}).toInt();
        QVERIFY(s.remove(iid));
        QCOMPARE(suppliers(env.server()).size(), 1);
        QCOMPARE(suppliers(env.server()).first().first(), QStringLiteral("上海标准件公司"));
    }
};

// Q_OBJECT in a .cpp file needs the generated moc file included at the end, or the class's
// meta-object is missing at link time.
QTEST_MAIN(TestDbPurchasedPartStore)
#include "test_db_purchasedpartstore.moc"
