// Databases of every earlier schema version: the layouts that the program's releases built,
// recorded as they built them (data/layouts, one file per release that changed a layout),
// are what the steps build at those versions today, a backup of each is restored, and an
// older database is upgraded and searched like a new one.
#include "core/data/schema.h"
#include "core/data/sqldialect.h"
#include "core/data/textsearch.h"
#include "core/files/databasebackup.h"
#include "coreenv.h"
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// A release's layouts: the versions of its areas and one line per table, index, trigger
// and view ("type|name|table|statement"), for the server database and the local file.
struct Recorded {
    // Area name to version, one entry for each "version" or "local-version" line of the file. An
    // area without such a line is absent, and value() then gives 0 for it.
    QMap<QString, int> server, local;
    // One entry per object, with the "local:" prefix cut off and the statement's line breaks put
    // back.
    QStringList serverLayout, localLayout;
};

// A file that cannot be opened gives an empty Recorded and no error, so a caller must check the
// content itself, as recorded() does before it compares anything.
Recorded readLayout(const QString &file)
{
    Recorded r;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return r;
    for (const QString &raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString line = raw;
        // A statement of several lines is stored on one line, its breaks written as backslash and
        // n. They are put back after the split into lines; done before it, the statement would
        // fall apart into several entries.
        line.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        // The parts serve the version lines alone: "version|lists|8" sets server["lists"] to 8. A
        // layout line is kept whole, because its statement may itself contain "|".
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.value(0) == QLatin1String("version"))
            r.server.insert(parts.value(1), parts.value(2).toInt());
        else if (parts.value(0) == QLatin1String("local-version"))
            r.local.insert(parts.value(1), parts.value(2).toInt());
        else if (line.startsWith(QLatin1String("local:")))
            r.localLayout << line.mid(6);
        else
            r.serverLayout << line;
    }
    // The layouts are compared as lists, where the order counts. Sorting makes the order of the
    // lines in the file irrelevant.
    r.serverLayout.sort();
    r.localLayout.sort();
    return r;
}

// Bare file names in name order, without the directory: recorded_data() adds it. QM_LAYOUT_DIR has
// to come from the build as a string literal.
QStringList layoutFiles()
{
    return QDir(QStringLiteral(QM_LAYOUT_DIR)).entryList({QStringLiteral("*.layout")}, QDir::Files, QDir::Name);
}

// SQLite's own objects follow from the statements: left out of every comparison.
QStringList ours(QStringList layout)
{
    // Field 1 is the name, so "index|sqlite_autoindex_x_1|x|" goes. The list was passed by value,
    // and the caller's copy keeps these entries.
    layout.removeIf(
        [](const QString &l) { return l.section(QLatin1Char('|'), 1, 1).startsWith(QLatin1String("sqlite_")); });
    return layout;
}

// The failing statement and the driver's message go to the log here, since a QVERIFY around the
// call shows no more than its own expression. The statement is cut to 200 characters.
bool run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    qWarning() << sql.left(200) << q.lastError().text();
    return false;
}

// An SQLite file holding exactly a recorded layout, at its versions: tables (an FTS table
// makes its own shadow tables), then indexes, triggers and views.
bool buildFile(const QString &file, const QStringList &layout, const QMap<QString, int> &versions)
{
    const QString c = QStringLiteral("qm_test_recorded");
    // After the first failure the remaining statements are skipped, but the connection is still
    // closed and removed, so the next call can use its name again.
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
        db.setDatabaseName(file);
        // One transaction spans the whole layout: a failure leaves it uncommitted, and closing the
        // connection rolls it back.
        ok = db.open() && run(db, QStringLiteral("BEGIN"));
        // The recorded layout can also list the tables that an FTS table makes for itself. For a
        // virtual table t these are t_data, t_idx, t_docsize, t_config and t_content; creating
        // them here as well would collide with those the virtual table makes, so their names are
        // gathered first and passed over below.
        QStringList shadows;
        for (const QString &l : layout)
            if (l.contains(QLatin1String("CREATE VIRTUAL TABLE")))
                for (const char *s : {"_data", "_idx", "_docsize", "_config", "_content"})
                    shadows << l.section(QLatin1Char('|'), 1, 1) + QLatin1String(s);
        // Indexes and triggers need their tables to exist, while the sorted layout puts "index"
        // before "table". Hence one pass over the layout for each type, in this order.
        for (const char *type : {"table", "index", "trigger", "view"})
            for (const QString &l : layout) {
                const QString name = l.section(QLatin1Char('|'), 1, 1);
                // From field 3 to the end, so that a "||" inside the statement survives. An entry
                // with an empty statement, such as an index SQLite makes for a UNIQUE constraint,
                // is passed over below.
                const QString sql = l.section(QLatin1Char('|'), 3);
                if (ok && l.section(QLatin1Char('|'), 0, 0) == QLatin1String(type) && !sql.isEmpty()
                    && !shadows.contains(name))
                    ok = run(db, sql);
            }
        // what the gram triggers of those versions read
        if (ok
            && layout.contains(QStringLiteral("table|qm_gram_seq|qm_gram_seq|CREATE TABLE qm_gram_seq (n INTEGER "
                                              "PRIMARY KEY)")))
            ok = run(db, QStringLiteral("INSERT INTO qm_gram_seq (n) WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL "
                                        "SELECT n + 1 FROM s WHERE n < 1000) SELECT n FROM s"));
        // The schema_version table comes from the layout itself, so the versions can be written
        // only after the tables are made.
        for (auto it = versions.cbegin(); ok && it != versions.cend(); ++it) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO schema_version (area, version) VALUES (?, ?)"));
            q.addBindValue(it.key());
            q.addBindValue(it.value());
            ok = q.exec();
        }
        ok = ok && run(db, QStringLiteral("COMMIT"));
        db.close();
    }
    // Must stay outside the block above: Qt wants no QSqlDatabase or query left on a connection
    // when it is removed.
    QSqlDatabase::removeDatabase(c);
    return ok;
}

// The areas cut to the versions given, as an older program had them.
std::vector<Schema::Area> upTo(const std::vector<Schema::Area> &areas, const QMap<QString, int> &versions)
{
    std::vector<Schema::Area> out;
    for (const Schema::Area &a : areas) {
        // An area stays in the result even when no step of it is kept.
        Schema::Area cut{a.name, {}};
        // Version n means the first n steps: at version 8 an area of 9 steps keeps steps 0 to 7.
        // An area missing from the map counts as 0, and a version above the number of steps keeps
        // them all.
        for (int i = 0; i < std::min(versions.value(a.name), int(a.steps.size())); ++i)
            cut.steps.push_back(a.steps[size_t(i)]);
        out.push_back(cut);
    }
    return out;
}

// Rows as the older program wrote them, through the triggers of its layout.
const char *const kMaterials[][3] = {
    {"M-0001", "特种钢板 δ30", "tzgb"},
    {"M-0002", "普通圆钢 Φ20", "ptyg"},
    {"M-0003", "45#圆钢调质", "ygtz"},
};

// Call it while the database still has its older layout, so that the triggers of that layout file
// the rows. It stops at the first row that fails.
bool addRows(QSqlDatabase db)
{
    for (const auto &m : kMaterials) {
        QSqlQuery q(db);
        // The placeholders follow the column order of kMaterials. xhgg is not set, so a search
        // over the three columns also meets rows without a value there.
        q.prepare(QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg, pyzjh, dj2) VALUES (?, ?, ?, 15800.25)"));
        for (const char *v : m)
            q.addBindValue(QString::fromUtf8(v));
        if (!q.exec())
            return false;
    }
    QSqlQuery q(db);
    return q.exec(QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc, pyzjh) VALUES ('HD001', '华东机械厂', 'hdjxc')"));
}

// After the upgrade, searches of one, two and three characters find the older rows and the
// rows written since, exactly as LIKE does, counted alike.
void searchesFindTheRows(QSqlDatabase db)
{
    // Needs the rows of addRows(). One insert and one update go through the triggers of the
    // upgraded layout, so that these are tested beside the entries the upgrade made.
    QVERIFY(
        run(db, QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg, pyzjh) VALUES ('M-0004', '特种圆钢', 'tzyg')")));
    QVERIFY(run(db, QStringLiteral("UPDATE g_ycljgb SET clmcgg = '普通扁钢' WHERE clbh = 'M-0002'")));
    const QStringList cols{QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")};
    // The expected codes tell old entries from new ones. M-0002 was 普通圆钢 until the update made it
    // 普通扁钢: it must be found by 扁钢 and no longer by 圆, where an index entry left behind would
    // still show it.
    const QList<std::pair<QString, QStringList>> searches{
        {QStringLiteral("特种"), {QStringLiteral("M-0001"), QStringLiteral("M-0004")}},
        {QStringLiteral("圆"), {QStringLiteral("M-0003"), QStringLiteral("M-0004")}},
        {QStringLiteral("扁钢"), {QStringLiteral("M-0002")}},
        {QStringLiteral("圆钢调"), {QStringLiteral("M-0003")}},
    };
    for (const auto &[text, codes] : searches) {
        const TTextCondition c = TextSearch::contains(db, QStringLiteral("g_ycljgb"), cols, text);
        // An empty indexedWhere means there is no indexed form of this search; the plain condition
        // is then used.
        const QString filter = c.indexedWhere.isEmpty() ? c.where : c.indexedWhere;
        QSqlQuery q(db);
        // A QVERIFY that fails here leaves this helper alone: the test is marked as failed, but
        // its caller goes on with the next statement.
        QVERIFY(q.prepare(QStringLiteral("SELECT clbh FROM g_ycljgb WHERE %1 ORDER BY clbh").arg(filter)));
        // One set of values serves the plain condition, the indexed one and the count, so each
        // statement is given just the placeholders that occur in it.
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            if (filter.contains(it.key()))
                q.bindValue(it.key(), it.value());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        QCOMPARE(found, codes);
        // The count has a statement of its own, which may be empty. Where there is one, it must
        // agree with the rows found above.
        if (!c.countSql.isEmpty()) {
            QSqlQuery n(db);
            QVERIFY(n.prepare(c.countSql));
            for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
                if (c.countSql.contains(it.key()))
                    n.bindValue(it.key(), it.value());
            QVERIFY2(n.exec() && n.next(), qPrintable(n.lastError().text()));
            QCOMPARE(n.value(0).toInt(), int(codes.size()));
        }
    }
}
// The rows of a search through the index, beside those of its plain LIKE, and its count.
void searchGivesTheRowsOfLike(QSqlDatabase db, const QString &text)
{
    const QStringList cols{QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")};
    const TTextCondition c = TextSearch::contains(db, QStringLiteral("g_ycljgb"), cols, text);
    // Gives the first column of each row as a number. A statement that cannot be prepared gives
    // {-1} and one that fails to run gives {-2}, so a failed comparison shows which of the two
    // happened.
    const auto rows = [&](const QString &sql) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            return QList<int>{-1};
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            if (sql.contains(it.key()))
                q.bindValue(it.key(), it.value());
        QList<int> out;
        if (!q.exec())
            return QList<int>{-2};
        while (q.next())
            out << q.value(0).toInt();
        return out;
    };
    const QList<int> like = rows(QStringLiteral("SELECT iid FROM g_ycljgb WHERE %1 ORDER BY iid").arg(c.where));
    // Without this check two failures, or two empty results, would compare as equal. Each text
    // searched must therefore match at least one row, and the first iid must be positive, which
    // the error marks are not.
    QVERIFY2(!like.isEmpty() && like.first() > 0, qPrintable(text));
    const QString filter = c.indexedWhere.isEmpty() ? c.where : c.indexedWhere;
    QCOMPARE(rows(QStringLiteral("SELECT iid FROM g_ycljgb WHERE %1 ORDER BY iid").arg(filter)), like);
    // A count is a single row with a single number, so rows() gives a list of one: for 248
    // matches, {248}.
    if (!c.countSql.isEmpty())
        QCOMPARE(rows(c.countSql), QList<int>{int(like.size())});
}

// The gram index as a fill from scratch makes it: no entry more, none missing.
bool gramsAsFilledFromScratch(QSqlDatabase db)
{
    // The pointer is used unchecked: the function is meant for g_ycljgb, which has a text index.
    const TTextIndex &ix = *TextIndex::of(QStringLiteral("g_ycljgb"));
    // Copies the grams, empties their table, fills it anew with the last gram statement, and takes
    // the difference both ways: one EXCEPT finds surplus entries, the other missing ones. More
    // than 1000 kept entries are required, so that two empty tables do not pass. Afterwards the
    // table holds the new fill. The temporary tables are dropped at the end because the function
    // is called twice on one connection.
    return run(db, QStringLiteral("CREATE TEMP TABLE qm_kept AS SELECT * FROM %1").arg(ix.gramTable()))
           && run(db, QStringLiteral("DELETE FROM %1").arg(ix.gramTable()))
           && run(db, TextIndex::sqliteGramStatements(ix).last())
           && run(db,
                  QStringLiteral("CREATE TEMP TABLE qm_differ AS SELECT * FROM (SELECT * FROM qm_kept EXCEPT SELECT * "
                                 "FROM %1) UNION ALL SELECT * FROM (SELECT * FROM %1 EXCEPT SELECT * FROM qm_kept)")
                      .arg(ix.gramTable()))
           && CoreEnv::scalar(db, QStringLiteral("SELECT count(*) FROM qm_differ")).toInt() == 0
           && CoreEnv::scalar(db, QStringLiteral("SELECT count(*) FROM qm_kept")).toInt() > 1000
           && run(db, QStringLiteral("DROP TABLE temp.qm_kept")) && run(db, QStringLiteral("DROP TABLE temp.qm_differ"));
}
}

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once for each row of it. Every test that needs a database makes its own CoreEnv, so none depends
// on what another wrote.
class TestDbSchemaHistory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QM_REQUIRE_ENGINE();
        // With a wrong QM_LAYOUT_DIR the tests over the recorded files would have no rows and
        // check nothing; a minimum number of files turns that into a failure.
        QVERIFY(layoutFiles().size() >= 5);
    }

    void recorded_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &f : layoutFiles())
            QTest::newRow(qPrintable(f)) << QDir(QStringLiteral(QM_LAYOUT_DIR)).filePath(f);
    }

    // The steps build today, at a release's versions, exactly what that release built (or
    // what an earlier release of a step changed in place built).
    void recorded()
    {
        QFETCH(QString, file);
        const Recorded r = readLayout(file);
        // Catches a file that was not read or has no server part, before empty lists are compared.
        QVERIFY(r.server.value(QStringLiteral("core")) >= 1 && !r.serverLayout.isEmpty());
        QString error;
        QCOMPARE(ours(Schema::sqliteLayoutAt(Schema::serverAreas({}), r.server, &error)), ours(r.serverLayout));
        QStringList local;
        // One set of local versions can have several valid layouts. The one equal to the record is
        // picked; if none is, local stays empty and the comparison below fails, printing a
        // difference from the record.
        for (const QStringList &l : Schema::sqliteLayoutsAt(Schema::localAreas(), r.local, &error))
            if (ours(l) == ours(r.localLayout))
                local = l;
        QCOMPARE(ours(local), ours(r.localLayout));
    }

    void restored_data() { recorded_data(); }

    // A backup of each release is restored (the server file with the embedded engine, the
    // local file always), then upgraded at the next connection and searched.
    void restored()
    {
        QFETCH(QString, file);
        const Recorded r = readLayout(file);
        CoreEnv env;
        const bool embedded = !SqlDialect::isPostgres(env.server());
        QVERIFY(QDir().mkpath(env.path(QStringLiteral("bak"))));
        // The backup consists of files side by side in bak, and restore() is later given the path
        // of the local one.
        const QString local = env.path(QStringLiteral("bak/") + DatabaseBackup::LocalFileName);
        QVERIFY(buildFile(local, r.localLayout, r.local));
        for (const DatabaseBackup::File &f : DatabaseBackup::files()) {
            if (!f.server)
                continue;
            const QString server = env.path(QStringLiteral("bak/") + f.name);
            // The layout is built first and the rows are added through a second connection, so
            // they pass through the recorded triggers as in daily use.
            QVERIFY(buildFile(server, r.serverLayout, r.server));
            const QString c = QStringLiteral("qm_test_rows");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
                db.setDatabaseName(server);
                QVERIFY(db.open());
                QVERIFY(addRows(db));
                db.close();
            }
            QSqlDatabase::removeDatabase(c);
        }
        const DatabaseBackup::Result restored = DatabaseBackup::restore(local);
        QVERIFY2(restored.ok, qPrintable(restored.message + QLatin1Char(' ') + restored.details));

        QString error;
        QVERIFY2(Schema::ensureLocal(env.local(), &error), qPrintable(error));
        // An area's current version is the number of its steps, so this map asks for the newest
        // layouts.
        QMap<QString, int> current;
        for (const Schema::Area &a : Schema::localAreas())
            current.insert(a.name, int(a.steps.size()));
        // Any of the layouts allowed at these versions will do, since a step changed in place
        // leaves more than one.
        QVERIFY(Schema::sqliteLayoutsAt(Schema::localAreas(), current).contains(Schema::sqliteLayout(env.local())));
        if (!embedded)
            return;
        QVERIFY2(Schema::ensureServer(env.server(), {}, &error), qPrintable(error));
        for (const Schema::Area &a : Schema::serverAreas({}))
            QCOMPARE(Schema::version(env.server(), a.name), int(a.steps.size()));
        // Compared without ours(), so SQLite's own objects have to agree here as well. The lambda
        // is called on the spot to build the map of current versions.
        QCOMPARE(Schema::sqliteLayout(env.server()), Schema::sqliteLayoutAt(Schema::serverAreas({}), [&] {
                     QMap<QString, int> now;
                     for (const Schema::Area &a : Schema::serverAreas({}))
                         now.insert(a.name, int(a.steps.size()));
                     return now;
                 }()));
        searchesFindTheRows(env.server());
    }

    // SQLite: from the layout before, the grams are filed anew in transactions that an
    // interruption keeps, and the next start goes on after the last entry written, leaving no
    // sorted grams behind. Grams in an eighth of the rows
    // are left out (the first fill and an import decide it alike), and searches of them give
    // the rows of LIKE.
    void gramsFiledAnewGoOnAfterAnInterruption()
    {
        CoreEnv::Options o;
        // The environment must not open the server database itself: the test first has to build
        // the older one at that path.
        o.openServer = false;
        CoreEnv env(o);
        if (CoreEnv::wantsPostgres())
            QSKIP("the grams are a table of SQLite's");
        const std::vector<Schema::Area> areas = Schema::serverAreas({});
        QMap<QString, int> versions;
        // Only the lists are held back, at 8, so the upgrade under test consists of their later
        // steps.
        for (const Schema::Area &a : areas)
            versions.insert(a.name, a.name == QLatin1String("lists") ? 8 : int(a.steps.size()));
        const QString c = QStringLiteral("qm_test_grams");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
            db.setDatabaseName(env.path(QStringLiteral("dat/wexogydb.db")));
            QVERIFY(db.open());
            QString error;
            QVERIFY2(Schema::ensure(db, upTo(areas, versions), &error), qPrintable(error));
            // 25,000 materials: three batches; one in a hundred is 特种, the rest 普通
            QVERIFY(
                run(db, QStringLiteral(
                            "INSERT INTO g_ycljgb (clbh, clmcgg, pyzjh, xhgg, dj2) SELECT printf('M-%05d', i), CASE "
                            "WHEN i % 100 = 0 THEN '特种圆钢' ELSE '普通扁钢' END || (i % 50), CASE WHEN i % 100 = 0 "
                            "THEN 'tzyg' ELSE 'ptbg' END, 'Φ' || (i % 40), 15800.25 FROM (WITH RECURSIVE s(i) AS "
                            "(SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 25000) SELECT i FROM s)")));
            // the second transaction of the materials' entries stops
            QVERIFY(run(db, QStringLiteral("CREATE TABLE qm_gram_fill (tbl VARCHAR(40) NOT NULL PRIMARY KEY, done "
                                           "INTEGER NOT NULL)")));
            // The table is made beforehand so that these triggers can hang on it. A change of a
            // row whose done is still 0 passes; once entries are recorded, the next update or
            // delete of that row aborts. So the first batch is kept and the second is stopped.
            for (const char *change : {"UPDATE", "DELETE"})
                QVERIFY(run(db, QStringLiteral("CREATE TRIGGER qm_stop_%1 BEFORE %1 ON qm_gram_fill WHEN old.done > 0 "
                                               "BEGIN SELECT RAISE(ABORT, 'interrupted'); END")
                                    .arg(QLatin1String(change))));
            QVERIFY(!Schema::ensure(db, areas, &error));
            QVERIFY2(error.contains(QStringLiteral("interrupted")), qPrintable(error));
            // The version rises only when its step is complete: interrupted, the lists still stand
            // at 8 although entries have been written.
            QCOMPARE(Schema::version(db, QStringLiteral("lists")), 8);
            const int done =
                CoreEnv::scalar(db, QStringLiteral("SELECT done FROM qm_gram_fill WHERE tbl = 'g_ycljgb'")).toInt();
            QVERIFY(done >= 50000);
            // The recorded progress and the entries in the table must agree exactly; otherwise the
            // next start would leave a gap or write entries twice.
            QCOMPARE(CoreEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_ycljgb_gramk")).toInt(), done);
            QVERIFY(!SqlDialect::tableExists(db, QStringLiteral("g_ycljgb_grams")));
            for (const char *t : {"qm_gram_stage", "qm_gram_count"})
                QVERIFY2(!SqlDialect::tableExists(db, QLatin1String(t)), t);
            QVERIFY(!QDir(env.path(QStringLiteral("dat"))).entryList({QStringLiteral("*.tmp")}, QDir::Files).size());

            // the next start writes only the entries after those
            QVERIFY(run(db, QStringLiteral("DROP TRIGGER qm_stop_UPDATE")));
            QVERIFY(run(db, QStringLiteral("DROP TRIGGER qm_stop_DELETE")));
            // (not temporary: the upgrade's change of temp_store drops those)
            QVERIFY(run(db, QStringLiteral("CREATE TABLE qm_seen (n INTEGER)")));
            QVERIFY(run(db, QStringLiteral("INSERT INTO qm_seen VALUES (0)")));
            // Counts each entry the second start inserts, to tell going on from starting over.
            QVERIFY(run(db, QStringLiteral("CREATE TRIGGER qm_count AFTER INSERT ON g_ycljgb_gramk BEGIN UPDATE "
                                           "qm_seen SET n = n + 1; END")));
            QStringList what;
            QVERIFY2(Schema::ensure(db, areas, &error, nullptr, [&what](const QString &w, qint64, qint64) { what << w; }),
                     qPrintable(error));
            QVERIFY(what.contains(QStringLiteral("重建原材料的查询索引")));
            // If 50,000 entries were kept and the table ends with 120,000, the trigger must have
            // counted 70,000. A fill that began again would count 120,000, and the sum would be
            // 170,000.
            QCOMPARE(CoreEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_ycljgb_gramk")).toInt(),
                     done + CoreEnv::scalar(db, QStringLiteral("SELECT n FROM qm_seen")).toInt());
            // The trigger goes before its table: left in place, it would make later inserts into
            // the gram table fail for want of qm_seen.
            QVERIFY(run(db, QStringLiteral("DROP TRIGGER qm_count")));
            QVERIFY(run(db, QStringLiteral("DROP TABLE qm_seen")));
            QCOMPARE(Schema::pendingSteps(db, areas), 0);
            for (const char *t : {"qm_gram_fill", "qm_gram_stage", "qm_gram_count", "g_ycljgb_grams"})
                QVERIFY2(!SqlDialect::tableExists(db, QLatin1String(t)), t);
            // A fill made in two parts must equal one made in a single run.
            QVERIFY(gramsAsFilledFromScratch(db));
            const QString common =
                QStringLiteral("SELECT count(*) FROM qm_gram_common WHERE tbl = 'g_ycljgb' AND gram = '%1'");
            // 普通 stands in 24,750 of the 25,000 rows, far above an eighth (3,125), so it is listed
            // as common. 特种 stands in 250 and keeps its entries.
            QCOMPARE(CoreEnv::scalar(db, common.arg(QStringLiteral("普通"))).toInt(), 1);
            QCOMPARE(CoreEnv::scalar(db, common.arg(QStringLiteral("特种"))).toInt(), 0);
            QCOMPARE(CoreEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_ycljgb_gramk WHERE gram = '普通'")).toInt(),
                     0);

            // rows written since: through the triggers, and an import's batch of 4,000 rows
            // that makes a new gram common
            QVERIFY(run(db, QStringLiteral("UPDATE g_ycljgb SET clmcgg = '普通圆钢调质' WHERE clbh = 'M-00300'")));
            QVERIFY(run(db, QStringLiteral("DELETE FROM g_ycljgb WHERE clbh = 'M-00500'")));
            QVERIFY(run(db, QStringLiteral("BEGIN IMMEDIATE")));
            // The order matters: begin the transaction, open the deferral, insert, close it, then
            // commit, so that the rows and their index entries become visible together.
            TTextIndexDeferral deferral(db, QStringLiteral("g_ycljgb"));
            QVERIFY(deferral.open(nullptr));
            QVERIFY(run(
                db, QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg, pyzjh, xhgg, dj2) SELECT printf('C-%05d', i), "
                                   "'紫铜棒' || (i % 30), 'ztb', 'Φ' || (i % 7), 15800.25 FROM (WITH RECURSIVE s(i) AS "
                                   "(SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 4000) SELECT i FROM s)")));
            QVERIFY(deferral.close(nullptr));
            QVERIFY(run(db, QStringLiteral("COMMIT")));
            // 4,000 of now 28,999 rows is more than an eighth (about 3,625), so 紫铜 has become
            // common through the import.
            QCOMPARE(CoreEnv::scalar(db, common.arg(QStringLiteral("紫铜"))).toInt(), 1);
            QVERIFY(gramsAsFilledFromScratch(db));
            // Common grams, rare ones and one that became common, single characters, a text found
            // in one row only, and texts from the code and size columns.
            for (const QString &text :
                 {QStringLiteral("普通"), QStringLiteral("普"), QStringLiteral("特种"), QStringLiteral("特"),
                  QStringLiteral("紫铜"), QStringLiteral("铜"), QStringLiteral("调质"), QStringLiteral("Φ3"),
                  QStringLiteral("tz"), QStringLiteral("圆钢")})
                searchGivesTheRowsOfLike(db, text);
            db.close();
        }
        QSqlDatabase::removeDatabase(c);
    }

    // SQLite: grams cut in many runs come back merged as one sort of them all orders them:
    // every row's entries once, in the index's order, with the row's columns as bits.
    void gramRunsMergeInTheIndexOrder()
    {
        CoreEnv::Options o;
        o.openServer = false;
        CoreEnv env(o);
        if (CoreEnv::wantsPostgres())
            QSKIP("the grams are a table of SQLite's");
        const QString c = QStringLiteral("qm_test_runs");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
            db.setDatabaseName(env.path(QStringLiteral("dat/wexogydb.db")));
            QVERIFY(db.open());
            QString error;
            QVERIFY2(Schema::ensure(db, Schema::serverAreas({}), &error), qPrintable(error));
            // names with letters in either case, codes left empty, and one size too long to cut
            QVERIFY(run(
                db,
                QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg, pyzjh, xhgg, dj2) SELECT printf('M-%05d', i), "
                               "CASE WHEN i % 7 = 0 THEN NULL ELSE '圆钢' || (i % 97) || 'Ab' END, CASE WHEN i % 5 = 0 "
                               "THEN 'YG' || i ELSE NULL END, CASE WHEN i = 1500 THEN hex(zeroblob(600)) ELSE 'Φ' || "
                               "(i % 40) || '×' || i END, 15800.25 FROM (WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL "
                               "SELECT i + 1 FROM s WHERE i < 2000) SELECT i FROM s)")));
            const TTextIndex &ix = *TextIndex::of(QStringLiteral("g_ycljgb"));
            // what a killed process left goes too
            QFile left(env.path(QStringLiteral("dat/qm_grams_Ab12xZ.tmp")));
            // Planted under the name of an abandoned run file. The check for *.tmp further down
            // covers it along with the files of this run.
            QVERIFY(left.open(QIODevice::WriteOnly) && left.write(QByteArray(4096, 'g')) == 4096);
            left.close();
            // Declared outside the block, because the entries are still needed after TGramRuns and
            // its files are gone.
            std::vector<TGramEntry> merged;
            {
                TGramRuns runs(env.path(QStringLiteral("dat")), 500);
                qint64 told = 0;
                QVERIFY2(runs.cut(
                             db, ix, [&told](qint64 rows) { told = rows; }, &error),
                         qPrintable(error));
                // The last progress report must equal the number of rows inserted.
                QCOMPARE(told, 2000);
                // More than 10,000 entries against the 500 given to TGramRuns, so that there are
                // many runs to merge.
                QVERIFY(runs.entries() > 20 * 500);
                TGramEntry e;
                while (runs.next(&e))
                    merged.push_back(e);
                // next() returning false does not tell the end from an error, so failed() has to
                // be asked after the loop.
                QVERIFY(!runs.failed());
            }
            QVERIFY(QDir(env.path(QStringLiteral("dat"))).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
            QSqlQuery q(db);
            q.setForwardOnly(true);
            QVERIFY(q.exec(TextIndex::sqliteGramSource(ix, QString())));
            // The reference: the same rows cut and sorted in memory in one go.
            const QList<TGramEntry> sorted = TextIndex::cutGrams(q, int(ix.gramColumns.size()));
            // Checked before the loop, which indexes merged by the length of sorted.
            QCOMPARE(qsizetype(merged.size()), sorted.size());
            for (qsizetype i = 0; i < sorted.size(); ++i)
                QVERIFY2(merged[size_t(i)].sameGram(sorted[i]) && merged[size_t(i)].k == sorted[i].k,
                         qPrintable(QStringLiteral("entry %1").arg(i)));
            // Row 1500 has a size of 1,200 characters (600 bytes in hex), too long to cut. It
            // leaves a single entry of size 0 in place of grams.
            QCOMPARE(std::count_if(merged.begin(), merged.end(), [](const TGramEntry &e) { return e.size == 0; }), 1);
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(c);
    }

    void upgraded_data()
    {
        QTest::addColumn<int>("lists");
        // One row for each version below the current one: an area of 9 steps gives 0 to 8. At 0
        // none of the steps of the lists has run.
        for (const Schema::Area &a : Schema::serverAreas({}))
            if (a.name == QLatin1String("lists"))
                for (int v = 0; v < int(a.steps.size()); ++v)
                    QTest::addRow("lists at %d", v) << v;
    }

    // A database whose lists stand at each earlier version, with rows written then, is
    // brought up to date on both engines and its searches find what LIKE finds.
    void upgraded()
    {
        QFETCH(int, lists);
        CoreEnv::Options o;
        o.openServer = false;
        CoreEnv env(o);
        const std::vector<Schema::Area> areas = Schema::serverAreas({});
        QMap<QString, int> versions;
        for (const Schema::Area &a : areas)
            versions.insert(a.name, a.name == QLatin1String("lists") ? lists : int(a.steps.size()));
        {
            const QString c = QStringLiteral("qm_test_older");
            {
                QSqlDatabase db;
                if (CoreEnv::wantsPostgres()) {
                    db = CoreEnv::pgAdmin().cloneDatabase(CoreEnv::pgAdmin(), c);
                    QVERIFY(db.open());
                    // Puts the tables into this test's own schema, as the connection is a clone of
                    // the administrative one, which the tests share.
                    QVERIFY(run(db, QStringLiteral("SET search_path TO %1, public").arg(env.pgSchema)));
                } else {
                    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
                    db.setDatabaseName(env.path(QStringLiteral("dat/wexogydb.db")));
                    QVERIFY(db.open());
                }
                QString error;
                QVERIFY2(Schema::ensure(db, upTo(areas, versions), &error), qPrintable(error));
                // Written before the upgrade, so these rows reach the new index only through the
                // steps that follow.
                QVERIFY(addRows(db));
                db.close();
            }
            QSqlDatabase::removeDatabase(c);
        }
        // Opening the server is what runs the upgrade here; the test does not call ensure() for
        // it. The older connection has been closed and removed by then.
        QVERIFY(env.openServer());
        // The lookup finds its area, because upgraded_data() makes rows only from an area named
        // lists.
        QCOMPARE(Schema::version(env.server(), QStringLiteral("lists")),
                 int(std::find_if(areas.begin(), areas.end(), [](const Schema::Area &a) {
                         return a.name == QLatin1String("lists");
                     })->steps.size()));
        searchesFindTheRows(env.server());
    }
};

// A main function with a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDbSchemaHistory)
#include "test_db_schemahistory.moc"
