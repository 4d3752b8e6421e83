/*
 * Tests CustomerStore directly, without a window: searching, inserting, updating, proposing codes
 * and importing rows. A test opens its own TestEnv, builds a store on env.server(), changes data
 * through the store and then reads the table back with plain SQL through row(), codes() and
 * count(), so that a result is not judged by the store's own reading. The row counts rely on the
 * customer table being empty at the start. A refused insert returns 0 and a refused update false,
 * with the reason in lastFailure() or lastFailureText(), while an import collects its refusals in
 * its result.
 */
#include "core/customerstore.h"
#include "core/sqldialect.h"
#include "testenv.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Categories 1 › 3 › 7, and 9 at the top level.
void categories(QSqlDatabase db)
{
    // The values are ID, PID and Caption2, with PID 0 for a top-level node. A failing QVERIFY in a
    // helper leaves the helper alone; the calling test goes on, with the failure recorded.
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("华东")}, QVariantList{3, 1, QStringLiteral("江苏")},
                            QVariantList{7, 3, QStringLiteral("苏州")}, QVariantList{9, 0, QStringLiteral("华南")}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qyb (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
}

// Leaves the mnemonic, bank fields and zdkhbh unset. Tests that look for a mnemonic therefore
// depend on the store deriving it from the name, and a test that needs a generated number sets
// zdkhbh itself.
CustomerStore::Record customer(const QString &code, const QString &name, const QString &phone = QString())
{
    CustomerStore::Record r;
    r.khbh = code;
    r.khmc = name;
    r.khdz = QStringLiteral("工业园区星湖街328号");
    r.lxr = QStringLiteral("王建国");
    r.lxdh = phone;
    return r;
}

// Returns an empty record both when no customer has the code and when the query fails, so
// isEmpty() serves as the check for "not stored".
QSqlRecord row(QSqlDatabase db, const QString &code)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM dd_khmcb WHERE khbh = :k"));
    q.bindValue(QStringLiteral(":k"), code);
    if (q.exec() && q.next())
        return q.record();
    return {};
}

// Runs a ListQuery as the store hands it over, binding its values by placeholder name, and keeps
// the order of the rows. A failing query comes back as a one-element list with the error text, so
// the comparison fails and prints the cause.
QStringList codes(QSqlDatabase db, const CustomerStore::ListQuery &lq)
{
    QSqlQuery q(db);
    q.prepare(lq.sql);
    for (auto it = lq.values.begin(); it != lq.values.end(); ++it)
        q.bindValue(it.key(), it.value());
    QStringList out;
    if (!q.exec())
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next())
        out << q.value(QStringLiteral("khbh")).toString();
    return out;
}

int count(QSqlDatabase db) { return TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM dd_khmcb")).toInt(); }

// A customer whose hidden columns (fax, bank, account, tax number, points, number) hold values.
void fullCustomer(QSqlDatabase db, const QString &code, int jiid = 7)
{
    // Written with plain SQL so that columns the store does not take from a form hold known
    // values. Only the code and jiid vary: zdkhbh stays 20007, and fid and fid2 stay 3 and 1, the
    // ancestors of node 7, so another jiid would not fit them.
    QVERIFY(TestEnv::exec(db, QStringLiteral(
        "INSERT INTO dd_khmcb (khbh, khmc, pyzjh, khdz, lxr, lxdh, czhm, bzsm, khyh, gszh, gssh, jf, zdkhbh, lb, "
        "jiid, fid, fid2, fid3, fid4, fid5, fid6, fid7, fid8) VALUES (?, '苏州精密机械', 'szjjjx', '旧地址', '李四', "
        "'0512-6688', '0512-6689', '老客户', '工商银行园区支行', '6222020402001234', '91320594MA1', 120.5, '20007', "
        "'苏州', ?, 3, 1, 0, 0, 0, 0, 0, 0)"), {code, jiid}));
}
}

class TestDbCustomerStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void search_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // code begins with the text; name, mnemonic (and in the pick dialog the telephone) contain it
        QTest::newRow("code prefix or name") << false << "20" << QStringList{"10002", "20001", "20003"};
        // 杭州轴承 has the initials hzzc, so "zc" is found inside the mnemonic and not just at its
        // start.
        QTest::newRow("mnemonic") << false << "zc" << QStringList{"10001"};
        QTest::newRow("empty lists all") << false << "" << QStringList{"10001", "10002", "20001", "20003", "32050"};
        // The same text as in the next row. 20001 has the telephone 021-66889900, which this
        // search must ignore and the pick search must find.
        QTest::newRow("telephone only in pick") << false << "6688" << QStringList{};
        QTest::newRow("pick telephone") << true << "6688" << QStringList{"20001"};
        // by name in the pick dialog: 上海 < 南京 < 苏州 in code-point order
        QTest::newRow("pick by name") << true << "20" << QStringList{"20001", "10002", "20003"};
        // The text is compared as a plain value and matches nothing. Pasted into the statement,
        // its quotes would change the condition itself.
        QTest::newRow("bound, not joined") << false << "' OR '1'='1" << QStringList{};
    }

    void search()
    {
        QFETCH(bool, pick);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        TestEnv env;
        CustomerStore store(env.server());
        // Inserted in neither code nor name order, so the expected order has to come from the
        // query's own sorting.
        for (const auto &c : {customer("20003", "苏州精密"), customer("20001", "上海机床", "021-66889900"),
                              customer("10002", "南京第20机械厂"), customer("32050", "无锡五金"),
                              customer("10001", "杭州轴承")})
            QVERIFY2(store.insert(c, QStringLiteral("所有"), 0) > 0, qPrintable(store.lastError()));
        // Both calls build a ListQuery without running it; codes() executes it.
        const auto lq = pick ? CustomerStore::pickSearch(env.server(), text) : CustomerStore::search(env.server(), text);
        QCOMPARE(codes(env.server(), lq), expected);
    }

    void insertFilesUnderNodeAndAncestors_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("caption");
        // The expected values of jiid, fid and fid2 to fid8: the node itself, then its ancestors
        // from the nearest upwards, then zeros. Node 7 lies under 3, which lies under 1, giving 7,
        // 3, 1 and six zeros.
        QTest::addColumn<QVariantList>("filing");
        QTest::newRow("depth 3") << 7 << "苏州" << QVariantList{7, 3, 1, 0, 0, 0, 0, 0, 0};
        QTest::newRow("top level") << 9 << "华南" << QVariantList{9, 0, 0, 0, 0, 0, 0, 0, 0};
        // Node 0 has no row in jf_qyb. A customer filed there gets zeros throughout but still
        // keeps the caption passed in.
        QTest::newRow("root") << 0 << "所有" << QVariantList{0, 0, 0, 0, 0, 0, 0, 0, 0};
    }

    void insertFilesUnderNodeAndAncestors()
    {
        QFETCH(int, node);
        QFETCH(QString, caption);
        QFETCH(QVariantList, filing);
        TestEnv env;
        categories(env.server());
        CustomerStore store(env.server());
        CustomerStore::Record r = customer(QStringLiteral("20001"), QStringLiteral("苏州精密机械"), QStringLiteral("13812345678"));
        r.zdkhbh = QStringLiteral("20001");
        QVERIFY(store.insert(r, caption, node) > 0);
        const QSqlRecord rec = row(env.server(), QStringLiteral("20001"));
        QCOMPARE(rec.value("lb").toString(), caption);
        // The record carries no mnemonic, so the store must have made it from the name: 苏州精密机械
        // gives szjmjx.
        QCOMPARE(rec.value("pyzjh").toString(), QStringLiteral("szjmjx"));
        QCOMPARE(rec.value("jf").toDouble(), 0.0);
        QCOMPARE(rec.value("zdkhbh").toString(), QStringLiteral("20001"));
        QVariantList got;
        // The order of this list must match that of the filing column: the node first, then from
        // its parent upwards.
        for (const char *c : {"jiid", "fid", "fid2", "fid3", "fid4", "fid5", "fid6", "fid7", "fid8"})
            got << rec.value(QLatin1String(c)).toInt();
        QCOMPARE(got, filing);
    }

    void insertRefusesTakenCodeAndEmptyKeys()
    {
        TestEnv env;
        CustomerStore store(env.server());
        QVERIFY(store.insert(customer("20001", "上海机床"), QStringLiteral("所有"), 0) > 0);
        // A successful insert returns a positive key, so 0 can stand for a refusal.
        QCOMPARE(store.insert(customer("20001", "另一个"), QStringLiteral("所有"), 0), 0);
        QCOMPARE(store.lastFailure(), CustomerStore::Failure::CodeTaken);
        QCOMPARE(store.lastFailureText(), QStringLiteral("客户编号“20001”已被其他客户使用，请换一个编号。"));
        QCOMPARE(store.insert(customer("", "无编号"), QString(), 0), 0);
        QCOMPARE(store.lastFailureText(), QStringLiteral("客户编号不能为空！"));
        QCOMPARE(store.insert(customer("20002", ""), QString(), 0), 0);
        QCOMPARE(store.lastFailureText(), QStringLiteral("客户名称不能为空！"));
        CustomerStore::Record longAddress = customer("20003", "苏州精密");
        // One character over the limit of 200 named in the message.
        longAddress.khdz = QString(201, QChar(0x8def));
        QCOMPARE(store.insert(longAddress, QString(), 0), 0);
        QCOMPARE(store.lastFailureText(), QStringLiteral("客户地址不能超过200个字符。"));
        // Of the five inserts the first alone may leave a row; the four refused ones must write
        // nothing.
        QCOMPARE(count(env.server()), 1);
    }

    void updateByIidKeepsWhatTheFormDoesNotCarry()
    {
        TestEnv env;
        categories(env.server());
        fullCustomer(env.server(), QStringLiteral("20007"));
        CustomerStore store(env.server());
        // The key has to be fetched while the old code is still stored. The update below changes
        // the code, and the row is then identified by iid.
        const int iid = store.iidByCode(QStringLiteral("20007"));
        QVERIFY(iid > 0);
        CustomerStore::Record r;
        QVERIFY(store.load(iid, &r));
        // Shows that load() does read the bank fields. Without this, clearing them below would
        // prove nothing, as they might have been blank already.
        QCOMPARE(r.khyh, QStringLiteral("工商银行园区支行"));
        // what the editor sends: the code changed too, bank fields blank, no generated number
        r.khbh = QStringLiteral("S-007");
        r.khmc = QStringLiteral("苏州精密机械有限公司");
        r.lxdh = QStringLiteral("0512-66880000");
        // Blank bank fields and a blank zdkhbh mean "leave as stored" to update(). It follows that
        // this call cannot be used to empty those columns.
        r.khyh.clear();
        r.gszh.clear();
        r.gssh.clear();
        r.zdkhbh.clear();
        QVERIFY2(store.update(iid, r), qPrintable(store.lastError()));
        const QSqlRecord rec = row(env.server(), QStringLiteral("S-007"));
        // The same iid under the new code shows that the row was changed in place and not replaced
        // by a new one.
        QCOMPARE(rec.value("iid").toInt(), iid);
        QCOMPARE(rec.value("khmc").toString(), QStringLiteral("苏州精密机械有限公司"));
        // The mnemonic has to follow the new name: 苏州精密机械有限公司 gives szjmjxyxgs.
        QCOMPARE(rec.value("pyzjh").toString(), QStringLiteral("szjmjxyxgs"));
        QCOMPARE(rec.value("lxdh").toString(), QStringLiteral("0512-66880000"));
        QCOMPARE(rec.value("jf").toDouble(), 120.5);
        QCOMPARE(rec.value("khyh").toString(), QStringLiteral("工商银行园区支行"));
        QCOMPARE(rec.value("gszh").toString(), QStringLiteral("6222020402001234"));
        QCOMPARE(rec.value("gssh").toString(), QStringLiteral("91320594MA1"));
        QCOMPARE(rec.value("zdkhbh").toString(), QStringLiteral("20007"));
        // The category caption and nodes stay too: an update does not refile the customer.
        QCOMPARE(rec.value("lb").toString(), QStringLiteral("苏州"));
        QCOMPARE(rec.value("jiid").toInt(), 7);
        QCOMPARE(rec.value("fid2").toInt(), 1);
    }

    void updateRefusesAnotherCustomersCode()
    {
        TestEnv env;
        CustomerStore store(env.server());
        const int a = store.insert(customer("20001", "上海机床"), QStringLiteral("所有"), 0);
        const int b = store.insert(customer("20002", "杭州轴承"), QStringLiteral("所有"), 0);
        QVERIFY(a > 0 && b > 0);
        // Customer b asks for the code of customer a. The update must fail as a whole and leave a
        // unchanged, which the name check two lines down confirms.
        QVERIFY(!store.update(b, customer("20001", "杭州轴承")));
        QCOMPARE(store.lastFailure(), CustomerStore::Failure::CodeTaken);
        QCOMPARE(row(env.server(), "20001").value("khmc").toString(), QStringLiteral("上海机床"));
        QVERIFY(store.update(b, customer("20002", "杭州轴承厂")));   // its own code is no conflict
        QVERIFY(store.remove(b));
        // Updating a removed customer must report Missing and must not create the row again. The
        // final count of 1 is customer a.
        QVERIFY(!store.update(b, customer("20002", "杭州轴承厂")));
        QCOMPARE(store.lastFailure(), CustomerStore::Failure::Missing);
        QCOMPARE(count(env.server()), 1);
    }

    void proposeCode_data()
    {
        QTest::addColumn<QStringList>("generated");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QStringList{} << QStringList{} << "20001";
        // The proposal follows the highest generated number, 20099, whatever the order of
        // insertion, and carries over to 20100.
        QTest::newRow("after 20099") << QStringList{"20099", "20005"} << QStringList{} << "20100";
        // a code typed by hand that a proposal would repeat is stepped over
        QTest::newRow("typed code in the way") << QStringList{"20099"} << QStringList{"20100", "20101"} << "20102";
    }

    void proposeCode()
    {
        QFETCH(QStringList, generated);
        QFETCH(QStringList, typed);
        QFETCH(QString, expected);
        TestEnv env;
        CustomerStore store(env.server());
        for (const QString &g : generated) {
            CustomerStore::Record r = customer(g, QStringLiteral("客户") + g);
            // This is what marks a code as generated. The typed codes below are inserted with
            // zdkhbh left empty.
            r.zdkhbh = g;
            QVERIFY(store.insert(r, QStringLiteral("所有"), 0) > 0);
        }
        for (const QString &t : typed)
            QVERIFY(store.insert(customer(t, QStringLiteral("客户") + t), QStringLiteral("所有"), 0) > 0);
        QCOMPARE(store.proposeCode(), expected);
        // Asking twice gives the same code because nothing is reserved. Two callers can therefore
        // hold the same proposal until one of them inserts, and the other is then refused with
        // CodeTaken.
        QCOMPARE(store.proposeCode(), expected);   // a proposal takes nothing
    }

    void importUpdatesReadColumnsOnly()
    {
        TestEnv env;
        categories(env.server());
        fullCustomer(env.server(), QStringLiteral("20007"));
        CustomerStore store(env.server());
        QList<CustomerStore::ImportRow> rows;
        // An import row holds the sheet row number, code, name, address, contact, telephone and
        // note. Numbering starts at 2 because the heading takes sheet row 1.
        rows.append({2, "20007", "苏州精密机械有限公司", "新地址", "赵六", "13812345678", "年度客户"});
        rows.append({3, "30001", "宁波模具", "北仑区", "钱七", "0574-8888", ""});
        // Repeats the code of the row before it, so it must find the customer just inserted and
        // update it. That gives one insert and two updates from three rows.
        rows.append({4, "30001", "宁波模具厂", "北仑区大港路", "钱七", "0574-8899", "第二行更新第一行"});
        QList<int> progress;
        // The category applies to new customers only: 30001 goes to node 9, while 20007 stays
        // under 7. The callback receives the number of rows done, 1 to 3, and not the sheet row
        // numbers 2 to 4.
        const auto result = store.importRows(rows, QStringLiteral("华南"), 9, [&](int n) { progress << n; });
        QCOMPARE(result.inserted, 1);
        QCOMPARE(result.updated, 2);
        QCOMPARE(result.failed, 0);
        QVERIFY(!result.aborted);
        QCOMPARE(progress, (QList<int>{1, 2, 3}));
        QSqlRecord old = row(env.server(), "20007");
        QCOMPARE(old.value("khmc").toString(), QStringLiteral("苏州精密机械有限公司"));
        QCOMPARE(old.value("khdz").toString(), QStringLiteral("新地址"));
        QCOMPARE(old.value("lxr").toString(), QStringLiteral("赵六"));
        QCOMPARE(old.value("lxdh").toString(), QStringLiteral("13812345678"));
        QCOMPARE(old.value("bzsm").toString(), QStringLiteral("年度客户"));
        QCOMPARE(old.value("pyzjh").toString(), QStringLiteral("szjmjxyxgs"));
        // Columns an import row does not carry. They were filled by fullCustomer(), so a blank one
        // means the import has overwritten it.
        for (const char *kept : {"czhm", "khyh", "gszh", "gssh", "zdkhbh", "lb"})
            QVERIFY2(!old.value(QLatin1String(kept)).toString().isEmpty(), kept);
        QCOMPARE(old.value("jf").toDouble(), 120.5);
        QCOMPARE(old.value("jiid").toInt(), 7);
        QSqlRecord added = row(env.server(), "30001");
        QCOMPARE(added.value("khmc").toString(), QStringLiteral("宁波模具厂"));
        QCOMPARE(added.value("bzsm").toString(), QStringLiteral("第二行更新第一行"));
        QCOMPARE(added.value("lb").toString(), QStringLiteral("华南"));
        QCOMPARE(added.value("jiid").toInt(), 9);
        // A new customer gets no fax number, since the import row has no place for one.
        QCOMPARE(added.value("czhm").toString(), QString());
        QCOMPARE(count(env.server()), 2);
    }

    // A row the database refuses is undone alone; the rows around it, in the same
    // transaction and in the next ones, stay.
    void importFailedRowIsRolledBackAlone()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        // The trigger makes the database itself refuse the name 拒收, which is neither empty nor too
        // long and so passes the limits on names. PostgreSQL needs a trigger function for this,
        // whereas SQLite can raise the error in the trigger body.
        if (SqlDialect::isPostgres(db)) {
            QVERIFY(TestEnv::exec(db, QStringLiteral(
                "CREATE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN IF NEW.khmc = '拒收' THEN "
                "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")));
            QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT OR UPDATE ON dd_khmcb "
                                                     "FOR EACH ROW EXECUTE FUNCTION refuse_bad()")));
        } else {
            QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON dd_khmcb "
                                                     "WHEN NEW.khmc = '拒收' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        CustomerStore store(db);
        QList<CustomerStore::ImportRow> rows;
        for (int i = 0; i < 7; ++i) {
            // Gives the codes 40000 to 40006 in sheet rows 2 to 8. The refused name falls on i =
            // 2, that is code 40002 in sheet row 4.
            const QString code = QStringLiteral("4000%1").arg(i);
            rows.append({i + 2, code, i == 2 ? QStringLiteral("拒收") : QStringLiteral("客户") + code, "", "", "", ""});
        }
        // 4 + 100 = 104 characters, over the limit of 100, so this row fails for its length and
        // not through the trigger.
        rows.append({9, "40009", "名称很长" + QString(100, QChar(0x957f)), "", "", "", ""});
        // An empty progress function is accepted. The last argument, 3, is smaller than the eight
        // rows, so the import spans several transactions. In PostgreSQL a failed statement blocks
        // the rest of its transaction until a rollback, so the refused row must be undone
        // separately for its neighbours to survive.
        const auto result = store.importRows(rows, QStringLiteral("所有"), 0, {}, 3);
        QCOMPARE(result.inserted, 6);
        QCOMPARE(result.failed, 2);
        QVERIFY(!result.aborted);
        QCOMPARE(result.problems.size(), 2);
        // Only the start is compared, because the rest of the message depends on the database
        // engine. The length message below is the store's own and is compared in full.
        QVERIFY(result.problems[0].startsWith(QStringLiteral("第4行：")));
        QCOMPARE(result.problems[1], QStringLiteral("第9行：客户名称不能超过100个字符。"));
        QCOMPARE(count(db), 6);
        QVERIFY(row(db, "40002").isEmpty());
        // 40006 comes after the refused row, so finding it shows that the import carried on.
        QVERIFY(!row(db, "40006").isEmpty());
    }
};

QTEST_MAIN(TestDbCustomerStore)
#include "test_db_customerstore.moc"
