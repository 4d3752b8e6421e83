#include "tests/core/data/textsearchkit.h"
#include "app/helpers/tlistgrid.h"
#include "core/lists/categoryfiling.h"
#include "core/reference/customerstore.h"
#include "core/lists/listquery.h"
#include "core/data/sqldialect.h"
#include "testenv.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace TextSearchKit;

class TestDbListQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    // The customer search: a code that begins with the text, a name or mnemonic that contains
    // it; the text index names the candidates of both.
    void customerSearchThroughTheTextIndex()
    {
        TestEnv env;
        QSqlDatabase db = server();
        const char *const customers[][3] = {
            {"HD001", "华东机械厂", "hdjxc"}, {"hd-2", "上海华东电器", "shhddq"}, {"H%1", "东风", "df"},
            {"X9", "西北重工", "xbzg"},       {"HX", nullptr, nullptr},           {"Z1", "华 东", "hd"}};
        for (const auto &c : customers)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc, pyzjh) VALUES (?, ?, ?)"),
                                  {TextSearchKit::text(c[0]), TextSearchKit::text(c[1]), TextSearchKit::text(c[2])}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE dd_khmcb SET khmc = ? WHERE khbh = ?"),
                              {QStringLiteral("华东西北"), QStringLiteral("X9")}));
        // two and one Chinese characters, a code in lower case, a code with "%", three characters
        for (const QString text : {QStringLiteral("华东"), QStringLiteral("东"), QStringLiteral("hd"),
                                   QStringLiteral("H%1"), QStringLiteral("华东机")}) {
            for (const TListSource &source : {CustomerStore::listSource(), CustomerStore::pickSource()}) {
                const TGridQuery q = ListQuery::search(db, source, text);
                // PostgreSQL's trigram indexes serve three characters and more by themselves
                QCOMPARE(!q.indexedWhere.isEmpty(), !SqlDialect::isPostgres(db) || longestRun(text, false) < 3);
                const Ids expected = select(db, QStringLiteral("SELECT iid FROM dd_khmcb WHERE ") + q.where, q.values);
                QVERIFY2(!expected.isEmpty() && !expected.contains(-1), qPrintable(text));
                if (!q.indexedWhere.isEmpty())
                    QCOMPARE(select(db, QStringLiteral("SELECT iid FROM dd_khmcb WHERE ") + q.indexedWhere, q.values),
                             expected);
                if (!q.countSql.isEmpty())
                    QCOMPARE(count(db, q.countSql, q.values), int(expected.size()));
                // SQLite counts two characters from the grams alone
                if (!SqlDialect::isPostgres(db) && !text.contains(QLatin1Char('%')) && longestRun(text, false) <= 2)
                    QVERIFY2(!q.countSql.isEmpty(), qPrintable(text));
            }
        }
        // nothing typed: every customer (each has a code), counted without a pattern per row
        for (const TListSource &source : {CustomerStore::listSource(), CustomerStore::pickSource()}) {
            const TGridQuery q = ListQuery::search(db, source, QString());
            QVERIFY(!q.countSql.isEmpty());
            QCOMPARE(count(db, q.countSql, q.values), 6);
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM dd_khmcb WHERE ") + q.where, q.values).size(), 6);
        }
    }

    // The customers' list among thousands of ordinary customers: a common text (a code's
    // beginning and a name's part) is read as a plain search reads it, its first screen in
    // the list's order before its count; rare ones still through the index, counted first
    // when so few that the first rows of the order seldom hold a screen of them, else also
    // shown from the first rows of the order before their count. Every one lists and counts
    // the rows of a plain LIKE.
    void commonCustomerSearchesListTheRowsOfAPlainLike()
    {
        TestEnv env;
        QSqlDatabase db = server();
        const bool pg = SqlDialect::isPostgres(db);
        QVERIFY(TestEnv::exec(
            db, QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc, pyzjh, lxdh) WITH RECURSIVE s(n) AS "
                               "(SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 5100) SELECT 'K' || "
                               "(100000 + n), CASE WHEN n % 50 = 0 THEN '华东机械' WHEN n % 20 = 1 THEN "
                               "'华中重工' ELSE '普通客户' END || n, 'ptkh' || n, '0571-8' || n FROM s")));
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc, pyzjh) VALUES (?, ?, ?)"),
                              {QStringLiteral("X9"), QStringLiteral("西北重工 k"), QStringLiteral("xbzg")}));
        // PostgreSQL: the gram index's statistics say which grams are common
        if (pg)
            QVERIFY(TestEnv::exec(db, QStringLiteral("ANALYZE dd_khmcb")));
        // (text, found through the index, counted before its first screen): 华东 is in 2 % of
        // the rows, 华中 in 5 %
        const QList<std::tuple<QString, bool, bool>> searches{
            {QStringLiteral("普通"), false, false}, {QStringLiteral("K"), false, false},
            {QStringLiteral("k"), false, false},    {QStringLiteral("客"), false, false},
            {QStringLiteral("华东"), true, true},   {QStringLiteral("西北"), true, true},
            {QStringLiteral("华中"), true, false}};
        for (const auto &[text, indexed, countedFirst] : searches) {
            TListSource source = CustomerStore::listSource();
            source.columns = QStringLiteral("iid, khbh, khmc, pyzjh");
            const TGridQuery q = ListQuery::search(db, source, text);
            QVERIFY2(q.indexedWhere.isEmpty() != indexed, qPrintable(text));
            const QString rows = QStringLiteral("SELECT iid FROM dd_khmcb WHERE ") + q.where;
            const Ids expected = select(db, rows, q.values);
            QVERIFY2(!expected.isEmpty() && !expected.contains(-1), qPrintable(text));
            TListGrid grid;
            QVERIFY2(grid.setQuery(db, q, TListPager::Count::Later), qPrintable(grid.lastError()));
            // the first screen: the first rows in the list's order
            const int first = grid.rowCount();
            QCOMPARE(grid.gridModel()->counted(), expected.size() < TListPager::BlockRows || countedFirst);
            QVERIFY(first == expected.size() || first == TListPager::BlockRows);
            QSqlQuery ordered(db);
            QVERIFY(ordered.prepare(rows + QStringLiteral(" ORDER BY khbh, khmc, iid")));
            for (auto it = q.values.begin(); it != q.values.end(); ++it)
                if (rows.contains(it.key()))
                    ordered.bindValue(it.key(), it.value());
            QVERIFY(ordered.exec());
            for (int r = 0; r < first && ordered.next(); ++r)
                QCOMPARE(grid.value(r, QStringLiteral("iid")).toInt(), ordered.value(0).toInt());
            // then the count and every row
            QVERIFY(grid.gridModel()->countRows());
            QCOMPARE(grid.rowCount(), int(expected.size()));
            Ids shown;
            for (int r = 0; r < grid.rowCount(); ++r)
                shown << grid.value(r, QStringLiteral("iid")).toInt();
            std::sort(shown.begin(), shown.end());
            QCOMPARE(shown, expected);
        }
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
            QVERIFY(
                TestEnv::exec(db,
                              QStringLiteral("INSERT INTO g_ycljgb (clmcgg, jiid, fid, fid2, fid3, fid4, fid5, fid6, "
                                             "fid7, fid8) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              v));
        }
        // rows filed before the whole chain was kept: node and parent only, or the node alone
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, jiid, fid) VALUES ('旧料1', 12, 7)")));
        QVERIFY(TestEnv::exec(
            db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, jiid, fid, fid2) VALUES ('旧料2', 30, 0, 0)")));
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, jiid) VALUES ('旧料3', 7)")));
        for (bool analysed : {false, true}) {
            if (analysed)
                // these tables only: a bare ANALYZE on the server also visits other tests' schemas
                for (const char *table : {"g_ycljgb", "jf_qybcl"})
                    QVERIFY(TestEnv::exec(db, QStringLiteral("ANALYZE %1").arg(QLatin1String(table))));
            for (const auto &c : cats) {
                const int node = c[0];
                const TCategoryCondition cond = CategoryCondition(db, QStringLiteral("jf_qybcl"),
                                                                  QStringLiteral("g_ycljgb"), node, QStringLiteral("g."));
                QStringList any;
                for (const QString &col : TCategoryFiling::columns())
                    any << QStringLiteral("g.%1 = :n").arg(col);
                const Ids expected = select(db, QStringLiteral("SELECT iid FROM g_ycljgb g WHERE ") + any.join(" OR "),
                                            {{QStringLiteral(":n"), node}});
                QVERIFY(!expected.isEmpty());
                QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb g WHERE ") + cond.sql, cond.values), expected);
                const TCategoryCondition plain =
                    CategoryCondition(db, QStringLiteral("jf_qybcl"), QStringLiteral("g_ycljgb"), node);
                QSqlQuery count(db);
                QVERIFY(count.prepare(plain.countSql()));
                plain.bindTo(count);
                QVERIFY2(count.exec() && count.next(), qPrintable(count.lastError().text()));
                QCOMPARE(count.value(0).toInt(), expected.size());
                if (SqlDialect::isPostgres(db))
                    continue;
                QSqlQuery plan(db);
                QVERIFY(plan.prepare(
                    QStringLiteral("EXPLAIN QUERY PLAN SELECT iid FROM g_ycljgb g WHERE %1 ORDER BY iid").arg(cond.sql)));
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
