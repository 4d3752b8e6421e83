/*
 * Checks that a text search gives the same rows as a plain LIKE '%text%', whichever route it takes
 * to them. Materials go into g_ycljgb through ordinary SQL, TextSearch::contains builds a
 * condition for a text, and the ids selected with it are compared with those of a reference query.
 * A condition holds a plain where, sometimes an indexed one and sometimes a count statement, and
 * one set of bound values serves them. Later tests add thousands of similar rows, change rows
 * between searches, or set the schema version back and reopen the database so that the upgrade
 * runs.
 */
#include "tests/core/data/textsearchkit.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/sqldialect.h"
#include "core/data/tdbhouse.h"
#include "core/data/textsearch.h"
#include "testenv.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace TextSearchKit;

namespace {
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

// A failed QVERIFY or QCOMPARE returns from the function it stands in. Inside a helper or a lambda
// that is not the test itself, so the test runs on unless it asks QTest::currentTestFailed().
class TestDbTextSearch : public QObject
{
    Q_OBJECT

    // through the triggers: inserts, one rename, one delete
    static void materials(QSqlDatabase db)
    {
        // The values are bound, not pasted into the SQL, so the wildcards, quotes and backslashes
        // in them reach the table unchanged.
        for (const auto &m : kMaterials)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, pyzjh, xhgg) VALUES (?, ?, ?)"),
                                  {text(m[0]), text(m[1]), text(m[2])}));
        // The comparison is on the whole value: "45#圆钢Φ20" keeps its name and just the last row,
        // "圆钢", is renamed. That row must then be found under the new characters "调质" as well as
        // the old ones.
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE g_ycljgb SET clmcgg = ? WHERE clmcgg = ?"),
                              {QStringLiteral("圆钢Φ30 调质"), QStringLiteral("圆钢")}));
        // This row exists to be deleted again. Its name ends in "钢材_A", so index entries left
        // behind by the delete would point to a row that is gone, right where the search for "材_A"
        // looks. The 14 rows of kMaterials remain.
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, pyzjh) VALUES (?, ?)"),
                              {QStringLiteral("已删除的钢材_A"), QStringLiteral("ysc")}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("DELETE FROM g_ycljgb WHERE pyzjh = ?"), {QStringLiteral("ysc")}));
    }

    // Ordinary materials by the thousand: "普通材料" in nearly every row, so that its grams are
    // common ones that a scan finds sooner than the index.
    static void commonMaterials(QSqlDatabase db, int rows = 5100)
    {
        // One statement makes the rows by counting n from 1 to the number asked for. Row 17
        // becomes "普通材料17", "ptcl17", "Φ17", and row 50 gets "Φ0" because of the modulo. The space
        // in "n % 50" matters: arg() takes a percent sign directly followed by a digit for a place
        // marker.
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, pyzjh, xhgg, dj2) WITH RECURSIVE "
                                                 "s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                                                 "SELECT '普通材料' || n, 'ptcl' || n, 'Φ' || (n % 50), 15.25 FROM s")
                                      .arg(rows)));
    }

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void searchGivesTheRowsOfAPlainLike_data()
    {
        // Each row runs the test once, with a fresh TestEnv. The second column is compared on
        // SQLite only; on PostgreSQL just the rows and the count have to agree.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("indexed");   // SQLite: the text index narrows the rows
        QTest::newRow("chinese, one character") << "钢" << true;
        QTest::newRow("chinese, two") << "圆钢" << true;
        QTest::newRow("chinese, three") << "圆钢Φ" << true;
        QTest::newRow("digits") << "304" << true;
        // The percent sign stays a wildcard here, so the pattern is "%100%%" and means "contains
        // 100". The row "100%纯铜" matches, but not because of its own percent sign.
        QTest::newRow("percent as typed") << "100%" << true;
        QTest::newRow("percent first") << "%纯铜" << true;
        QTest::newRow("underscore joins") << "铜_棒" << true;
        QTest::newRow("underscore in a run") << "材_A" << true;
        // Two runs of plain characters, "不锈" and "304", with anything between them: "不锈钢板 304"
        // matches. The order of the runs counts, so an index lookup for both still has to be
        // followed by the LIKE.
        QTest::newRow("wildcard between runs") << "不锈%304" << true;
        QTest::newRow("ascii, any case") << "STEEL" << true;
        QTest::newRow("ascii with space") << "eel p" << true;
        QTest::newRow("letter k") << "k型钢" << true;
        QTest::newRow("letter s") << "stahl" << true;
        QTest::newRow("cased non-ascii") << "äst" << true;
        QTest::newRow("backslash") << "a\\b" << true;
        QTest::newRow("lone backslash") << "\\" << true;
        // Without one plain character there is nothing to look up, so no index condition is
        // expected here or for a lone "%". The pattern "%%" matches every value that is not NULL,
        // the empty string included, while a row whose three columns are NULL stays out.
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
        // The reference query differs by engine. PostgreSQL's LIKE minds the case, so ILIKE stands
        // in for it, and ESCAPE '' switches off the backslash, which is its default escape
        // character. SQLite's LIKE ignores the case of ASCII letters and has no escape character
        // unless one is named.
        const bool pg = SqlDialect::isPostgres(db);
        const QStringList cols{QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")};

        // the reference: LIKE '%text%' on every row, "%" and "_" wildcards, nothing else
        const QString plain =
            pg ? QStringLiteral("SELECT iid FROM g_ycljgb WHERE clmcgg ILIKE :p0 ESCAPE '' OR "
                                "pyzjh ILIKE :p1 ESCAPE '' OR xhgg ILIKE :p2 ESCAPE ''")
               : QStringLiteral("SELECT iid FROM g_ycljgb WHERE clmcgg LIKE :p0 OR pyzjh LIKE :p1 OR xhgg LIKE :p2");
        const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
        // The reference is built here without TextSearch, so a mistake in the condition cannot
        // repeat itself in what is expected.
        const Ids expected =
            select(db, plain,
                   {{QStringLiteral(":p0"), pattern}, {QStringLiteral(":p1"), pattern}, {QStringLiteral(":p2"), pattern}});
        QVERIFY(!expected.contains(-1));

        // The result offers up to three statements for one search: where can be used by itself,
        // while indexedWhere and countSql may be empty. Those that are given are run below and
        // must agree with the reference.
        const TTextCondition c = TextSearch::contains(db, QStringLiteral("g_ycljgb"), cols, text);
        QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.where, c.values), expected);
        if (!pg)
            QCOMPARE(!c.indexedWhere.isEmpty(), indexed);
        if (!c.indexedWhere.isEmpty())
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.indexedWhere, c.values), expected);
        // An empty countSql means that there is no shortcut for the count, which is allowed, so
        // the check is skipped then.
        if (!c.countSql.isEmpty()) {
            QSqlQuery q(db);
            QVERIFY(q.prepare(c.countSql));
            // The values serve the conditions as well as the count, and the count may use fewer of
            // them. Just the names that occur in its text are bound.
            for (auto it = c.values.begin(); it != c.values.end(); ++it)
                if (c.countSql.contains(it.key()))
                    q.bindValue(it.key(), it.value());
            QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
            QCOMPARE(q.value(0).toInt(), expected.size());
        }
        // On a table of 14 rows the planner would read the whole table whatever indexes there are.
        // With sequential scans discouraged it takes an index where one fits, which is what this
        // second comparison is for. The setting lasts for the session, so it is put back before
        // the grid runs its queries.
        if (pg) {
            // the same through the trigram indexes
            QVERIFY(TestEnv::exec(db, QStringLiteral("SET enable_seqscan = off")));
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.where, c.values), expected);
            QVERIFY(TestEnv::exec(db, QStringLiteral("SET enable_seqscan = on")));
        }

        // and as the list shows it: count and rows
        TGridQuery g;
        // The iid is among the columns so that the rows shown can be told apart and compared with
        // the reference by id, since two materials may have the same name.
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
        // The grid lists by clmcgg, so the ids arrive in name order and have to be sorted by
        // number before the lists can be compared.
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, expected);
    }

    // Texts whose grams stand in nearly every row are read as a plain search reads them
    // (SQLite: no index condition), rare ones beside them still through the index; every one
    // gives the rows and the count of a plain LIKE.
    void commonSearchesGiveTheRowsOfAPlainLike()
    {
        TestEnv env;
        QSqlDatabase db = server();
        materials(db);
        commonMaterials(db);
        const bool pg = SqlDialect::isPostgres(db);
        const QStringList cols{QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")};
        // The flag says whether SQLite should offer an index condition among these 5114 rows. "料1"
        // counts as common although it is not in every row: the numbers beginning with 1 are 1, 10
        // to 19, 100 to 199 and 1000 to 1999, together 1111 rows. In "普通%圆" one rare run is enough
        // to make the index worthwhile. "不存在" is found nowhere and so is as rare as can be.
        const QList<std::pair<QString, bool>> searches{
            {QStringLiteral("普通"), false},   {QStringLiteral("材"), false},  {QStringLiteral("普通材"), false},
            {QStringLiteral("普通%圆"), true}, {QStringLiteral("圆钢"), true}, {QStringLiteral("钢"), true},
            {QStringLiteral("pt"), false},     {QStringLiteral("料1"), false}, {QStringLiteral("不存在"), true}};
        for (const auto &[text, indexed] : searches) {
            const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
            const QString like = pg ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
            // The one name :p stands three times in the statement and is bound once, as the three
            // columns are compared with the same pattern.
            const Ids expected = select(
                db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE clmcgg %1 :p OR pyzjh %1 :p OR xhgg %1 :p").arg(like),
                {{QStringLiteral(":p"), pattern}});
            const TTextCondition c = TextSearch::contains(db, QStringLiteral("g_ycljgb"), cols, text);
            // The two sides differ exactly when the index condition is there and expected, or
            // missing and expected to be missing. The text is given as the message because the
            // loop has no data row to name it.
            if (!pg)
                QVERIFY2(c.indexedWhere.isEmpty() != indexed, qPrintable(text));
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.where, c.values), expected);
            if (!c.indexedWhere.isEmpty())
                QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.indexedWhere, c.values), expected);
            if (!c.countSql.isEmpty())
                QCOMPARE(count(db, c.countSql, c.values), int(expected.size()));
        }
    }

    // One and two characters through the gram index (three and more through the trigram
    // index): exactly the rows of a plain LIKE, wildcards typed or literal, before and after
    // rows are added, changed and deleted.
    void shortSearchesFollowRowChanges()
    {
        // the text, and whether its "%" and "_" are literal (the grid's find) or typed (a search box)
        struct Search {
            // This is the label that failure messages carry, together with the stage, since these
            // searches run in a loop and not as data rows.
            const char *what;
            QString text;
            bool literal;
        };
        // The same text can stand here twice, typed and literal: "0%纯" typed also finds a 0 with
        // other characters before the 纯, while literal it needs the percent sign itself. "特种" and
        // "鑫" match nothing in the first stage, which tests the empty result too.
        const Search searches[] = {
            {"one chinese", QStringLiteral("钢"), false},
            {"two chinese", QStringLiteral("圆钢"), false},
            {"two chinese, added later", QStringLiteral("特种"), false},
            {"three chinese", QStringLiteral("特种钢"), false},
            {"one latin", QStringLiteral("b"), false},
            {"one latin, upper", QStringLiteral("B"), false},
            {"two latin, mixed case", QStringLiteral("sT"), false},
            {"latin and chinese", QStringLiteral("Φ2"), false},
            {"digits", QStringLiteral("30"), false},
            {"percent typed", QStringLiteral("0%纯"), false},
            {"percent literal", QStringLiteral("0%纯"), true},
            {"percent alone, literal", QStringLiteral("%"), true},
            {"underscore typed", QStringLiteral("_棒"), false},
            {"underscore literal", QStringLiteral("_棒"), true},
            {"underscore alone, literal", QStringLiteral("_"), true},
            {"one character between wildcards", QStringLiteral("%铜%"), false},
            {"backslash literal", QStringLiteral("a\\"), true},
            {"space", QStringLiteral("l p"), false},
            {"cased non-ascii", QStringLiteral("Äs"), false},
            {"supplementary", QStringLiteral("\U00020BB7"), false},
            {"found nowhere", QStringLiteral("鑫"), false},
        };
        TestEnv env;
        QSqlDatabase db = server();
        materials(db);
        const bool pg = SqlDialect::isPostgres(db);
        const QStringList cols{QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")};
        bool commonRows = false;   // the index may leave a search to the scan
        // Compares one search with a reference made on the spot, so it can be called again after
        // the rows have changed. It holds db, cols and commonRows by reference and sees the value
        // commonRows has at the time of the call.
        const auto checkOne = [&](const QString &text, bool literal, const QString &stage) {
            QString pattern = text;
            // The backslash is doubled first; done last, it would also double the ones just put
            // before "%" and "_". A literal "0%纯" becomes "0\%纯". For typed text on PostgreSQL the
            // doubling alone is needed, because a single backslash there would escape the
            // character after it.
            if (literal)
                pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                    .replace(QLatin1Char('%'), QStringLiteral("\\%"))
                    .replace(QLatin1Char('_'), QStringLiteral("\\_"));
            else if (pg)
                pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
            // SQLite needs the escape character named, and only where the pattern was escaped.
            // PostgreSQL takes the backslash without being told, so nothing is added for it.
            const QString esc = pg ? QString() : literal ? QStringLiteral(" ESCAPE '\\'") : QString();
            const QString like = pg ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
            // Both place markers are filled by one arg() call: ":p%2" turns into ":p" or into ":p
            // ESCAPE '\'", so that each of the three comparisons carries its own ESCAPE clause.
            const Ids expected = select(db,
                                        QStringLiteral("SELECT iid FROM g_ycljgb WHERE clmcgg %1 :p%2 OR pyzjh %1 :p%2 "
                                                       "OR xhgg %1 :p%2")
                                            .arg(like, esc),
                                        {{QStringLiteral(":p"), pattern}});
            QVERIFY(!expected.contains(-1));
            const TTextCondition c =
                TextSearch::contains(db, QStringLiteral("g_ycljgb"), cols, text,
                                     literal ? TextSearch::Wildcards::Literal : TextSearch::Wildcards::Typed);
            // An index condition may be missing in two cases: on PostgreSQL when the longest run
            // of plain characters has three or more, and once the table is full of common rows.
            // Otherwise its absence would mean that the short search reads the whole table.
            QVERIFY2(!c.indexedWhere.isEmpty() || (pg && longestRun(text, literal) >= 3) || commonRows, qPrintable(stage));
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.where, c.values), expected);
            // PostgreSQL: the trigram indexes serve the plain condition itself
            const QString indexed = c.indexedWhere.isEmpty() ? c.where : c.indexedWhere;
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + indexed, c.values), expected);
            if (pg) {
                QVERIFY(TestEnv::exec(db, QStringLiteral("SET enable_seqscan = off")));
                QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + indexed, c.values), expected);
                QVERIFY(TestEnv::exec(db, QStringLiteral("SET enable_seqscan = on")));
            }
            // SQLite: a text of one or two characters without wildcards is counted from the grams
            const bool whole = literal || !(text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_')));
            // Here a missing count statement is an error, not a choice. With a typed wildcard, a
            // run of three or more characters or common rows it may be missing, but one that is
            // given is still compared below.
            if (!pg && whole && longestRun(text, literal) <= 2 && !commonRows)
                QVERIFY2(!c.countSql.isEmpty(), qPrintable(stage));
            if (!c.countSql.isEmpty())
                QCOMPARE(count(db, c.countSql, c.values), int(expected.size()));
        };
        // Runs the whole list at one stage and stops at the first search that fails. The checks
        // inside checkOne leave just that lambda, so the failure has to be asked for after each
        // call, and again by the test after check.
        const auto check = [&](const char *stage) {
            for (const Search &s : searches) {
                checkOne(s.text, s.literal, QStringLiteral("%1, %2").arg(QLatin1String(stage), QString::fromUtf8(s.what)));
                if (QTest::currentTestFailed()) {
                    qWarning() << stage << s.what;
                    return;
                }
            }
        };
        check("before");
        if (QTest::currentTestFailed())
            return;
        // These bring in what was missing before: "特种", and the character U+20BB7, which is one
        // character to the database but two UTF-16 units in a QString. A gram cut by units would
        // split it.
        const QStringList added{QStringLiteral("特种钢板 δ30"), QStringLiteral("ST铜棒_B"),
                                QStringLiteral("\U00020BB7野家 0%纯")};
        for (const QString &name : added)
            QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, pyzjh, xhgg) VALUES (?, ?, ?)"),
                                  {name, QStringLiteral("tzgb"), QStringLiteral("Φ25")}));
        // The searched characters stand behind 1200 x's, so the grams of the beginning do not
        // contain them. The row is found only if it is offered without its grams and then tested
        // by the LIKE. It is also the one row with "鑫".
        if (!pg)
            // longer than the grams are cut for: always a candidate
            QVERIFY(TestEnv::exec(
                db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, xhgg) VALUES (?, ?)"),
                {QString(1200, QLatin1Char('x')) + QStringLiteral("特种钢 b sT 0%纯_棒鑫"), QStringLiteral("x")}));
        // Two columns of "不锈钢板 304" change at once. The row loses "钢" and gains "Äs", "l p" and
        // "Φ2". It must still be found by "30", which has gone from the name but remains in pyzjh,
        // so removing the grams of one column must not take those of another.
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE g_ycljgb SET clmcgg = ?, xhgg = ? WHERE pyzjh = ?"),
                              {QStringLiteral("铝板 Äs"), QStringLiteral("l pΦ2"), QStringLiteral("bxgb 304")}));
        // The row "圆钢Φ30 调质" now has "30" in all three columns and must still be counted once.
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE g_ycljgb SET pyzjh = ? WHERE pyzjh = ?"),
                              {QStringLiteral("yg30"), QStringLiteral("yg")}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("DELETE FROM g_ycljgb WHERE clmcgg = ?"), {QStringLiteral("100%纯铜")}));
        // Removes "铜_棒 T2", whose name begins with 铜. "ST铜棒_B" has it further on and stays, so
        // searches for 铜 still have something to find.
        QVERIFY(TestEnv::exec(db, QStringLiteral("DELETE FROM g_ycljgb WHERE clmcgg LIKE ?"), {QStringLiteral("铜%")}));
        check("after");
        if (QTest::currentTestFailed())
            return;
        // thousands of ordinary materials: their grams are common, the others stay rare
        commonMaterials(db);
        // One of the common rows becomes a rare one by name and the next is deleted. From 5100
        // rows "普通" goes down to 5098, a difference that a stale index or count would miss.
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE g_ycljgb SET clmcgg = ? WHERE pyzjh = ?"),
                              {QStringLiteral("特种材料 调质"), QStringLiteral("ptcl17")}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("DELETE FROM g_ycljgb WHERE pyzjh = ?"), {QStringLiteral("ptcl18")}));
        // From here on checkOne no longer insists on an index condition or a count, since the scan
        // may be chosen. The rows, and a count that is given, must agree as before.
        commonRows = true;
        check("common");
        // These texts come from the common rows themselves, apart from "普通%钢", which joins a
        // common run to a rare one.
        for (const QString &text : {QStringLiteral("普通"), QStringLiteral("材"), QStringLiteral("通材"),
                                    QStringLiteral("pt"), QStringLiteral("料1"), QStringLiteral("普通%钢")})
            checkOne(text, false, QStringLiteral("common, ") + text);
    }

    // SQLite: a database whose grams were filed without their column gets them filed by
    // column at the upgrade, and short searches count exactly the rows of a plain LIKE.
    void gramsFiledWithoutColumnAreFiledAgain()
    {
        TestEnv env;
        QSqlDatabase db = server();
        if (SqlDialect::isPostgres(db))
            QSKIP("the grams are a table of SQLite's");
        materials(db);
        // Takes the lists back to the state of version 4: the triggers and the table with columns
        // go, and a table without them takes their place. It gets just the first two characters of
        // each name, "圆钢" for "圆钢Φ30 调质", so the counts below can come right only if the grams are
        // made anew from the rows and not copied over.
        for (const char *sql : {"DROP TRIGGER g_ycljgb_gramk_ai", "DROP TRIGGER g_ycljgb_gramk_ad",
                                "DROP TRIGGER g_ycljgb_gramk_au", "DROP TABLE g_ycljgb_gramk",
                                "CREATE TABLE g_ycljgb_gram (gram TEXT NOT NULL, rid INTEGER NOT NULL, "
                                "PRIMARY KEY (gram, rid)) WITHOUT ROWID",
                                "INSERT INTO g_ycljgb_gram (gram, rid) SELECT substr(clmcgg, 1, 2), iid FROM g_ycljgb "
                                "WHERE clmcgg <> ''",
                                "UPDATE schema_version SET version = 4 WHERE area = 'lists'"})
            QVERIFY(TestEnv::exec(db, QString::fromUtf8(sql)));
        // The stored version is looked at when the database is opened, so it has to be closed and
        // opened again. The handle is then fetched anew, as the old one belongs to the closed
        // connection.
        env.data->disconnectServer();
        QVERIFY(env.openServer());
        db = server();
        // Added after the upgrade, this is the one row with "特种". The search for it below shows
        // that new rows are filed again, not just those that were there.
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, pyzjh, xhgg) VALUES (?, ?, ?)"),
                              {QStringLiteral("特种钢板"), QStringLiteral("tzgb"), QStringLiteral("Φ25")}));
        const QStringList cols{QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")};
        for (const QString &text : {QStringLiteral("钢"), QStringLiteral("圆钢"), QStringLiteral("特种"),
                                    QStringLiteral("Φ2"), QStringLiteral("st")}) {
            const TTextCondition c = TextSearch::contains(db, QStringLiteral("g_ycljgb"), cols, text);
            const Ids expected = select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.where, c.values);
            // An empty result would make the comparisons below agree without proving anything, so
            // each text must find at least one row.
            QVERIFY2(!expected.isEmpty() && !c.countSql.isEmpty(), qPrintable(text));
            QCOMPARE(count(db, c.countSql, c.values), int(expected.size()));
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.indexedWhere, c.values), expected);
        }
    }

    // PostgreSQL: the row grams made by the loop are the set the earlier query made, so the
    // indexes built with it stay valid through the upgrade that replaces it.
    void gramsOfTheEarlierFunctionStayValid()
    {
        TestEnv env;
        QSqlDatabase db = server();
        if (!SqlDialect::isPostgres(db))
            QSKIP("the gram function is PostgreSQL's");
        materials(db);
        const QString cols = QStringLiteral("clbh, clmcgg, xhgg, pyzjh, dw, bzsm");
        // Takes the lower-case text of each value apart into its pieces of one and two characters,
        // each piece once: "Φ20" gives φ, 2, 0, φ2 and 20. The condition on i + n - 1 drops the
        // pair that would reach past the end. The function's name is left open because it is
        // created twice, first beside the present function and later in its place.
        const QString earlier = QStringLiteral(
            "CREATE OR REPLACE FUNCTION %1(VARIADIC t text[]) RETURNS text[] LANGUAGE sql "
            "IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(array_agg(DISTINCT g), '{}'::text[]) FROM ("
            "SELECT substr(w.l, i, n) AS g FROM unnest(t) AS u(v), LATERAL (SELECT lower(u.v) AS l) w, "
            "generate_series(1, length(w.l)) i, (VALUES (1), (2)) k(n) WHERE i + n - 1 <= length(w.l)) x $$");
        QVERIFY(TestEnv::exec(db, earlier.arg(QStringLiteral("qm_earlier_grams"))));
        // Adds what the two functions could treat differently: capitals outside ASCII, which
        // lower() has to change, and characters beyond U+FFFF, which must stay whole.
        QVERIFY(TestEnv::exec(
            db, QStringLiteral("UPDATE g_ycljgb SET bzsm = 'Ⅲ级 ΣΩ 𠀀𠀁 a' WHERE clmcgg = '圆钢Φ30 调质'")));
        // Each array has to contain the other, which makes them equal as sets; order and repeats
        // do not matter. The query counts the rows where this fails, so 0 is the good result.
        QCOMPARE(
            TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_ycljgb WHERE NOT (qm_text_grams(%1) @> "
                                               "qm_earlier_grams(%1) AND qm_earlier_grams(%1) @> qm_text_grams(%1))")
                                    .arg(cols))
                .toInt(),
            0);
        // a database indexed by the earlier function, upgraded
        QVERIFY(TestEnv::exec(db, earlier.arg(QStringLiteral("qm_text_grams"))));
        // The stored entries must really come from the earlier function, so the index is built
        // again after the function has been replaced and before the version is set back.
        QVERIFY(TestEnv::exec(db, QStringLiteral("REINDEX INDEX g_ycljgb_grams")));
        QVERIFY(TestEnv::exec(db, QStringLiteral("UPDATE schema_version SET version = 5 WHERE area = 'lists'")));
        env.data->disconnectServer();
        QVERIFY(env.openServer());
        db = server();
        // The earlier function is written in sql, so finding plpgsql here shows that the upgrade
        // did replace it. Without this the searches below could pass with the old function still
        // in place.
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT l.lanname FROM pg_proc p JOIN pg_language l ON l.oid = "
                                                    "p.prolang WHERE p.proname = 'qm_text_grams'"))
                     .toString(),
                 QStringLiteral("plpgsql"));
        // This row is filed by the new function into an index filled by the earlier one, so the
        // searches below read entries of both kinds.
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycljgb (clmcgg, pyzjh, xhgg) VALUES (?, ?, ?)"),
                              {QStringLiteral("特种钢板"), QStringLiteral("tzgb"), QStringLiteral("Φ25")}));
        QVERIFY(TestEnv::exec(db, QStringLiteral("SET enable_seqscan = off")));
        // The column bzsm is searched too, because "𠀀" was put there and nowhere else.
        const QStringList searched{QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg"),
                                   QStringLiteral("bzsm")};
        for (const QString &text : {QStringLiteral("钢"), QStringLiteral("圆钢"), QStringLiteral("特种"),
                                    QStringLiteral("Φ2"), QStringLiteral("St"), QStringLiteral("𠀀")}) {
            const TTextCondition c = TextSearch::contains(db, QStringLiteral("g_ycljgb"), searched, text);
            const Ids expected = select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.where, c.values);
            QVERIFY2(!expected.isEmpty() && !c.indexedWhere.isEmpty(), qPrintable(text));
            QCOMPARE(select(db, QStringLiteral("SELECT iid FROM g_ycljgb WHERE ") + c.indexedWhere, c.values), expected);
        }
        QVERIFY(TestEnv::exec(db, QStringLiteral("RESET enable_seqscan")));
    }
};

// The class with Q_OBJECT is defined in a source file, so the code moc makes for it has to be
// included after the class.
QTEST_MAIN(TestDbTextSearch)
#include "test_db_textsearch.moc"
