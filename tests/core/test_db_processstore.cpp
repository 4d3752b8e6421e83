/*
 * Runs the process store against a test database and checks each write by reading g_jgdjb back
 * with plain SQL. Every test builds its own TestEnv, so rows and ids of one test do not reach
 * another. The helpers supply a category tree, a fully filled record and a map of one stored row.
 * A refused write is checked twice: by the error the store keeps, and by the rows that are still
 * in the table.
 */
#include "core/dberror.h"
#include "core/processstore.h"
#include "core/sqldialect.h"
#include "testenv.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Categories 2 车加工 › 5 数控车 › 8 精车.
void categories(QSqlDatabase db)
{
    // Each row is ID, parent ID and caption. Parent 0 marks a top category, so 8 hangs under 5 and
    // 5 under 2.
    for (const auto &row : {QVariantList{2, 0, "车加工"}, QVariantList{5, 2, "数控车"}, QVariantList{8, 5, "精车"}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybgxmc (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
}

// Returns one stored process as a map from column name to value. The names are put in lower case,
// so lookups do not depend on the case the driver reports. A failed query or a missing iid gives
// an empty map.
QVariantMap row(QSqlDatabase db, int iid)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM g_jgdjb WHERE iid = ?"));
    q.addBindValue(iid);
    QVariantMap out;
    if (q.exec() && q.next())
        for (int i = 0; i < q.record().count(); ++i)
            out.insert(q.record().fieldName(i).toLower(), q.value(i));
    return out;
}

// Every flag is true, so a flag written as false by a later update stands out. The prices have
// decimals and different sizes, so a cut or swapped column shows.
ProcessStore::Record record(const QString &name)
{
    ProcessStore::Record r;
    r.gxmc = name;
    r.pyzjh = QStringLiteral("jc");
    r.dw = QStringLiteral("小时");
    r.jgfs = QStringLiteral("计时");
    r.bzsm = QStringLiteral("按工时计");
    r.mclb = QStringLiteral("精车");
    r.dj2 = 15800.25;
    r.dldj = 0.1;
    r.jxdj = 1234567.5;
    r.sfzl = r.sfrcl = r.sfbmcl = r.sfag = true;
    r.drq = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    return r;
}
}

class TestDbProcessStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void insertFilesAndRefusesASecondName()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        categories(db);
        ProcessStore store(db);
        const int iid = store.insert(record(QStringLiteral("精车外圆")), 8);
        QVERIFY2(iid > 0, qPrintable(store.sqlError().text()));
        const QVariantMap r = row(db, iid);
        // The record sets only dj2, and the insert writes it to both price columns.
        QCOMPARE(r.value("dj1").toDouble(), 15800.25);
        QCOMPARE(r.value("dj2").toDouble(), 15800.25);
        QCOMPARE(r.value("jxdj").toDouble(), 1234567.5);
        QCOMPARE(r.value("sfzl").toBool(), true);
        QCOMPARE(r.value("sfag").toBool(), true);
        QCOMPARE(SqlDialect::dateFromDb(r.value("drq")), QDate(2024, 3, 5));
        QCOMPARE(r.value("mclb").toString(), QStringLiteral("精车"));
        // jiid is the category itself and the fid columns hold its ancestors, nearest first: 8,
        // then 5, then 2, with 0 where the path has ended.
        QCOMPARE((QVariantList{r.value("jiid"), r.value("fid"), r.value("fid2"), r.value("fid3"), r.value("fid8")}),
                 (QVariantList{8, 5, 2, 0, 0}));
        QCOMPARE(store.iidByName(QStringLiteral("精车外圆")), iid);
        // The lookup takes whole names: 精车 begins the stored name, yet the answer is 0, which
        // stands for not found.
        QCOMPARE(store.iidByName(QStringLiteral("精车")), 0);

        // The second insert names another category, 5, and is still refused, so a name is unique
        // over the whole table and not per category. A refused insert returns 0.
        QCOMPARE(store.insert(record(QStringLiteral("精车外圆")), 5), 0);
        QCOMPARE(DbError(store.sqlError()).kind(), DbError::Kind::Duplicate);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_jgdjb")).toInt(), 1);
    }

    // An update rewrites by iid what the editor edits; category, by-weight and by-count
    // flags stay, the mnemonic too unless the name changes.
    void updateByIid()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        categories(db);
        ProcessStore store(db);
        const int iid = store.insert(record(QStringLiteral("精车外圆")), 8);
        const int other = store.insert(record(QStringLiteral("粗车")), 2);
        ProcessStore::Record r = record(QStringLiteral("精车外圆"));
        // The same record serves both updates: the first leaves this mnemonic out because gxmc is
        // unchanged, the second stores it along with the new name.
        r.pyzjh = QStringLiteral("typed");
        r.dj2 = 0.1 + 0.2;
        r.sfzl = r.sfag = r.sfrcl = false;
        r.dw = QStringLiteral("件");
        r.mclb = QStringLiteral("别的");
        QVERIFY(store.update(iid, r));
        QVariantMap got = row(db, iid);
        QCOMPARE(got.value("dj1").toDouble(), 0.1 + 0.2);
        QCOMPARE(got.value("sfzl").toBool(), true);
        QCOMPARE(got.value("sfag").toBool(), true);
        QCOMPARE(got.value("sfrcl").toBool(), false);
        QCOMPARE(got.value("dw").toString(), QStringLiteral("件"));
        QCOMPARE(got.value("pyzjh").toString(), QStringLiteral("jc"));
        QCOMPARE(got.value("mclb").toString(), QStringLiteral("精车"));
        QCOMPARE(got.value("jiid").toInt(), 8);

        r.gxmc = QStringLiteral("精车端面");
        QVERIFY(store.update(iid, r));
        got = row(db, iid);
        QCOMPARE(got.value("gxmc").toString(), QStringLiteral("精车端面"));
        QCOMPARE(got.value("pyzjh").toString(), QStringLiteral("typed"));

        // another process's name is refused; a deleted row is reported
        r.gxmc = QStringLiteral("粗车");
        QVERIFY(!store.update(iid, r));
        QCOMPARE(DbError(store.sqlError()).kind(), DbError::Kind::Duplicate);
        QCOMPARE(row(db, other).value("gxmc").toString(), QStringLiteral("粗车"));
        QVERIFY(store.remove(other));
        // The name 粗车 is free again after the removal, so this update fails only because its iid
        // no longer has a row. It must not insert one either, as the count shows.
        QVERIFY(!store.update(other, record(QStringLiteral("粗车"))));
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_jgdjb")).toInt(), 1);
    }

    void listsAndSearch()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        // The last two names differ only where one has an underscore, which LIKE would take for
        // any single character. The names go in unsorted, so the sorted lists below are the
        // store's work.
        for (const char *n : {"铣削", "车削精加工", "车削", "攻丝M_6", "攻丝MX6"}) {
            ProcessStore::Record r = record(QString::fromUtf8(n));
            r.dw = QString::fromUtf8(n).startsWith(QStringLiteral("攻")) ? QStringLiteral("个") : QStringLiteral("小时");
            // Category 0 is accepted, so a process can be filed without a category.
            QVERIFY(ProcessStore(db).insert(r, 0) > 0);
        }
        ProcessStore store(db);
        // The order follows character codes: X comes before the underscore, so 攻丝MX6 precedes
        // 攻丝M_6, and 攻 comes before 车 and 铣.
        QCOMPARE(store.names(), (QStringList{"攻丝MX6", "攻丝M_6", "车削", "车削精加工", "铣削"}));
        // Five rows share two units, and each unit is listed once.
        QCOMPARE(store.units(), (QStringList{"个", "小时"}));
        // searchStatement only builds the SQL and its named values, so the test runs them itself.
        // A statement that fails gives an empty list.
        const auto search = [&db](const QString &name) {
            QString sql;
            QVariantMap values;
            ProcessStore::searchStatement(db, name, &sql, &values);
            QSqlQuery q(db);
            q.prepare(sql);
            for (auto it = values.begin(); it != values.end(); ++it)
                q.bindValue(it.key(), it.value());
            QStringList out;
            if (q.exec())
                while (q.next())
                    out << q.value(QStringLiteral("gxmc")).toString();
            return out;
        };
        // An empty name sets no condition and lists everything in the order of names().
        QCOMPARE(search(QString()), store.names());
        QCOMPARE(search(QStringLiteral("车削")), (QStringList{"车削", "车削精加工"}));
        QCOMPARE(search(QStringLiteral("攻丝M_6")), QStringList{"攻丝M_6"});
        // A percent sign is looked for as a character, and no name contains one. Taken as a
        // wildcard it would list all five.
        QCOMPARE(search(QStringLiteral("%")), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDbProcessStore)
#include "test_db_processstore.moc"
