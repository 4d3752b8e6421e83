#include "app/helpers/tlistgrid.h"
#include "core/categoryfiling.h"
#include "core/sqldialect.h"
#include "core/textsearch.h"
#include "testenv.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
using Ids = QList<int>;

Ids ids(QSqlQuery &q)
{
    Ids out;
    while (q.next())
        out << q.value(0).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

Ids select(QSqlDatabase db, const QString &sql, const QVariantMap &values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        qWarning() << sql << q.lastError().text();
        return {-1};
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        if (sql.contains(it.key()))
            q.bindValue(it.key(), it.value());
    if (!q.exec()) {
        qWarning() << sql << q.lastError().text();
        return {-1};
    }
    return ids(q);
}

// Name, mnemonic, model-and-size: wildcards, Chinese, cased letters of several scripts, the
// Kelvin sign and the long s (which Unicode folds to k and s), a backslash, NULLs.
const char *const kMaterials[][3] = {
    {"45#圆钢Φ20", "45#ygΦ20", "Φ20"},
    {"不锈钢板 304", "bxgb 304", "δ3×1220"},
    {"100%纯铜", "100%ct", "T2"},
    {"铜_棒 T2", "t_b t2", "Φ8"},
    {"钢材_A", "gc_a", nullptr},
    {"STEEL plate", "steel plate", "2mm"},
    {"steel BAR", nullptr, "Φ12"},
    {"Ästhetik-Blech", "ästhetik", "ÄÖÜ"},
    {"\u212A型钢", "kxg", "K25"},
    {"\u017Ftahl", "stahl", nullptr},
    {"a\\b路径", "a\\blj", "\\\\"},
    {nullptr, nullptr, nullptr},
    {"", "", ""},
    {"圆钢", "yg", "Φ30"},
};
}

class TestDbListQueries : public QObject
{
    Q_OBJECT

    static QSqlDatabase server() { return QSqlDatabase::database(QStringLiteral("adoacccon"), false); }

    static QVariant text(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType(QMetaType::QString)); }

    // through the triggers: inserts, one rename, one delete
    static void materials(QSqlDatabase db)
    {
        for (const auto &m : kMaterials)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, pyzjh, xhgg) VALUES (?, ?, ?)"),
                                  {text(m[0]), text(m[1]), text(m[2])}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE g_ycljgb SET clmcgg = ? WHERE clmcgg = ?"),
                              {QStringLiteral("圆钢Φ30 调质"), QStringLiteral("圆钢")}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, pyzjh) VALUES (?, ?)"),
                              {QStringLiteral("已删除的钢材_A"), QStringLiteral("ysc")}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("DELETE FROM g_ycljgb WHERE pyzjh = ?"), {QStringLiteral("ysc")}));
    }

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void searchGivesTheRowsOfAPlainLike_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("indexed");   // SQLite: the text index narrows the rows
        QTest::newRow("chinese, one character") << "钢" << false;
        QTest::newRow("chinese, two") << "圆钢" << false;
        QTest::newRow("chinese, three") << "圆钢Φ" << true;
        QTest::newRow("digits") << "304" << true;
        QTest::newRow("percent as typed") << "100%" << true;
        QTest::newRow("percent first") << "%纯铜" << false;
        QTest::newRow("underscore joins") << "铜_棒" << false;
        QTest::newRow("underscore in a run") << "材_A" << false;
        QTest::newRow("wildcard between runs") << "不锈%304" << true;
        QTest::newRow("ascii, any case") << "STEEL" << true;
        QTest::newRow("ascii with space") << "eel p" << true;
        QTest::newRow("letter k") << "k型钢" << true;
        QTest::newRow("letter s") << "stahl" << true;
        QTest::newRow("cased non-ascii") << "äst" << true;
        QTest::newRow("backslash") << "a\\b" << true;
        QTest::newRow("lone backslash") << "\\" << false;
        QTest::newRow("nothing typed") << "" << false;
        QTest::newRow("only a wildcard") << "%" << false;
        QTest::newRow("no match") << "不存在的材料" << true;
        QTest::newRow("quote") << "\"钢\"材" << true;
    }

    void searchGivesTheRowsOfAPlainLike()
    {
        QFETCH(QString, text);
        QFETCH(bool, indexed);
        TestEnv env;
        QSqlDatabase db = server();
        materials(db);
        const bool pg = SqlDialect::isPostgres(db);
        const QStringList cols{QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")};

        // the reference: LIKE '%text%' on every row, "%" and "_" wildcards, nothing else
        const QString plain = pg ? QStringLiteral("SELECT iid FROM g_ycljgb WHERE clmcgg ILIKE :p0 ESCAPE '' OR "
                                                  "pyzjh ILIKE :p1 ESCAPE '' OR xhgg ILIKE :p2 ESCAPE ''")
                                 : QStringLiteral("SELECT iid FROM g_ycljgb WHERE clmcgg LIKE :p0 OR pyzjh LIKE :p1 OR xhgg LIKE :p2");
        const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
        const Ids expected = select(db, plain, {{QStringLiteral(":p0"), pattern}, {QStringLiteral(":p1"), pattern},
                                                {QStringLiteral(":p2"), pattern}});
        QVERIFY(!expected.contains(-1));

        const TTextCondition c = TextSearch::contains(db, QStringLiteral("g_ycljgb"), cols, text);
        QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.where, c.values), expected);
        if (!pg)
            QCOMPARE(!c.indexedWhere.isEmpty(), indexed);
        if (!c.indexedWhere.isEmpty())
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.indexedWhere, c.values), expected);
        if (!c.countSql.isEmpty()) {
            QSqlQuery q(db);
            QVERIFY(q.prepare(c.countSql));
            for (auto it = c.values.begin(); it != c.values.end(); ++it)
                if (c.countSql.contains(it.key()))
                    q.bindValue(it.key(), it.value());
            QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
            QCOMPARE(q.value(0).toInt(), expected.size());
        }
        if (pg) {
            // the same through the trigram indexes
            QVERIFY(TestEnv::exec(db, QStringLiteral("SET enable_seqscan = off")));
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.where, c.values), expected);
            QVERIFY(TestEnv::exec(db, QStringLiteral("SET enable_seqscan = on")));
        }

        // and as the list shows it: count and rows
        TGridQuery g;
        g.columns = QStringLiteral("iid, clmcgg");
        g.from = QStringLiteral("g_ycljgb");
        g.where = c.where;
        g.indexedWhere = c.indexedWhere;
        g.countSql = c.countSql;
        g.values = c.values;
        g.orderBy = QStringLiteral("clmcgg");
        TListGrid grid;
        QVERIFY2(grid.setQuery(db, g), qPrintable(grid.lastError()));
        QCOMPARE(grid.rowCount(), expected.size());
        Ids shown;
        for (int r = 0; r < grid.rowCount(); ++r)
            shown << grid.value(r, QStringLiteral("iid")).toInt();
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, expected);
    }

    // A category's records are a range of the filing path: the same records as the filing
    // columns name, and on SQLite found through the path index with and without statistics.
    void categoryRangeMatchesTheFilingColumns()
    {
        TestEnv env;
        QSqlDatabase db = server();
        // 1 › 3 › 7 › 12, 1 › 30, 2; IDs chosen so that text order and number order differ
        const int cats[][2] = {{1, 0}, {3, 1}, {7, 3}, {12, 7}, {30, 1}, {2, 0}, {31, 2}};
        for (const auto &c : cats)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2) VALUES (?, ?, ?)"),
                                  {c[0], c[1], QStringLiteral("类%1").arg(c[0])}));
        int n = 0;
        for (int node : {12, 7, 7, 3, 30, 30, 1, 2, 31, 0}) {
            const TCategoryFiling f = CategoryFilingOf(db, QStringLiteral("jf_qybcl"), node);
            QVariantList v{QStringLiteral("料%1").arg(++n)};
            v << f.values();
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, jiid, fid, fid2, fid3, fid4, fid5, fid6, "
                                                     "fid7, fid8) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                  v));
        }
        // rows filed before the whole chain was kept: node and parent only, or the node alone
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, jiid, fid) VALUES ('旧料1', 12, 7)")));
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, jiid, fid, fid2) VALUES ('旧料2', 30, 0, 0)")));
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, jiid) VALUES ('旧料3', 7)")));
        for (bool analysed : {false, true}) {
            if (analysed)
                // these tables only: a bare ANALYZE on the server also visits other tests' schemas
                for (const char *table : {"g_ycljgb", "jf_qybcl"})
                    QVERIFY(TestEnv::exec(db, QStringLiteral("ANALYZE %1").arg(QLatin1String(table))));
            for (const auto &c : cats) {
                const int node = c[0];
                const TCategoryCondition cond = CategoryCondition(db, QStringLiteral("jf_qybcl"), QStringLiteral("g_ycljgb"), node, QStringLiteral("g."));
                QStringList any;
                for (const QString &col : TCategoryFiling::columns())
                    any << QStringLiteral("g.%1 = :n").arg(col);
                const Ids expected = select(db, QStringLiteral("SELECT iid FROM g_ycljgb g WHERE ") + any.join(" OR "),
                                            {{QStringLiteral(":n"), node}});
                QVERIFY(!expected.isEmpty());
                QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb g WHERE ") + cond.sql, cond.values), expected);
                const TCategoryCondition plain = CategoryCondition(db, QStringLiteral("jf_qybcl"), QStringLiteral("g_ycljgb"), node);
                QSqlQuery count(db);
                QVERIFY(count.prepare(plain.countSql()));
                plain.bindTo(count);
                QVERIFY2(count.exec() && count.next(), qPrintable(count.lastError().text()));
                QCOMPARE(count.value(0).toInt(), expected.size());
                if (SqlDialect::isPostgres(db))
                    continue;
                QSqlQuery plan(db);
                QVERIFY(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT iid FROM g_ycljgb g WHERE %1 ORDER BY iid").arg(cond.sql)));
                cond.bindTo(plan);
                QVERIFY(plan.exec());
                QString detail;
                while (plan.next())
                    detail += plan.value(3).toString() + QLatin1Char('\n');
                QVERIFY2(detail.contains(QStringLiteral("g_ycljgb_path")), qPrintable(detail));
            }
        }
        QVERIFY(CategoryCondition(db, QStringLiteral("jf_qybcl"), QStringLiteral("g_ycljgb"), 0).isAll());
    }
};

QTEST_MAIN(TestDbListQueries)
#include "test_db_listqueries.moc"
