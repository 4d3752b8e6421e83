#include "core/data/schema.h"
#include "core/data/categorypath.h"
#include "core/data/dbstore.h"
#include "core/data/textsearch.h"
#include "core/data/menutable.h"
#include "core/data/passwordverifier.h"
#include "core/data/sqldialect.h"
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Why the schema work stopped: a text for logs and tests, and the driver's error.
// A transaction start's failure as the steps report theirs (a dropped connection has no
// driver error of its own).
QSqlError driverErrorOf(const DbError &e)
{
    return e.driverError().type() != QSqlError::NoError ? e.driverError()
                                                        : QSqlError(e.details(), QString(), QSqlError::ConnectionError);
}

struct Failure {
    QString *text;
    DbError *error;
    bool set(const DbError &e) { return set(driverErrorOf(e)); }
    bool set(const QSqlError &e, const QString &context = QString())
    {
        if (text)
            *text = context.isEmpty() ? e.text() : e.text() + QStringLiteral(" [") + context + QLatin1Char(']');
        if (error)
            *error = DbError(e);
        return false;
    }
};

bool exec(QSqlDatabase &db, const QString &sql, Failure &failure)
{
    QSqlQuery q(db);
    if (q.exec(SqlDialect::expand(db, sql)))
        return true;
    return failure.set(q.lastError(), sql.left(120));
}

// Statements in turn, up to the first that fails.
bool exec(QSqlDatabase &db, const QStringList &statements, Failure &failure)
{
    return std::all_of(statements.begin(), statements.end(), [&](const QString &sql) { return exec(db, sql, failure); });
}

// Statements that may fail for want of a feature or a right: all of them or none.
bool optional(QSqlDatabase &db, const QStringList &ddl)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SAVEPOINT qm_optional")))
        return false;
    for (const QString &s : ddl)
        if (!q.exec(s)) {
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qm_optional"));
            q.exec(QStringLiteral("RELEASE SAVEPOINT qm_optional"));
            return false;
        }
    q.exec(QStringLiteral("RELEASE SAVEPOINT qm_optional"));
    return true;
}

// The schema pg_trgm lives in, created when the database user may (public first, so that
// every schema of the database shares it); empty when it is not to be had.
QString trigramSchema(QSqlDatabase &db)
{
    const auto lookUp = [&db] {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
                                  "WHERE e.extname = 'pg_trgm'"))
            && q.next())
            return q.value(0).toString();
        return QString();
    };
    QString schema = lookUp();
    if (schema.isEmpty()) {
        optional(db, {QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm WITH SCHEMA public")})
            || optional(db, {QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm")});
        schema = lookUp();
    }
    return schema;
}

// The columns that file a record in a category tree, as the steps made them (a step keeps
// its own statements; the descriptions that TCategoryFiling gives are compared with them).
const QStringList FilingColumns{QStringLiteral("jiid"), QStringLiteral("fid"),  QStringLiteral("fid2"),
                                QStringLiteral("fid3"), QStringLiteral("fid4"), QStringLiteral("fid5"),
                                QStringLiteral("fid6"), QStringLiteral("fid7"), QStringLiteral("fid8")};

// A table filed in a category tree: its own columns, the filing columns, `after` and the
// identity.
QString filedTableDdl(const QString &table, const QString &columns, const QString &after = QString())
{
    QStringList filing;
    for (const QString &c : FilingColumns)
        filing << c + QStringLiteral(" INTEGER");
    QStringList all{columns, filing.join(QStringLiteral(", "))};
    if (!after.isEmpty())
        all << after;
    all << QStringLiteral("iid %IDENTITY%");
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, all.join(QStringLiteral(", ")));
}

QString categoryTable(const QString &name)
{
    return QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, PID INTEGER NOT NULL DEFAULT 0, "
                          "Caption2 VARCHAR(%2), kmh VARCHAR(20), kmm VARCHAR(%2), "
                          "CONSTRAINT %1_id_key UNIQUE (ID))")
        .arg(name)
        .arg(Schema::CategoryCaptionLength);
}

// One index per filing column of a table filed in a category tree, so a category click is a
// union of index lookups.
QStringList filingIndexes(const QString &table)
{
    QStringList out;
    for (const QString &c : FilingColumns)
        out << QStringLiteral("CREATE INDEX %1_%2 ON %1 (%2)").arg(table, c);
    return out;
}

// ---- the quotation sheet: the stored sheets on the server, the working copy in the local
// file, both of one layout
QString sheetHeaderDdl()
{
    return QStringLiteral(
        "CREATE TABLE g_clbjhzb (djh VARCHAR(30), cpbh VARCHAR(50), cpmc VARCHAR(100), cplb VARCHAR(50), "
        "ddbh VARCHAR(50), khmc VARCHAR(100), drq %DATETIME%, ywy VARCHAR(30), cbje %DOUBLE%, llbl %DOUBLE%, "
        "ccje %DOUBLE%, hlbl %DOUBLE%, hlhje %DOUBLE%, yclje %DOUBLE%, jgje %DOUBLE%, qtje %DOUBLE%, "
        "wwjgje %DOUBLE%, iid %IDENTITY%)");
}

QString sheetLinesDdl()
{
    // the cost lines' names and notes fit: mc takes clmc (200), bzsm a line's note (255)
    return QStringLiteral("CREATE TABLE g_clbjmxb (djh VARCHAR(30), bh VARCHAR(50), mc VARCHAR(200), gg VARCHAR(200), "
                          "dw VARCHAR(20), sl %DOUBLE%, dj %DOUBLE%, je %DOUBLE%, bzsm VARCHAR(255), fylb VARCHAR(20), "
                          "drq %DATETIME%, zdjh VARCHAR(40), iid %IDENTITY%)");
}

Schema::Area quotationsServer()
{
    Schema::Step s1;
    s1.ddl = {
        sheetHeaderDdl(),
        sheetLinesDdl(),
        // a sheet is found, replaced and printed by its product's document number
        QStringLiteral("CREATE INDEX g_clbjhzb_djh ON g_clbjhzb (djh)"),
        QStringLiteral("CREATE INDEX g_clbjhzb_drq ON g_clbjhzb (drq, djh)"),
        QStringLiteral("CREATE INDEX g_clbjmxb_djh ON g_clbjmxb (djh, iid)"),
    };
    Schema::Step s2;   // the history list, in its order (djh, iid) with its date filter in the index
    s2.apply = [](QSqlDatabase &db, DbError *error) {
        // PostgreSQL orders NULLs first only from an index built that way
        Failure failure{nullptr, error};
        return exec(db,
                    SqlDialect::isPostgres(db)
                        ? QStringLiteral("CREATE INDEX g_clbjhzb_list ON g_clbjhzb (djh NULLS FIRST, iid, drq)")
                        : QStringLiteral("CREATE INDEX g_clbjhzb_list ON g_clbjhzb (djh, iid, drq)"),
                    failure);
    };
    return {QStringLiteral("quotations"), {s1, s2}};
}

// ---- server: raw materials with their prices and pictures
Schema::Area materialsServer()
{
    Schema::Step s1;
    s1.ddl = {
        filedTableDdl(QStringLiteral("g_ycljgb"),
                      QStringLiteral("clbh VARCHAR(50), zdclbh VARCHAR(20), clmcgg VARCHAR(200), xhgg VARCHAR(200), "
                                     "pyzjh VARCHAR(200), dj1 %DOUBLE%, dj2 %DOUBLE%, tldj %DOUBLE%, clbz %DOUBLE%, "
                                     "xcmmzl %DOUBLE%, jffs VARCHAR(20), dw VARCHAR(20), bzsm VARCHAR(500), "
                                     "drq %DATETIME%, cllb VARCHAR(100)"),
                      QStringLiteral("sfxz BOOLEAN DEFAULT FALSE")),
        // the code is the editor's key; imported rows have none, and many may share that
        QStringLiteral("CREATE UNIQUE INDEX g_ycljgb_clbh_key ON g_ycljgb (clbh) WHERE clbh <> ''"),
        QStringLiteral("CREATE INDEX g_ycljgb_zdclbh ON g_ycljgb (zdclbh)"),
        // the search lists by name
        QStringLiteral("CREATE INDEX g_ycljgb_clmcgg ON g_ycljgb (clmcgg)"),
        QStringLiteral("CREATE TABLE g_ycltpb (clbh VARCHAR(50), clmc VARCHAR(500), tpmc VARCHAR(200), "
                       "tp %BLOB%, iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX g_ycltpb_clbh ON g_ycltpb (clbh)"),
    };
    s1.ddl << filingIndexes(QStringLiteral("g_ycljgb"));
    return {QStringLiteral("materials"), {s1}};
}

// ---- server: what the lists over the filed tables need to fetch, sort, filter by category
// and search in SQL; after the areas that make those tables.
//
// Each step builds exactly what it built when it shipped, from its own statements below and
// never from shared code that may change since: a backup made at any version is checked
// against what that version built, and an older database goes through the same states as a
// new one. A change is a new step.
namespace lists {

// The text indexes as the steps made them: table and columns, at the time of each step.
struct Indexed {
    QString table;
    QStringList columns;
};

const Indexed Materials{QStringLiteral("g_ycljgb"),
                        {QStringLiteral("clbh"), QStringLiteral("clmcgg"), QStringLiteral("xhgg"),
                         QStringLiteral("pyzjh"), QStringLiteral("dw"), QStringLiteral("bzsm")}};
const Indexed PurchasedParts{QStringLiteral("g_wgjb"),
                             {QStringLiteral("wlbh"), QStringLiteral("wlmc"), QStringLiteral("pyzjh"),
                              QStringLiteral("xh"), QStringLiteral("gg"), QStringLiteral("dw")}};
const Indexed Suppliers{QStringLiteral("g_gysb"),
                        {QStringLiteral("gysmc"), QStringLiteral("lxr"), QStringLiteral("lxdh"), QStringLiteral("czhm")}};
const Indexed Customers{QStringLiteral("dd_khmcb"),
                        {QStringLiteral("khbh"), QStringLiteral("khmc"), QStringLiteral("pyzjh"),
                         QStringLiteral("khdz"), QStringLiteral("lxr"), QStringLiteral("lxdh")}};

const QString GramSeq = QStringLiteral("qm_gram_seq");
constexpr int GramChars = 1000;

// Sort indexes and the category path index (steps 1 to 3).
QStringList sortAndPathIndexes(bool pg, const QString &table, const QStringList &sortColumns)
{
    QStringList ddl;
    for (const QString &c : sortColumns) {
        const QString name = QStringLiteral("%1_sort_%2").arg(table, c);
        ddl << (pg ? QStringLiteral("CREATE INDEX %1 ON %2 (%3 NULLS FIRST, iid)").arg(name, table, c)
                   : QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, table, c));
    }
    const QStringList filing{QStringLiteral("jiid"), QStringLiteral("fid"),  QStringLiteral("fid2"),
                             QStringLiteral("fid3"), QStringLiteral("fid4"), QStringLiteral("fid5"),
                             QStringLiteral("fid6"), QStringLiteral("fid7"), QStringLiteral("fid8")};
    QString path = QStringLiteral("'/'");
    for (auto it = filing.crbegin(); it != filing.crend(); ++it)
        path += QStringLiteral(" || CASE WHEN %1 > 0 THEN CAST(%1 AS TEXT) || '/' ELSE '' END").arg(*it);
    path = pg ? QStringLiteral("((%1) COLLATE \"C\")").arg(path) : QStringLiteral("(%1)").arg(path);
    ddl << QStringLiteral("CREATE INDEX %1_path ON %1 (%2)").arg(table, path)
               + (pg ? QStringLiteral(" INCLUDE (%1)").arg(filing.join(QStringLiteral(", "))) : QString());
    return ddl;
}

// SQLite: the FTS5 trigram table over the rows, its triggers and its first fill.
QStringList ftsStatements(const Indexed &ix)
{
    const QString fts = ix.table + QStringLiteral("_fts");
    const QString cols = ix.columns.join(QStringLiteral(", "));
    QStringList oldCols, newCols;
    for (const QString &c : ix.columns) {
        oldCols << QStringLiteral("old.") + c;
        newCols << QStringLiteral("new.") + c;
    }
    const QString insertNew =
        QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (new.iid, %3);").arg(fts, cols, newCols.join(QStringLiteral(", ")));
    const QString deleteOld = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', old.iid, %3);")
                                  .arg(fts, cols, oldCols.join(QStringLiteral(", ")));
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='iid', tokenize='trigram')")
            .arg(fts, cols, ix.table),
        QStringLiteral("CREATE TRIGGER %1_ai AFTER INSERT ON %2 BEGIN %3 END").arg(fts, ix.table, insertNew),
        QStringLiteral("CREATE TRIGGER %1_ad AFTER DELETE ON %2 BEGIN %3 END").arg(fts, ix.table, deleteOld),
        QStringLiteral("CREATE TRIGGER %1_au AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END").arg(fts, cols, ix.table, deleteOld, insertNew),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(fts),
    };
}

// PostgreSQL: a pg_trgm GIN index per column.
QStringList trigramStatements(const Indexed &ix, const QString &trgmSchema)
{
    QString schema = trgmSchema;
    schema.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    QStringList ddl;
    for (const QString &c : ix.columns)
        ddl << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_trgm_%2 ON %1 USING gin (%2 \"%3\".gin_trgm_ops)")
                   .arg(ix.table, c, schema);
    return ddl;
}

// The trigram index of steps 1 to 3: FTS5 where SQLite has it, pg_trgm where the server allows.
void trigramIndex(QSqlDatabase &db, const Indexed &ix)
{
    if (!SqlDialect::isPostgres(db)) {
        if (!SqlDialect::tableExists(db, ix.table + QStringLiteral("_fts")))
            optional(db, ftsStatements(ix));
        return;
    }
    const QString trgm = trigramSchema(db);
    if (!trgm.isEmpty())
        optional(db, trigramStatements(ix, trgm));
}

// SQLite, step 4: the grams of a row's values as (gram) rows, every character with the next.
QString gramsOfV4(const Indexed &ix, const QString &row)
{
    QStringList values;
    for (const QString &c : ix.columns)
        values << QStringLiteral("SELECT %1.%2 AS t").arg(row, c);
    return QStringLiteral("SELECT CASE WHEN length(v.t) > %1 THEN '' ELSE substr(v.t, s.n, 2) END AS gram "
                          "FROM (%2) v JOIN %3 s ON s.n <= min(length(v.t), %1)")
        .arg(GramChars)
        .arg(values.join(QStringLiteral(" UNION ALL ")), GramSeq);
}

QStringList gramSequence()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (n INTEGER PRIMARY KEY)").arg(GramSeq),
        QStringLiteral("INSERT OR IGNORE INTO %1 (n) WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                       "WHERE n < %2) SELECT n FROM s")
            .arg(GramSeq)
            .arg(GramChars),
    };
}

// SQLite, step 4: the gram table (gram, rid), its triggers and its fill.
QStringList gramStatementsV4(const Indexed &ix)
{
    const QString gt = ix.table + QStringLiteral("_gram");
    QStringList fill;
    for (const QString &c : ix.columns)
        fill << QStringLiteral("SELECT iid AS k, %1 AS t FROM %2").arg(c, ix.table);
    const QString insertNew = QStringLiteral("INSERT OR IGNORE INTO %1 (gram, rid) SELECT gram, new.iid FROM (%2);")
                                  .arg(gt, gramsOfV4(ix, QStringLiteral("new")));
    const QString deleteOld =
        QStringLiteral("DELETE FROM %1 WHERE rid = old.iid AND gram IN (%2);").arg(gt, gramsOfV4(ix, QStringLiteral("old")));
    return gramSequence() << QStringList{
               QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (gram TEXT NOT NULL, rid INTEGER NOT NULL, PRIMARY KEY "
                              "(gram, rid)) WITHOUT ROWID")
                   .arg(gt),
               QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 BEGIN %3 END").arg(gt, ix.table, insertNew),
               QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 BEGIN %3 END").arg(gt, ix.table, deleteOld),
               QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_au AFTER UPDATE OF iid, %2 ON %3 BEGIN %4 %5 END")
                   .arg(gt, ix.columns.join(QStringLiteral(", ")), ix.table, deleteOld, insertNew),
               QStringLiteral("INSERT OR IGNORE INTO %1 (gram, rid) SELECT CASE WHEN length(v.t) > %2 THEN '' ELSE "
                              "substr(v.t, s.n, 2) END, v.k FROM (%3) v JOIN %4 s ON s.n <= min(length(v.t), %2) "
                              "ORDER BY 1, 2")
                   .arg(gt)
                   .arg(GramChars)
                   .arg(fill.join(QStringLiteral(" UNION ALL ")), GramSeq),
           };
}

// SQLite, step 5: the grams of a row's values as (gram, col) rows.
QString gramsOfV5(const Indexed &ix, const QString &row)
{
    QStringList values;
    for (int i = 0; i < ix.columns.size(); ++i)
        values << QStringLiteral("SELECT %1.%2 AS t, %3 AS c").arg(row, ix.columns[i]).arg(i);
    return QStringLiteral("SELECT CASE WHEN length(v.t) > %1 THEN '' ELSE substr(v.t, s.n, 2) END AS gram, v.c AS col "
                          "FROM (%2) v JOIN %3 s ON s.n <= min(length(v.t), %1)")
        .arg(GramChars)
        .arg(values.join(QStringLiteral(" UNION ALL ")), GramSeq);
}

// SQLite, step 5: the gram table (gram, rid, col), its triggers and its fill.
QStringList gramStatementsV5(const Indexed &ix)
{
    const QString gt = ix.table + QStringLiteral("_gram");
    QStringList rows;
    for (int i = 0; i < ix.columns.size(); ++i)
        rows << QStringLiteral("SELECT iid AS k, %1 AS t, %2 AS c FROM %3").arg(ix.columns[i]).arg(i).arg(ix.table);
    const QString insertNew =
        QStringLiteral("INSERT OR IGNORE INTO %1 (gram, col, rid) SELECT gram, col, new.iid FROM (%2);")
            .arg(gt, gramsOfV5(ix, QStringLiteral("new")));
    const QString deleteOld = QStringLiteral("DELETE FROM %1 WHERE rid = old.iid AND gram IN (SELECT gram FROM (%2));")
                                  .arg(gt, gramsOfV5(ix, QStringLiteral("old")));
    return gramSequence() << QStringList{
               QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (gram TEXT NOT NULL, rid INTEGER NOT NULL, col INTEGER "
                              "NOT NULL, PRIMARY KEY (gram, rid, col)) WITHOUT ROWID")
                   .arg(gt),
               QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 BEGIN %3 END").arg(gt, ix.table, insertNew),
               QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 BEGIN %3 END").arg(gt, ix.table, deleteOld),
               QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_au AFTER UPDATE OF iid, %2 ON %3 BEGIN %4 %5 END")
                   .arg(gt, ix.columns.join(QStringLiteral(", ")), ix.table, deleteOld, insertNew),
               QStringLiteral("INSERT OR IGNORE INTO %1 (gram, col, rid) SELECT CASE WHEN length(v.t) > %2 THEN '' "
                              "ELSE substr(v.t, s.n, 2) END, v.c, v.k FROM (%3) v JOIN %4 s ON s.n <= "
                              "min(length(v.t), %2) ORDER BY 1, 3, 2")
                   .arg(gt)
                   .arg(GramChars)
                   .arg(rows.join(QStringLiteral(" UNION ALL ")), GramSeq),
           };
}

// The statements of a gram table without its fill (the last): step 8 replaces the tables of
// steps 4 and 5 and files every row anew, so their own fill would be work thrown away (on a
// long table, minutes and gigabytes of sorting). A database never stands at those versions
// while the program uses it: every step runs before the login completes.
QStringList withoutFill(QStringList statements)
{
    statements.removeLast();
    return statements;
}

// PostgreSQL, step 4: the gram functions as a set-based query.
QStringList gramFunctionsV4()
{
    return {
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION qm_text_grams(VARIADIC t text[]) RETURNS text[] LANGUAGE sql "
            "IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(array_agg(DISTINCT g), '{}'::text[]) FROM ("
            "SELECT substr(w.l, i, n) AS g FROM unnest(t) AS u(v), LATERAL (SELECT lower(u.v) AS l) w, "
            "generate_series(1, length(w.l)) i, (VALUES (1), (2)) k(n) WHERE i + n - 1 <= length(w.l)) x $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION qm_search_grams(VARIADIC t text[]) RETURNS text[] LANGUAGE sql "
                       "IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(array_agg(DISTINCT g), '{}'::text[]) FROM ("
                       "SELECT substr(w.l, i, least(2, length(w.l))) AS g FROM unnest(t) AS u(v), "
                       "LATERAL (SELECT lower(u.v) AS l) w, generate_series(1, greatest(length(w.l) - 1, 1)) i "
                       "WHERE length(w.l) > 0) x $$"),
    };
}

// PostgreSQL, step 6: the row grams by a loop (the same grams: the indexes stay valid).
QStringList gramFunctionsV6()
{
    return {
        QStringLiteral("CREATE OR REPLACE FUNCTION qm_text_grams(VARIADIC t text[]) RETURNS text[] LANGUAGE plpgsql "
                       "IMMUTABLE PARALLEL SAFE AS $$ DECLARE v text; l text; n int; g text[] := '{}'; BEGIN "
                       "FOREACH v IN ARRAY t LOOP CONTINUE WHEN v IS NULL; l := lower(v); n := length(l); "
                       "FOR i IN 1..n LOOP g := g || substr(l, i, 1); IF i < n THEN g := g || substr(l, i, 2); END IF; "
                       "END LOOP; END LOOP; RETURN g; END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION qm_search_grams(VARIADIC t text[]) RETURNS text[] LANGUAGE sql "
                       "IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(array_agg(DISTINCT g), '{}'::text[]) FROM ("
                       "SELECT substr(w.l, i, least(2, length(w.l))) AS g FROM unnest(t) AS u(v), "
                       "LATERAL (SELECT lower(u.v) AS l) w, generate_series(1, greatest(length(w.l) - 1, 1)) i "
                       "WHERE length(w.l) > 0) x $$"),
    };
}

Schema::Step step1()
{
    Schema::Step s;
    s.ddl = {QStringLiteral("DROP INDEX g_ycljgb_clmcgg")};   // becomes a sort index
    s.apply = [](QSqlDatabase &db, DbError *error) {
        Failure failure{nullptr, error};
        const bool pg = SqlDialect::isPostgres(db);
        if (!exec(db,
                  sortAndPathIndexes(pg, QStringLiteral("g_ycljgb"),
                                     {QStringLiteral("clbh"), QStringLiteral("clmcgg"), QStringLiteral("xhgg"),
                                      QStringLiteral("dw"), QStringLiteral("dj2"), QStringLiteral("bzsm"),
                                      QStringLiteral("pyzjh")}),
                  failure))
            return false;
        trigramIndex(db, Materials);
        return exec(db,
                    sortAndPathIndexes(pg, QStringLiteral("g_jgdjb"),
                                       {QStringLiteral("gxmc"), QStringLiteral("dj2"), QStringLiteral("dw"),
                                        QStringLiteral("bzsm"), QStringLiteral("pyzjh")}),
                    failure);
    };
    return s;
}

Schema::Step step2()   // customers
{
    Schema::Step s;
    s.apply = [](QSqlDatabase &db, DbError *error) {
        Failure failure{nullptr, error};
        return exec(db,
                    sortAndPathIndexes(SqlDialect::isPostgres(db), QStringLiteral("dd_khmcb"),
                                       {QStringLiteral("khbh"), QStringLiteral("khmc"), QStringLiteral("khdz"),
                                        QStringLiteral("lxr"), QStringLiteral("lxdh"), QStringLiteral("czhm"),
                                        QStringLiteral("bzsm"), QStringLiteral("pyzjh")}),
                    failure);
    };
    return s;
}

Schema::Step step3()   // purchased parts and their suppliers
{
    Schema::Step s;
    s.apply = [](QSqlDatabase &db, DbError *error) {
        Failure failure{nullptr, error};
        if (!exec(db,
                  sortAndPathIndexes(SqlDialect::isPostgres(db), QStringLiteral("g_wgjb"),
                                     {QStringLiteral("wlbh"), QStringLiteral("wlmc"), QStringLiteral("pyzjh"),
                                      QStringLiteral("xh"), QStringLiteral("gg"), QStringLiteral("dw"), QStringLiteral("dj")}),
                  failure))
            return false;
        trigramIndex(db, PurchasedParts);
        trigramIndex(db, Suppliers);
        return true;
    };
    return s;
}

Schema::Step step4()   // searches of one and two characters; the customers' text index
{
    Schema::Step s;
    s.apply = [](QSqlDatabase &db, DbError *error) {
        Failure failure{nullptr, error};
        const bool pg = SqlDialect::isPostgres(db);
        for (const Indexed &ix : {Materials, PurchasedParts, Suppliers, Customers}) {
            trigramIndex(db, ix);
            if (!pg) {
                if (!SqlDialect::tableExists(db, ix.table + QStringLiteral("_gram"))
                    && !exec(db, withoutFill(gramStatementsV4(ix)), failure))
                    return false;
            } else if (!exec(db,
                             gramFunctionsV4() << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_grams ON %1 USING gin "
                                                                 "(qm_text_grams(%2))")
                                                      .arg(ix.table, ix.columns.join(QStringLiteral(", "))),
                             failure)) {
                return false;
            }
        }
        return true;
    };
    return s;
}

Schema::Step step5()   // SQLite: the grams filed by column, so that a short search is counted from them alone
{
    Schema::Step s;
    s.apply = [](QSqlDatabase &db, DbError *error) {
        if (SqlDialect::isPostgres(db))
            return true;
        Failure failure{nullptr, error};
        for (const Indexed &ix : {Materials, PurchasedParts, Suppliers, Customers}) {
            const QString gt = ix.table + QStringLiteral("_gram");
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(:t) WHERE name = 'col'"));
            q.bindValue(QStringLiteral(":t"), gt);
            if (!q.exec())
                return failure.set(q.lastError());
            if (q.next() || !SqlDialect::tableExists(db, gt))
                continue;
            q.finish();
            for (const char *trigger : {"_ai", "_ad", "_au"})
                if (!exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(gt, QLatin1String(trigger)), failure))
                    return false;
            if (!exec(db, QStringLiteral("DROP TABLE %1").arg(gt), failure))
                return false;
            if (!SqlDialect::tableExists(db, ix.table + QStringLiteral("_fts")))
                optional(db, ftsStatements(ix));
            if (!exec(db, withoutFill(gramStatementsV5(ix)), failure))
                return false;
        }
        return true;
    };
    return s;
}

Schema::Step step6()   // PostgreSQL: the row grams by a loop, the same grams at a quarter of the cost
{
    Schema::Step s;
    s.apply = [](QSqlDatabase &db, DbError *error) {
        Failure failure{nullptr, error};
        return !SqlDialect::isPostgres(db) || exec(db, gramFunctionsV6(), failure);
    };
    return s;
}

// The single-column indexes that a sort index of the list repeats: a plain index beside the
// sort index of its column (on PostgreSQL the sort index leads with the column), and on SQLite
// a sort index beside the unique index of its column (both end in the rowid there).
Schema::Step step7()
{
    Schema::Step s;
    s.ddl = {QStringLiteral("DROP INDEX IF EXISTS dd_khmcb_khmc"), QStringLiteral("DROP INDEX IF EXISTS g_wgjb_wlmc")};
    s.apply = [](QSqlDatabase &db, DbError *error) {
        Failure failure{nullptr, error};
        return SqlDialect::isPostgres(db)
               || exec(db,
                       {QStringLiteral("DROP INDEX IF EXISTS dd_khmcb_sort_khbh"),
                        QStringLiteral("DROP INDEX IF EXISTS g_wgjb_sort_wlbh"),
                        QStringLiteral("DROP INDEX IF EXISTS g_jgdjb_sort_gxmc")},
                       failure);
    };
    return s;
}

// SQLite, step 8: the grams of a row's values (old. or new.) as (gram, b) rows, b the column's
// bit among the gram columns.
QString gramsOfV8(const TTextIndex &ix, const QString &row)
{
    QStringList values;
    for (int i = 0; i < ix.gramColumns.size(); ++i)
        values << QStringLiteral("SELECT %1.%2 AS t, %3 AS b").arg(row, ix.gramColumns[i]).arg(1 << i);
    return QStringLiteral("SELECT CASE WHEN length(v.t) > %1 THEN '' ELSE substr(v.t, s.n, 2) END AS gram, v.b AS b "
                          "FROM (%2) v JOIN %3 s ON s.n <= min(length(v.t), %1)")
        .arg(GramChars)
        .arg(values.join(QStringLiteral(" UNION ALL ")), GramSeq);
}

// SQLite, step 8: the grams of the search boxes' columns only, a gram once per row with its
// columns as bits (gram, rid, cols), and its triggers.
QStringList gramLayoutV8(const TTextIndex &ix)
{
    const QString gt = ix.table + QStringLiteral("_grams");
    const QString insertNew = QStringLiteral("INSERT OR REPLACE INTO %1 (gram, rid, cols) SELECT gram, new.%2, sum(b) "
                                             "FROM (SELECT DISTINCT gram, b FROM (%3)) GROUP BY gram;")
                                  .arg(gt, ix.key, gramsOfV8(ix, QStringLiteral("new")));
    const QString deleteOld = QStringLiteral("DELETE FROM %1 WHERE rid = old.%2 AND gram IN (SELECT gram FROM (%3));")
                                  .arg(gt, ix.key, gramsOfV8(ix, QStringLiteral("old")));
    return gramSequence() << QStringList{
               QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS %1 (gram TEXT NOT NULL, rid INTEGER NOT NULL, cols INTEGER NOT NULL, "
                   "PRIMARY KEY (gram, rid)) WITHOUT ROWID")
                   .arg(gt),
               QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 BEGIN %3 END").arg(gt, ix.table, insertNew),
               QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 BEGIN %3 END").arg(gt, ix.table, deleteOld),
               QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_au AFTER UPDATE OF %2, %3 ON %4 BEGIN %5 %6 END")
                   .arg(gt, ix.key, ix.gramColumns.join(QStringLiteral(", ")), ix.table, deleteOld, insertNew),
           };
}

bool inTransaction(QSqlDatabase &db, Failure &failure, const std::function<bool()> &work)
{
    DbError begun;
    if (!SqlDialect::beginWrite(db, &begun))
        return failure.set(begun);
    if (work()) {
        if (db.commit())
            return true;
        failure.set(db.lastError());
    }
    db.rollback();
    return false;
}

// Drops a gram table with its three triggers, when it is there.
bool dropGramTable(QSqlDatabase &db, const QString &table, Failure &failure)
{
    return !SqlDialect::tableExists(db, table) || inTransaction(db, failure, [&] {
        return exec(db,
                    {QStringLiteral("DROP TRIGGER IF EXISTS %1_ai").arg(table),
                     QStringLiteral("DROP TRIGGER IF EXISTS %1_ad").arg(table),
                     QStringLiteral("DROP TRIGGER IF EXISTS %1_au").arg(table), QStringLiteral("DROP TABLE %1").arg(table)},
                    failure);
    });
}

// The temporaries of a long step live on disk whatever the connection says: the drop of a long
// table keeps every page it frees in the statement journal, and a sort spills its rows.
void withTemporariesOnDisk(QSqlDatabase &db, const std::function<void()> &work)
{
    QSqlQuery q(db);
    const QVariant temp = q.exec(QStringLiteral("PRAGMA temp_store")) && q.next() ? q.value(0) : QVariant(0);
    q.finish();
    q.exec(QStringLiteral("PRAGMA temp_store=FILE"));
    work();
    q.exec(QStringLiteral("PRAGMA temp_store=%1").arg(temp.toInt()));
}

// Step 8 replaced the tables filed by column with (gram, rid, cols). Its fill is left to step 9,
// which files every row anew; a database never stands at version 8 while the program uses it.
Schema::Step step8()
{
    Schema::Step s;
    s.batched = [](QSqlDatabase &db, DbError *error, const Schema::Progress &) {
        if (SqlDialect::isPostgres(db))
            return true;
        Failure failure{nullptr, error};
        bool ok = true;
        withTemporariesOnDisk(db, [&] {
            for (const TTextIndex &ix : TextIndex::all()) {
                ok = ok && dropGramTable(db, ix.table + QStringLiteral("_gram"), failure)
                     && (SqlDialect::tableExists(db, ix.table + QStringLiteral("_grams"))
                         || inTransaction(db, failure, [&] { return exec(db, gramLayoutV8(ix), failure); }));
            }
        });
        return ok;
    };
    s.ddl = {QStringLiteral("DROP TABLE IF EXISTS qm_gram_fill")};
    return s;
}

// SQLite, step 9: the grams with the row and its columns in one key (TextIndex::sqliteGramLayout),
// and without the grams in so many rows that a search of them reads the table anyway.
// The start drops the table of step 8 and makes the new one with its triggers, in the
// transaction that records the fill in qm_gram_fill. The rows are then read once and their
// grams sorted on disk beside the database (TGramRuns: nothing is written to the database, and
// an interruption cuts them again), and the entries are written in the index's order in
// transactions of GramWriteEntries: a gram's once it is known to be in fewer than an eighth of
// the rows (TextIndex::LeaveOutRows), else the gram is recorded as left out. Each transaction
// counts the entries written so far in qm_gram_fill; after an interruption the next start goes
// on after the last entry written.
constexpr int GramWriteEntries = 50000;

bool startGramFill(QSqlDatabase &db, const TTextIndex &ix, Failure &failure)
{
    const QString step8 = ix.table + QStringLiteral("_grams");
    const QVariantMap table{{QStringLiteral(":t"), ix.table}};
    return inTransaction(db, failure, [&] {
        QSqlQuery w(db);
        return exec(db,
                    {QStringLiteral("DROP TRIGGER IF EXISTS %1_ai").arg(step8),
                     QStringLiteral("DROP TRIGGER IF EXISTS %1_ad").arg(step8),
                     QStringLiteral("DROP TRIGGER IF EXISTS %1_au").arg(step8),
                     QStringLiteral("DROP TABLE IF EXISTS %1").arg(step8),
                     QStringLiteral("CREATE TABLE IF NOT EXISTS qm_gram_fill (tbl VARCHAR(40) NOT NULL PRIMARY "
                                    "KEY, done INTEGER NOT NULL)"),
                     QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbl VARCHAR(40) NOT NULL, gram TEXT NOT NULL, "
                                    "PRIMARY KEY (tbl, gram)) WITHOUT ROWID")
                         .arg(TextIndex::CommonGramTable)},
                    failure)
               && exec(db, TextIndex::sqliteGramLayout(ix), failure)
               && ((DbStatement::run(
                        db, w, QStringLiteral("DELETE FROM %1 WHERE tbl = :t").arg(TextIndex::CommonGramTable), table)
                    && DbStatement::run(
                        db, w, QStringLiteral("INSERT OR REPLACE INTO qm_gram_fill (tbl, done) VALUES (:t, 0)"), table))
                   || failure.set(w.lastError()));
    });
}

// Where the sorted grams go: beside the database, on the disk that takes the index.
QString gramRunsFolder(const QSqlDatabase &db)
{
    const QString name = db.databaseName();
    if (name.isEmpty() || name == QLatin1String(":memory:") || name.startsWith(QLatin1String("file:")))
        return QDir::tempPath();
    return QFileInfo(name).absolutePath();
}

// What one transaction of the fill writes: entries in the index's order, the grams found to be
// left out, and how many entries of the runs were read up to there.
struct GramBatch {
    QList<TGramEntry> entries;
    QStringList common;
    qint64 read = 0;
    bool last = false;
    bool failed = false;   // the runs could not be read back
};

// Batches passed from the merge to the writing, at most two waiting.
class GramBatches
{
public:
    // false once the writing stopped
    bool put(GramBatch &&b)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_waiting.size() < 2; });
        if (m_stopped)
            return false;
        m_waiting.push_back(std::move(b));
        m_changed.notify_all();
        return true;
    }
    GramBatch take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_waiting.empty(); });
        GramBatch b = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_changed.notify_all();
        return b;
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<GramBatch> m_waiting;
    bool m_stopped = false;
};

// The runs' entries gram by gram, after `last` (when resuming), as batches of about
// GramWriteEntries: a gram's entries are held until it proves rare (in fewer than `leaveOut`
// rows; 0: none is left out), and passed on at once when that is known already.
void mergeGrams(TGramRuns &runs, const TGramEntry *last, qint64 leaveOut, GramBatches &batches)
{
    GramBatch batch;
    qint64 read = 0;
    std::vector<qint64> held;
    TGramEntry gram{};
    bool any = false, decided = false, left = false;
    const auto endOfGram = [&] {
        if (!left)
            for (qint64 k : held)
                batch.entries.append({gram.gram, gram.size, k});
        held.clear();
    };
    const auto pass = [&] {
        if (batch.entries.size() < GramWriteEntries)
            return true;
        GramBatch full = std::move(batch);
        full.read = read;
        batch = GramBatch{};
        return batches.put(std::move(full));
    };
    TGramEntry e;
    while (runs.next(&e)) {
        ++read;
        if (last && !last->before(e))
            continue;
        if (!any || !e.sameGram(gram)) {
            if (any)
                endOfGram();
            if (!pass())
                return;
            any = true;
            gram = e;
            left = false;
            // a gram with entries written was rare then
            decided = leaveOut == 0 || e.size == 0 || (last && e.sameGram(*last));
        }
        if (left)
            continue;
        if (decided) {
            batch.entries.append(e);
            if (!pass())
                return;
            continue;
        }
        held.push_back(e.k);
        if (qint64(held.size()) >= leaveOut) {
            left = true;
            held.clear();
            batch.common << QString::fromUtf8(e.text());
        }
    }
    if (any)
        endOfGram();
    batch.read = read;
    batch.last = true;
    batch.failed = runs.failed();
    batches.put(std::move(batch));
}

bool refillGrams(QSqlDatabase &db, const TTextIndex &ix, const QString &what, Failure &failure,
                 const Schema::Progress &progress)
{
    const QString gt = ix.gramTable();
    const QVariantMap table{{QStringLiteral(":t"), ix.table}};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool started = SqlDialect::tableExists(db, QStringLiteral("qm_gram_fill"))
                         && DbStatement::run(db, q, QStringLiteral("SELECT done FROM qm_gram_fill WHERE tbl = :t"), table)
                         && q.next();
    qint64 written = started ? q.value(0).toLongLong() : 0;
    q.finish();
    const bool made = SqlDialect::tableExists(db, gt);
    if (!started && made)
        return true;   // filled
    // a fill that an earlier program stopped before its table was made starts anew
    if (!started || !made) {
        written = 0;
        if (!startGramFill(db, ix, failure))
            return false;
    }
    // the last entry written before an interruption: the entries up to it are in, and the
    // grams before it that were left out are recorded
    bool resumed = false;
    TGramEntry last{};
    if (!DbStatement::run(db, q, QStringLiteral("SELECT gram, k FROM %1 ORDER BY gram DESC, k DESC LIMIT 1").arg(gt)))
        return failure.set(q.lastError());
    if (q.next()) {
        resumed = true;
        last = TGramEntry::of(q.value(0).toString().toUtf8());
        last.k = q.value(1).toLongLong();
    }
    q.finish();
    if (!DbStatement::run(
            db, q,
            QStringLiteral("SELECT (SELECT count(*) FROM %1), (SELECT coalesce(max(%2), 0) FROM %1)").arg(ix.table, ix.key))
        || !q.next())
        return failure.set(q.lastError());
    const qint64 total = q.value(0).toLongLong();
    const qint64 lastKey = q.value(1).toLongLong();
    q.finish();
    // a gram in this many rows is left out; none in a short table
    const qint64 leaveOut = lastKey >= TextIndex::LeaveOutRows ? std::max<qint64>(lastKey / 8, 1) : 0;

    TGramRuns runs(gramRunsFolder(db));
    QString why;
    if (!runs.cut(
            db, ix, [&](qint64 rows) { progress(what, rows, total); }, &why))
        return failure.set(QSqlError(QStringLiteral("grams not sorted"), why, QSqlError::UnknownError));

    const QString writing = what + QStringLiteral("：按顺序写入");
    const QString insert = QStringLiteral("INSERT INTO %1 (gram, k)").arg(gt);
    progress(writing, 0, runs.entries());
    GramBatches batches;
    // the merge on a thread of its own: it costs about what the writing does
    std::thread merging([&] { mergeGrams(runs, resumed ? &last : nullptr, leaveOut, batches); });
    bool ok = true;
    for (;;) {
        GramBatch batch = batches.take();
        if (batch.failed) {
            ok = failure.set(QSqlError(QStringLiteral("grams not read back"), QString(), QSqlError::UnknownError));
            break;
        }
        ok = inTransaction(db, failure, [&] {
            QSqlQuery w(db);
            QSqlError e;
            if (!batch.entries.isEmpty() && !TextIndex::sqliteWriteGrams(db, insert, batch.entries, &e))
                return failure.set(e);
            written += batch.entries.size();
            for (const QString &gram : std::as_const(batch.common))
                if (!DbStatement::run(
                        db, w,
                        QStringLiteral("INSERT OR IGNORE INTO %1 (tbl, gram) VALUES (:t, :g)").arg(TextIndex::CommonGramTable),
                        {{QStringLiteral(":t"), ix.table}, {QStringLiteral(":g"), gram}}))
                    return failure.set(w.lastError());
            return (batch.last
                        ? DbStatement::run(db, w, QStringLiteral("DELETE FROM qm_gram_fill WHERE tbl = :t"), table)
                        : DbStatement::run(db, w, QStringLiteral("UPDATE qm_gram_fill SET done = :d WHERE tbl = :t"),
                                           {{QStringLiteral(":d"), written}, {QStringLiteral(":t"), ix.table}}))
                   || failure.set(w.lastError());
        });
        progress(writing, batch.read, runs.entries());
        if (!ok || batch.last)
            break;
    }
    batches.stop();
    merging.join();
    return ok;
}

Schema::Step step9()
{
    Schema::Step s;
    s.batched = [](QSqlDatabase &db, DbError *error, const Schema::Progress &progress) {
        if (SqlDialect::isPostgres(db))
            return true;
        const QStringList what{QStringLiteral("原材料"), QStringLiteral("外购件"), QStringLiteral("供应商"),
                               QStringLiteral("客户")};
        Failure failure{nullptr, error};
        const QList<TTextIndex> all = TextIndex::all();
        bool ok = true;
        withTemporariesOnDisk(db, [&] {
            for (int i = 0; ok && i < all.size(); ++i)
                ok = refillGrams(db, all[i], QStringLiteral("重建%1的查询索引").arg(what.value(i)), failure, progress);
        });
        return ok;
    };
    s.ddl = {QStringLiteral("DROP TABLE IF EXISTS qm_gram_fill"), QStringLiteral("DROP TABLE IF EXISTS qm_gram_stage")};
    return s;
}
}   // namespace lists

Schema::Area listsServer()
{
    return {QStringLiteral("lists"),
            {lists::step1(), lists::step2(), lists::step3(), lists::step4(), lists::step5(), lists::step6(),
             lists::step7(), lists::step8(), lists::step9()}};
}

// ---- server: machining processes with their unit prices, and the process terms
Schema::Area processesServer()
{
    Schema::Step s1;
    s1.ddl = {
        filedTableDdl(QStringLiteral("g_jgdjb"),
                      QStringLiteral("gxmc VARCHAR(100) NOT NULL, pyzjh VARCHAR(100), dj1 %DOUBLE%, dj2 %DOUBLE%, "
                                     "dw VARCHAR(20), sfzl BOOLEAN DEFAULT FALSE, sfrcl BOOLEAN DEFAULT FALSE, "
                                     "sfbmcl BOOLEAN DEFAULT FALSE, sfag BOOLEAN DEFAULT FALSE, dldj %DOUBLE%, "
                                     "jxdj %DOUBLE%, jgfs VARCHAR(20), bzsm VARCHAR(255), drq %DATETIME%, "
                                     "mclb VARCHAR(100)"),
                      QStringLiteral("sfxz BOOLEAN DEFAULT FALSE")),
        // the name is the key of the editor and of the list import; it also orders the list
        QStringLiteral("CREATE UNIQUE INDEX g_jgdjb_gxmc_key ON g_jgdjb (gxmc)"),
        QStringLiteral("CREATE TABLE g_syb (gxmc VARCHAR(100) NOT NULL, gysy VARCHAR(255) NOT NULL, "
                       "pyzjh VARCHAR(255), drq %DATETIME%, iid %IDENTITY%)"),
        // a term once per process; also the list's order
        QStringLiteral("CREATE UNIQUE INDEX g_syb_gxmc_gysy_key ON g_syb (gxmc, gysy)"),
    };
    s1.ddl << filingIndexes(QStringLiteral("g_jgdjb"));
    return {QStringLiteral("processes"), {s1}};
}

// ---- server: customers, filed in the customer category tree jf_qyb
Schema::Area customersServer()
{
    Schema::Step s1;
    s1.ddl = {
        filedTableDdl(QStringLiteral("dd_khmcb"),
                      QStringLiteral("khbh VARCHAR(30) NOT NULL, khmc VARCHAR(100), pyzjh VARCHAR(100), "
                                     "khdz VARCHAR(200), lxr VARCHAR(50), lxdh VARCHAR(50), czhm VARCHAR(50), "
                                     "bzsm VARCHAR(255), khyh VARCHAR(100), gszh VARCHAR(50), gssh VARCHAR(50), "
                                     "jf %DOUBLE%, zdkhbh VARCHAR(10), lb VARCHAR(100)")),
        // every save and import goes by the customer code
        QStringLiteral("CREATE UNIQUE INDEX dd_khmcb_khbh_key ON dd_khmcb (khbh)"),
        QStringLiteral("CREATE INDEX dd_khmcb_zdkhbh ON dd_khmcb (zdkhbh)"),
        // products name their customer; the pick dialog lists by name
        QStringLiteral("CREATE INDEX dd_khmcb_khmc ON dd_khmcb (khmc)"),
    };
    s1.ddl << filingIndexes(QStringLiteral("dd_khmcb"));
    return {QStringLiteral("customers"), {s1}};
}

// ---- server: purchased parts, their suppliers and the special-steel prices
Schema::Area purchasedServer()
{
    Schema::Step s1;
    s1.ddl = {
        filedTableDdl(QStringLiteral("g_wgjb"),
                      QStringLiteral("wlbh VARCHAR(50), wlmc VARCHAR(200), pyzjh VARCHAR(200), xh VARCHAR(200), "
                                     "gg VARCHAR(200), dw VARCHAR(20), dj %DOUBLE%, gysmc VARCHAR(200), "
                                     "lxr VARCHAR(50), lxdh VARCHAR(100), czhm VARCHAR(100), drq %DATETIME%, "
                                     "wgjlb VARCHAR(100), zdbh VARCHAR(20)")),
        // the part code is the key of the editor and of the import
        QStringLiteral("CREATE UNIQUE INDEX g_wgjb_wlbh_key ON g_wgjb (wlbh)"),
        QStringLiteral("CREATE INDEX g_wgjb_zdbh ON g_wgjb (zdbh)"),
        QStringLiteral("CREATE INDEX g_wgjb_wlmc ON g_wgjb (wlmc)"),
        // one row per supplier name
        QStringLiteral("CREATE TABLE g_gysb (gysmc VARCHAR(200) NOT NULL, lxr VARCHAR(50), lxdh VARCHAR(100), "
                       "czhm VARCHAR(100), iid %IDENTITY%)"),
        QStringLiteral("CREATE UNIQUE INDEX g_gysb_gysmc_key ON g_gysb (gysmc)"),
        // one row per steel type and model
        QStringLiteral("CREATE TABLE g_tsjgb (gclx VARCHAR(100) NOT NULL, gcxh VARCHAR(100) NOT NULL, "
                       "mmzl %DOUBLE%, dj %DOUBLE%, drq %DATETIME%, pyzjh VARCHAR(200), iid %IDENTITY%)"),
        QStringLiteral("CREATE UNIQUE INDEX g_tsjgb_key ON g_tsjgb (gclx, gcxh)"),
    };
    s1.ddl << filingIndexes(QStringLiteral("g_wgjb"));
    // the list import finds a material by name and size
    s1.ddl << QStringLiteral("CREATE INDEX g_ycljgb_import_key ON g_ycljgb (clmcgg, xhgg)");
    return {QStringLiteral("purchased"), {s1}};
}

// ---- server: products of the customers; cost lines and quotation sheets name them by djh
Schema::Area productsServer()
{
    Schema::Step s1;
    s1.ddl = {
        QStringLiteral("CREATE TABLE g_cpxxb (djh VARCHAR(30), cpbh VARCHAR(50), cpmc VARCHAR(100), "
                       "cplb VARCHAR(50), khmc VARCHAR(100), ddbh VARCHAR(50), czy VARCHAR(30), jhrq %DATETIME%, "
                       "bjrq VARCHAR(20), zt VARCHAR(100), ywy VARCHAR(30), bzsm VARCHAR(500), "
                       "path VARCHAR(1000), path2 VARCHAR(1000), path3 VARCHAR(1000), sfxz BOOLEAN DEFAULT FALSE, "
                       "iid %IDENTITY%)"),
        // every save goes by the document number: a second row with it would take another's costs
        QStringLiteral("CREATE UNIQUE INDEX g_cpxxb_djh_key ON g_cpxxb (djh)"),
        QStringLiteral("CREATE INDEX g_cpxxb_cpbh ON g_cpxxb (cpbh)"),
        // the products window lists by delivery date, all or those of one customer
        QStringLiteral("CREATE INDEX g_cpxxb_jhrq ON g_cpxxb (jhrq, cpbh)"),
        QStringLiteral("CREATE INDEX g_cpxxb_khmc ON g_cpxxb (khmc, jhrq, cpbh)"),
    };
    // parts, drawings and purchased parts name their product by its code: one product a code.
    // A database that holds a code twice keeps its rows as they are: the index waits until
    // the codes are told apart, and every connection says which they are meanwhile.
    Schema::Step s2;
    s2.apply = [](QSqlDatabase &db, DbError *error) {
        QStringList twice;
        return Schema::uniqueProductCodes(db, &twice, error);
    };
    Schema::Step s3;   // the cost window's product selection
    s3.ddl = {
        // the customers of a delivery-date range (of one status) from the index alone
        QStringLiteral("CREATE INDEX IF NOT EXISTS g_cpxxb_jhrq_zt ON g_cpxxb (jhrq, zt, khmc)"),
        // clearing the selection flags of a range visits only the flags still set
        QStringLiteral("CREATE INDEX IF NOT EXISTS g_cpxxb_sfxz ON g_cpxxb (sfxz, jhrq)"),
    };
    return {QStringLiteral("products"), {s1, s2, s3}};
}

// ---- server: the four cost lists of a product, keyed by its document number, and the names
// offered for other-cost lines
Schema::Area costsServer()
{
    Schema::Step s1;
    const QString processLines = QStringLiteral(
        "CREATE TABLE %1 (djh VARCHAR(30), gxmc VARCHAR(100), dw VARCHAR(20), dj %DOUBLE%, sl %DOUBLE%, "
        "je %DOUBLE%, czy VARCHAR(30), drq %DATETIME%, bzsm VARCHAR(255), cpbh VARCHAR(50), cpmc VARCHAR(100), "
        "iid %IDENTITY%)");
    s1.ddl = {
        QStringLiteral("CREATE TABLE g_clcbb (djh VARCHAR(30), cpbh VARCHAR(50), cpmc VARCHAR(100), "
                       "cplb VARCHAR(50), clbh VARCHAR(50), clmc VARCHAR(200), clxhgg VARCHAR(200), dw VARCHAR(20), "
                       "dj %DOUBLE%, sl %DOUBLE%, je %DOUBLE%, czy VARCHAR(30), drq %DATETIME%, "
                       "bzsm VARCHAR(255), iid %IDENTITY%)"),
        processLines.arg(QStringLiteral("g_cljgb")),
        processLines.arg(QStringLiteral("g_cljgbww")),
        QStringLiteral("CREATE TABLE g_clqtb (djh VARCHAR(30), xmmc VARCHAR(100), je %DOUBLE%, sl %DOUBLE%, "
                       "dj %DOUBLE%, czy VARCHAR(30), drq %DATETIME%, bzsm VARCHAR(255), cpbh VARCHAR(50), "
                       "cpmc VARCHAR(100), iid %IDENTITY%)"),
        QStringLiteral("CREATE TABLE g_clqtmcb (xmmc VARCHAR(100), iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX g_clqtmcb_xmmc ON g_clqtmcb (xmmc)"),
    };
    // every list, total and copy selects a product's lines in entry order
    for (const char *t : {"g_clcbb", "g_cljgb", "g_cljgbww", "g_clqtb"})
        s1.ddl << QStringLiteral("CREATE INDEX %1_djh ON %1 (djh, iid)").arg(QLatin1String(t));
    return {QStringLiteral("costs"), {s1}};
}

// ---- server: the parts of a product and the drawings filed for them
Schema::Area partsServer()
{
    Schema::Step s1;
    s1.ddl = {
        QStringLiteral("CREATE TABLE g_gyljxxb (djh VARCHAR(30), ljbh VARCHAR(100), ljmc VARCHAR(200), "
                       "cpbh VARCHAR(50), zsl %DOUBLE%, gyr VARCHAR(50), czy VARCHAR(30), drq %DATETIME%, "
                       "path VARCHAR(1000), path2 VARCHAR(1000), path3 VARCHAR(1000), clmc VARCHAR(200), "
                       "zzl %DOUBLE%, zclje %DOUBLE%, zflje %DOUBLE%, sclje %DOUBLE%, zbmj %DOUBLE%, "
                       "nyxs %DOUBLE%, iid %IDENTITY%)"),
        // the parts list, the duplicate check and every part command go by product first
        QStringLiteral("CREATE INDEX g_gyljxxb_cpbh ON g_gyljxxb (cpbh, ljbh)"),
        QStringLiteral("CREATE INDEX g_gyljxxb_djh ON g_gyljxxb (djh, cpbh)"),
        QStringLiteral("CREATE TABLE dd_bjwjb (cpbh VARCHAR(50), ljbh VARCHAR(100), ljbh_djh VARCHAR(30), "
                       "ljmc VARCHAR(200), wjpath VARCHAR(1000), wjm VARCHAR(255), bzsm VARCHAR(250), "
                       "czy VARCHAR(30), iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX dd_bjwjb_part ON dd_bjwjb (cpbh, ljbh_djh, iid)"),
        // a stored copy is deleted only when no other row names it
        QStringLiteral("CREATE INDEX dd_bjwjb_wjpath ON dd_bjwjb (wjpath)"),
    };
    return {QStringLiteral("parts"), {s1}};
}

// ---- server: the part-level road: part materials with their blank dimensions, part
// processes, per-part unit costs, the part-level quotation with its base rows and saved
// copies, and the two summary tables
QString partQuoteHeaderDdl(const QString &table)
{
    return QStringLiteral(
               "CREATE TABLE %1 (djh VARCHAR(30), cpbh VARCHAR(50), cpmc VARCHAR(100), khmc VARCHAR(100), "
               "ddh VARCHAR(50), bjdh VARCHAR(50), bjrq %DATETIME%, zt VARCHAR(20), ywy VARCHAR(30), hjje %DOUBLE%, "
               "llbl %DOUBLE%, llje %DOUBLE%, swll %DOUBLE%, swje %DOUBLE%, zgs %DOUBLE%, clje %DOUBLE%, "
               "jgje %DOUBLE%, rclje %DOUBLE%, bmclje %DOUBLE%, tflje %DOUBLE%, wgjje %DOUBLE%, wgll %DOUBLE%, "
               "wgjhje %DOUBLE%, glbl %DOUBLE%, glje %DOUBLE%, bzje %DOUBLE%, ysje %DOUBLE%, sjje %DOUBLE%, "
               "gzje %DOUBLE%, clfdll %DOUBLE%, jgfdll %DOUBLE%, bzsm VARCHAR(255), yclfbz VARCHAR(20), "
               "jgfbz VARCHAR(20), dwje %DOUBLE%, clfdbl %DOUBLE%, clfd %DOUBLE%, jgjefdbl %DOUBLE%, jgfd %DOUBLE%, "
               "wwtje %DOUBLE%, tjbz VARCHAR(20), cljebz VARCHAR(20), jgjebz VARCHAR(20), lljebz VARCHAR(20), "
               "xsws VARCHAR(20), drq %DATETIME%, iid %IDENTITY%)")
        .arg(table);
}

// The detail rows of a part-level quotation: the working rows, their saved copies, the base
// rows and the printed lines; `more` holds the columns a table has beyond the common ones.
QString partQuoteLinesDdl(const QString &table, const QString &more)
{
    return QStringLiteral(
               "CREATE TABLE %1 (djh VARCHAR(30), ljbh VARCHAR(100), ljmc VARCHAR(200), clbh VARCHAR(50), "
               "clmc VARCHAR(200), sl %DOUBLE%, zzl %DOUBLE%, zs %DOUBLE%, clje %DOUBLE%, jgje %DOUBLE%, "
               "rclje %DOUBLE%, bmclje %DOUBLE%, tlje %DOUBLE%, sje %DOUBLE%, cljer %DOUBLE%, jgjer %DOUBLE%, "
               "dygje %DOUBLE%, dlje %DOUBLE%, jxje %DOUBLE%, qtje %DOUBLE%, gljez %DOUBLE%, lljez %DOUBLE%, "
               "hjdj %DOUBLE%, hjje %DOUBLE%, cpbh VARCHAR(50), ljbz VARCHAR(4), ljbh_djh VARCHAR(30), ")
               .arg(table)
           + more + QStringLiteral("jiid INTEGER, iid %IDENTITY%)");
}

// A blank-dimension table: the common columns, then the form's own.
QString blankDimensionsDdl(const QString &table, const QString &dimensions)
{
    return QStringLiteral("CREATE TABLE %1 (gl_iid INTEGER, djh VARCHAR(30), ljbh VARCHAR(100), cpbh VARCHAR(50), "
                          "zdbh VARCHAR(40), clbh VARCHAR(50), %2, iid %IDENTITY%)")
        .arg(table, dimensions);
}

Schema::Area partLevelServer()
{
    const QString WorkingExtra = QStringLiteral("swje %DOUBLE%, zdbh VARCHAR(40), ");
    Schema::Step s1;
    s1.ddl = {
        QStringLiteral("CREATE TABLE g_gyclxxb (zdbh VARCHAR(40), cpbh VARCHAR(50), ljbh_djh VARCHAR(30), "
                       "ljbh VARCHAR(100), ljmc VARCHAR(200), djh VARCHAR(30), clbh VARCHAR(50), clmc VARCHAR(200), "
                       "ggr VARCHAR(200), gg VARCHAR(200), jgg VARCHAR(200), bz VARCHAR(20), sl %DOUBLE%, "
                       "zl %DOUBLE%, zzl %DOUBLE%, clje %DOUBLE%, djmj %DOUBLE%, khszl %DOUBLE%, khszlz %DOUBLE%, "
                       "zmj %DOUBLE%, khsje %DOUBLE%, sclje %DOUBLE%, fldj %DOUBLE%, dj %DOUBLE%, dj_l %DOUBLE%, "
                       "cldj %DOUBLE%, cldj_l %DOUBLE%, iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX g_gyclxxb_part ON g_gyclxxb (cpbh, ljbh_djh, iid)"),
        QStringLiteral("CREATE INDEX g_gyclxxb_zdbh ON g_gyclxxb (zdbh)"),
        QStringLiteral("CREATE TABLE g_gygxmcb (cpbh VARCHAR(50), ljbh_djh VARCHAR(30), ljbh VARCHAR(100), "
                       "ljmc VARCHAR(200), djh VARCHAR(30), pxxh %DOUBLE%, gxbh VARCHAR(50), gxmc VARCHAR(100), "
                       "gxnr VARCHAR(500), jgfs VARCHAR(50), clbh VARCHAR(50), zbgs %DOUBLE%, djgs %DOUBLE%, "
                       "rzbl %DOUBLE%, ygxm VARCHAR(50), dj %DOUBLE%, dj_l %DOUBLE%, jgje %DOUBLE%, "
                       "jgje_l %DOUBLE%, bzsm VARCHAR(255), iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX g_gygxmcb_part ON g_gygxmcb (cpbh, ljbh_djh, iid)"),
        blankDimensionsDdl(QStringLiteral("g_gygsb_bl"), QStringLiteral("hd %DOUBLE%, cd %DOUBLE%, kd %DOUBLE%")),
        blankDimensionsDdl(QStringLiteral("g_gygsb_ybl"), QStringLiteral("d2 %DOUBLE%, cd %DOUBLE%")),
        blankDimensionsDdl(QStringLiteral("g_gygsb_ygl"),
                           QStringLiteral("wjcd %DOUBLE%, hd %DOUBLE%, cd %DOUBLE%, bz VARCHAR(50)")),
        blankDimensionsDdl(QStringLiteral("g_gygsb_fgg"),
                           QStringLiteral("c %DOUBLE%, kd %DOUBLE%, hd %DOUBLE%, cdr %DOUBLE%")),
        blankDimensionsDdl(QStringLiteral("g_gygsb_tsg"), QStringLiteral("cd %DOUBLE%, dj %DOUBLE%, cllx VARCHAR(50)")),
        blankDimensionsDdl(QStringLiteral("g_gygsb_mp"), QStringLiteral("gg VARCHAR(200), zl %DOUBLE%")),
        QStringLiteral("CREATE TABLE g_cpxxbhljb (cpbh VARCHAR(50), cpmc VARCHAR(100), khmc VARCHAR(100), "
                       "ddbh VARCHAR(50), lxr VARCHAR(50), lxdh VARCHAR(50), ljbh_djh VARCHAR(30), "
                       "ljbh VARCHAR(100), ljsl %DOUBLE%, gyr VARCHAR(50), rwjb VARCHAR(20), jhrq %DATETIME%, "
                       "tcrq VARCHAR(20), wcrq VARCHAR(20), xgrq VARCHAR(20), czy VARCHAR(30), dgzl %DOUBLE%, "
                       "djgs %DOUBLE%, dgbmj %DOUBLE%, dgclje %DOUBLE%, dgclje_l %DOUBLE%, dgflje %DOUBLE%, "
                       "dgjje %DOUBLE%, dgljdj %DOUBLE%, djjgje %DOUBLE%, djjgje_l %DOUBLE%, djjgje_rcl %DOUBLE%, "
                       "djjgje_bmcl %DOUBLE%, gljez %DOUBLE%, lljez %DOUBLE%, iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX g_cpxxbhljb_part ON g_cpxxbhljb (cpbh, ljbh_djh, ljbh)"),
        partQuoteHeaderDdl(QStringLiteral("g_cpbjhzb")),
        QStringLiteral("CREATE INDEX g_cpbjhzb_cpbh ON g_cpbjhzb (cpbh, cpmc)"),
        partQuoteHeaderDdl(QStringLiteral("g_cpbjhzbbak")),
        QStringLiteral("CREATE INDEX g_cpbjhzbbak_cpbh ON g_cpbjhzbbak (cpbh)"),
        QStringLiteral("CREATE INDEX g_cpbjhzbbak_bjrq ON g_cpbjhzbbak (bjrq, cpbh, cpmc)"),
        partQuoteLinesDdl(QStringLiteral("g_cpbjmxb"), WorkingExtra),
        QStringLiteral("CREATE INDEX g_cpbjmxb_cpbh ON g_cpbjmxb (cpbh, iid)"),
        QStringLiteral("CREATE INDEX g_cpbjmxb_part ON g_cpbjmxb (cpbh, ljbh_djh)"),
        partQuoteLinesDdl(QStringLiteral("g_cpbjmxb_bak"), QString()),
        QStringLiteral("CREATE INDEX g_cpbjmxb_bak_cpbh ON g_cpbjmxb_bak (cpbh, iid)"),
        partQuoteLinesDdl(QStringLiteral("g_cpbjmxbbakz"), WorkingExtra),
        QStringLiteral("CREATE INDEX g_cpbjmxbbakz_cpbh ON g_cpbjmxbbakz (cpbh, iid)"),
        QStringLiteral("CREATE TABLE g_hjgsb (ljbh VARCHAR(100), ljsl %DOUBLE%, gxmc VARCHAR(100), hjgs %DOUBLE%, "
                       "hjje %DOUBLE%, iid %IDENTITY%)"),
        QStringLiteral("CREATE TABLE g_hjzlb (clbh VARCHAR(50), clmc VARCHAR(200), xhgg VARCHAR(200), zzl %DOUBLE%, "
                       "dj %DOUBLE%, je %DOUBLE%, iid %IDENTITY%)"),
    };
    for (const char *t : {"g_gygsb_bl", "g_gygsb_ybl", "g_gygsb_ygl", "g_gygsb_fgg", "g_gygsb_tsg", "g_gygsb_mp"}) {
        s1.ddl << QStringLiteral("CREATE INDEX %1_zdbh ON %1 (zdbh)").arg(QLatin1String(t))
               << QStringLiteral("CREATE INDEX %1_cpbh ON %1 (cpbh)").arg(QLatin1String(t));
    }
    // the purchased-part lines of a saved quotation, kept with its header and detail rows
    Schema::Step s2;
    s2.ddl = {
        QStringLiteral("CREATE TABLE g_wgjmxbbakz (wlbh VARCHAR(50), wlmc VARCHAR(200), pyzjh VARCHAR(200), "
                       "xh VARCHAR(200), gg VARCHAR(200), dw VARCHAR(20), dj %DOUBLE%, sl %DOUBLE%, je %DOUBLE%, "
                       "drq %DATETIME%, bzsm VARCHAR(252), djh VARCHAR(30), gysmc VARCHAR(200), cpbh VARCHAR(50), "
                       "cpmc VARCHAR(100), iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX g_wgjmxbbakz_cpbh ON g_wgjmxbbakz (cpbh, iid)"),
    };
    return {QStringLiteral("partlevel"), {s1, s2}};
}

// ---- server: what a product uses beside its parts: purchased-part lines by product code,
// auxiliary-material lines by quotation document number
Schema::Area productLinesServer()
{
    Schema::Step s1;
    const QString line = QStringLiteral("wlbh VARCHAR(50), wlmc VARCHAR(200), pyzjh VARCHAR(200), xh VARCHAR(200), "
                                        "gg VARCHAR(200), dw VARCHAR(20), dj %DOUBLE%, sl %DOUBLE%, je %DOUBLE%, "
                                        "drq %DATETIME%, bzsm VARCHAR(252), djh VARCHAR(30), ");
    s1.ddl = {
        QStringLiteral("CREATE TABLE g_wgjmxb (") + line
            + QStringLiteral("gysmc VARCHAR(200), cpbh VARCHAR(50), cpmc VARCHAR(100), iid %IDENTITY%)"),
        // listed, totalled and replaced by product; the import replaces by product, name and code
        QStringLiteral("CREATE INDEX g_wgjmxb_cpbh ON g_wgjmxb (cpbh, wlmc, wlbh)"),
        QStringLiteral("CREATE TABLE g_plmxb (") + line + QStringLiteral("iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX g_plmxb_djh ON g_plmxb (djh)"),
    };
    return {QStringLiteral("productlines"), {s1}};
}

// ---- server: operators, rights and the core lists
Schema::Area coreServer(const Schema::ServerOptions &options)
{
    Schema::Step s1;
    s1.ddl = {
        QStringLiteral("CREATE TABLE userk (dm VARCHAR(7) NOT NULL PRIMARY KEY, loginuser VARCHAR(10), "
                       "pd VARCHAR(255), grant1 VARCHAR(50), userid VARCHAR(3), yfjejx NUMERIC(19,4))"),
        QStringLiteral("CREATE UNIQUE INDEX userk_userid_key ON userk (userid)"),
        QStringLiteral("CREATE TABLE yhqxb (loginuser VARCHAR(7) NOT NULL, funcename VARCHAR(50) NOT NULL, "
                       "funccname VARCHAR(50))"),
        QStringLiteral("CREATE INDEX yhqxb_loginuser ON yhqxb (loginuser)"),
        QStringLiteral("CREATE TABLE fcd (ownerename VARCHAR(20) NOT NULL PRIMARY KEY, ownercname VARCHAR(50))"),
        QStringLiteral("CREATE TABLE scd (ownerename VARCHAR(20) NOT NULL, funcename VARCHAR(50) NOT NULL, "
                       "funccname VARCHAR(50))"),
        QStringLiteral("CREATE INDEX scd_ownerename ON scd (ownerename)"),
        QStringLiteral("CREATE TABLE yhczrz (yhmc VARCHAR(20), sbsj %DATETIME%, xbsj %DATETIME%, drq %DATETIME%)"),
        QStringLiteral("CREATE TABLE x_fzb (bz VARCHAR(50), nr VARCHAR(100), iid %IDENTITY%)"),
        categoryTable(QStringLiteral("jf_qyb")),
        categoryTable(QStringLiteral("jf_qybcl")),
        categoryTable(QStringLiteral("jf_qybgxmc")),
        categoryTable(QStringLiteral("jf_qybwgj")),
    };
    const QString adminPassword = options.adminPassword;
    s1.seed = [adminPassword](QSqlDatabase &db) {
        const QString pd = PasswordVerifier::hash(adminPassword);
        if (pd.isEmpty())
            return false;
        QSqlQuery q(db);
        return DbStatement::run(
            db, q, QStringLiteral("INSERT INTO userk (dm, loginuser, pd, userid) VALUES (:dm, :name, :pd, :userid)"),
            {{QStringLiteral(":dm"), QStringLiteral("admin")},
             {QStringLiteral(":name"), QStringLiteral("系统管理员")},
             {QStringLiteral(":pd"), pd},
             {QStringLiteral(":userid"), QStringLiteral("001")}});
    };
    return {QStringLiteral("core"), {s1}};
}

// ---- server: the function lists of the rights window, from the main window's menu table
bool seedFunctionLists(QSqlDatabase &db)
{
    // a database filled by hand before keeps its rows; only missing ones are added
    DbStatement::Prepared menuPresent(db, QStringLiteral("SELECT 1 FROM fcd WHERE ownerename = ?"));
    DbStatement::Prepared itemPresent(db, QStringLiteral("SELECT 1 FROM scd WHERE ownerename = ? AND funcename = ?"));
    const auto present = [](DbStatement::Prepared &p, const QVariantList &values) {
        const bool found = p.run(values) && p.query().next();
        p.query().finish();
        return found;
    };
    DbStatement::Prepared f(db, QStringLiteral("INSERT INTO fcd (ownerename, ownercname) VALUES (:name, :caption)"));
    DbStatement::Prepared s(
        db, QStringLiteral("INSERT INTO scd (ownerename, funcename, funccname) VALUES (:owner, :name, :caption)"));
    // only what an operator can see is offered for granting
    for (const MenuEntry &m : MenuTable::menus()) {
        if (!m.visible)
            continue;
        const QString menu = QString::fromUtf8(m.name);
        if (!present(menuPresent, {menu})
            && !f.run(QVariantMap{{QStringLiteral(":name"), menu},
                                  {QStringLiteral(":caption"), QString::fromUtf8(m.caption)}}))
            return false;
        for (const MenuItemEntry &e : MenuTable::items()) {
            if (qstrcmp(e.menu, m.name) != 0 || !e.visible || MenuTable::isSeparator(e))
                continue;
            const QString item = QString::fromUtf8(e.name);
            if (present(itemPresent, {menu, item}))
                continue;
            if (!s.run(QVariantMap{{QStringLiteral(":owner"), menu},
                                   {QStringLiteral(":name"), item},
                                   {QStringLiteral(":caption"), QString::fromUtf8(e.caption)}}))
                return false;
        }
    }
    return true;
}

Schema::Area rightsServer()
{
    Schema::Step s1;
    s1.seed = seedFunctionLists;
    return {QStringLiteral("rights"), {s1}};
}

// ---- local file: print staging and the working copy of the quotation sheet
Schema::Area coreLocal()
{
    Schema::Step s1;
    const QString sheetHeader = sheetHeaderDdl();
    const QString sheetLines = sheetLinesDdl();
    s1.ddl = {
        sheetHeader,
        sheetLines,
        QStringLiteral("CREATE TABLE tb_khb2 (djh VARCHAR(30), cpbh VARCHAR(50), cpmc VARCHAR(100), "
                       "cplb VARCHAR(50), ddbh VARCHAR(50), khmc VARCHAR(100), drq %DATETIME%, ywy VARCHAR(30), "
                       "cbje %DOUBLE%, llbl %DOUBLE%, ccje %DOUBLE%, hlbl %DOUBLE%, hlhje %DOUBLE%, "
                       "zdjh VARCHAR(40), gsmc VARCHAR(100), gsdz VARCHAR(200), gsdh VARCHAR(50), "
                       "yclje %DOUBLE%, jgje %DOUBLE%, qtje %DOUBLE%, wwjgje %DOUBLE%)"),
        QStringLiteral("CREATE TABLE tb_mxb2 (djh VARCHAR(30), bh VARCHAR(50), mc VARCHAR(100), gg VARCHAR(100), "
                       "dw VARCHAR(20), sl %DOUBLE%, dj %DOUBLE%, je %DOUBLE%, bzsm VARCHAR(200), "
                       "zdjh VARCHAR(40), ixh INTEGER, fylb VARCHAR(20))"),
        // print masters and details that only report templates read
        QStringLiteral("CREATE TABLE g_cpdy (cpbh VARCHAR(50), cpmc VARCHAR(100), khmc VARCHAR(100), "
                       "ddbh VARCHAR(50), drq %DATETIME%)"),
        QStringLiteral("CREATE TABLE g_cldy (cpbh VARCHAR(50), ixh INTEGER, bh VARCHAR(50), mc VARCHAR(100), "
                       "gg VARCHAR(100), dw VARCHAR(20), sl %DOUBLE%, dj %DOUBLE%, je %DOUBLE%, bzsm VARCHAR(200))"),
        QStringLiteral("CREATE TABLE gy_khb (zdjh VARCHAR(40), cpbh VARCHAR(50), cpmc VARCHAR(100), "
                       "ljth VARCHAR(50), ljmc VARCHAR(100), khmc VARCHAR(100), drq %DATETIME%)"),
        QStringLiteral("CREATE TABLE gy_mxb (zdjh VARCHAR(40), ixh INTEGER, gxmc VARCHAR(100), "
                       "gxnr VARCHAR(200), gs %DOUBLE%, bzsm VARCHAR(200))"),
    };
    // the part-level print: one header and its lines, numbered in print order
    Schema::Step s2;
    s2.ddl = {
        QStringLiteral("CREATE TABLE g_khb (djh VARCHAR(30), cpbh VARCHAR(50), cpmc VARCHAR(100), khmc VARCHAR(100), "
                       "ddh VARCHAR(50), bjdh VARCHAR(50), bjrq %DATETIME%, hjje %DOUBLE%, dwje %DOUBLE%, "
                       "llbl %DOUBLE%, llje %DOUBLE%, swll %DOUBLE%, zgs %DOUBLE%, clje %DOUBLE%, jgje %DOUBLE%, "
                       "rclje %DOUBLE%, bmclje %DOUBLE%, tflje %DOUBLE%, wgjje %DOUBLE%, wwtje %DOUBLE%, "
                       "glje %DOUBLE%, bzje %DOUBLE%, ysje %DOUBLE%, clfdbl %DOUBLE%, jgjefdbl %DOUBLE%, "
                       "bzsm VARCHAR(255), cljebz VARCHAR(20), jgjebz VARCHAR(20), lljebz VARCHAR(20), "
                       "xsws VARCHAR(20), drq %DATETIME%, tjbz VARCHAR(20), clfd %DOUBLE%, jgfd %DOUBLE%, "
                       "glbl %DOUBLE%, zsl %DOUBLE%, zzl %DOUBLE%, zjje %DOUBLE%, sqje %DOUBLE%, swje %DOUBLE%, "
                       "xjje %DOUBLE%, plje %DOUBLE%, dygje %DOUBLE%, dlje %DOUBLE%, jxje %DOUBLE%, "
                       "gsmc_z VARCHAR(100), gsdz_z VARCHAR(200), gsdh_z VARCHAR(50), gslxr_z VARCHAR(50), "
                       "gsczhm_z VARCHAR(50), khlxr VARCHAR(50), khlxdh VARCHAR(50), fplx VARCHAR(20), "
                       "iid %IDENTITY%)"),
        partQuoteLinesDdl(QStringLiteral("g_mxb"), QStringLiteral("swje %DOUBLE%, ixh INTEGER, ")),
    };
    // the first release of step 1 made the sheet's lines narrower; a file made then keeps
    // them (SQLite holds any text in either)
    s1.shippedAs = s1.ddl;
    s1.shippedAs.replace(s1.shippedAs.indexOf(sheetLines),
                         QStringLiteral("CREATE TABLE g_clbjmxb (djh VARCHAR(30), bh VARCHAR(50), mc VARCHAR(100), "
                                        "gg VARCHAR(100), dw VARCHAR(20), sl %DOUBLE%, dj %DOUBLE%, je %DOUBLE%, "
                                        "bzsm VARCHAR(200), fylb VARCHAR(20), drq %DATETIME%, zdjh VARCHAR(40), "
                                        "iid %IDENTITY%)"));
    return {QStringLiteral("core"), {s1, s2}};
}

// ---- local: the part-level print's summary block, beside the core's print tables: the
// marked-up purchased parts, design and tooling
Schema::Area partPrintLocal()
{
    Schema::Step s1;
    s1.ddl = {
        QStringLiteral("ALTER TABLE g_khb ADD COLUMN wgjhje %DOUBLE%"),
        QStringLiteral("ALTER TABLE g_khb ADD COLUMN sjje %DOUBLE%"),
        QStringLiteral("ALTER TABLE g_khb ADD COLUMN gzje %DOUBLE%"),
    };
    return {QStringLiteral("partprint"), {s1}};
}

// ---- server: the value lists of the pick boxes and the staff list
Schema::Area valueListsServer()
{
    Schema::Step s1;
    s1.ddl = {
        // a value stands once in its list; a copy left by an earlier save goes first
        QStringLiteral("DELETE FROM x_fzb WHERE iid NOT IN (SELECT MIN(iid) FROM x_fzb GROUP BY bz, nr)"),
        QStringLiteral("CREATE UNIQUE INDEX x_fzb_bz_nr_key ON x_fzb (bz, nr)"),
    };
    return {QStringLiteral("valuelists"), {s1}};
}

Schema::Area staffServer()
{
    Schema::Step s1;
    s1.ddl = {
        QStringLiteral("CREATE TABLE jf_ygb (ygxm VARCHAR(30) NOT NULL, pyzjh VARCHAR(50), gz VARCHAR(50), "
                       "cjmc VARCHAR(50), lxdh VARCHAR(50), bzsm VARCHAR(200), iid %IDENTITY%)"),
        // the name is the editor's key and what other records refer to
        QStringLiteral("CREATE UNIQUE INDEX jf_ygb_ygxm_key ON jf_ygb (ygxm)"),
    };
    return {QStringLiteral("staff"), {s1}};
}

// ---- server: the points-exchange print that the report pipe qkdst_s reads
Schema::Area reportServer()
{
    Schema::Step s1;
    s1.ddl = {
        QStringLiteral("CREATE TABLE jf_dhdyb (djh VARCHAR(30), hybh VARCHAR(30), hymc VARCHAR(100), "
                       "lpmc VARCHAR(100), sl %DOUBLE%, jf %DOUBLE%, drq %DATETIME%, czy VARCHAR(30), "
                       "iid %IDENTITY%)"),
    };
    return {QStringLiteral("report"), {s1}};
}

// ---- server: member customers, their consumption and their points exchanges
Schema::Area membersServer()
{
    // amounts and points keep four decimals, so their sums are exact on both engines
    Schema::Step s1;
    s1.ddl = {
        QStringLiteral("CREATE TABLE jf_khzlb (djh VARCHAR(20) NOT NULL, khkh VARCHAR(30), khxm VARCHAR(50), "
                       "pyzjh VARCHAR(50), khxb VARCHAR(4), khdh VARCHAR(30), khsj VARCHAR(30), addr VARCHAR(200), "
                       "bz VARCHAR(200), csrq VARCHAR(5), sfzh VARCHAR(30), ygxm VARCHAR(30), "
                       "zjfs NUMERIC(19,4) DEFAULT 0, zxhje NUMERIC(19,4) DEFAULT 0, zcbje NUMERIC(19,4) DEFAULT 0, "
                       "zylje NUMERIC(19,4) DEFAULT 0, xhrq %DATETIME%, djrq %DATETIME%, iid %IDENTITY%)"),
        // the member's number is the key of a save and the link of its records
        QStringLiteral("CREATE UNIQUE INDEX jf_khzlb_djh_key ON jf_khzlb (djh)"),
        QStringLiteral("CREATE INDEX jf_khzlb_khxm ON jf_khzlb (khxm)"),
        QStringLiteral("CREATE INDEX jf_khzlb_csrq ON jf_khzlb (csrq)"),
        QStringLiteral("CREATE TABLE jf_xhgmb (djh VARCHAR(20), khxm VARCHAR(50), khkh VARCHAR(30), rq %DATETIME%, "
                       "sj VARCHAR(20), czlx VARCHAR(30), cbje NUMERIC(19,4), xhje NUMERIC(19,4), "
                       "ylje NUMERIC(19,4), jf NUMERIC(19,4), bzsm VARCHAR(200), gmlx VARCHAR(20), "
                       "ygxm VARCHAR(30), iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX jf_xhgmb_djh ON jf_xhgmb (djh)"),
        QStringLiteral("CREATE INDEX jf_xhgmb_rq ON jf_xhgmb (rq)"),
        QStringLiteral("CREATE INDEX jf_xhgmb_ygxm ON jf_xhgmb (ygxm)"),
        QStringLiteral("CREATE TABLE jf_dhmxb (djh VARCHAR(20), khxm VARCHAR(50), khkh VARCHAR(30), rq %DATETIME%, "
                       "sj VARCHAR(20), czlx VARCHAR(30), yjfs NUMERIC(19,4), jfs NUMERIC(19,4), "
                       "xjfs NUMERIC(19,4), spmc VARCHAR(100), dgjf NUMERIC(19,4), dhsl NUMERIC(19,4), "
                       "bzsm VARCHAR(200), ygxm VARCHAR(30), iid %IDENTITY%)"),
        QStringLiteral("CREATE INDEX jf_dhmxb_djh ON jf_dhmxb (djh)"),
        QStringLiteral("CREATE INDEX jf_dhmxb_rq ON jf_dhmxb (rq)"),
        QStringLiteral("CREATE INDEX jf_dhmxb_ygxm ON jf_dhmxb (ygxm)"),
    };
    return {QStringLiteral("members"), {s1}};
}

bool indexExists(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    return DbStatement::run(
               db, q,
               SqlDialect::isPostgres(db)
                   ? QStringLiteral(
                       "SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = :name")
                   : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = :name"),
               {{QStringLiteral(":name"), name.toLower()}})
           && q.next();
}

bool ensureVersionTable(QSqlDatabase &db, Failure &failure)
{
    if (SqlDialect::tableExists(db, QStringLiteral("schema_version")))
        return true;
    return exec(db,
                QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (area VARCHAR(40) NOT NULL PRIMARY KEY, "
                               "version INTEGER NOT NULL)"),
                failure);
}

// Desks that start together on a new or older database take turns: on PostgreSQL a
// database-wide advisory lock (one per schema) held for the whole upgrade; SQLite takes
// its write lock per step and waits up to the busy timeout.
class SchemaLock
{
public:
    explicit SchemaLock(QSqlDatabase &db) : m_db(db)
    {
        if (!SqlDialect::isPostgres(db))
            return;
        QSqlQuery q(db);
        m_held = q.exec(QStringLiteral("SELECT pg_advisory_lock(hashtext('quotation manager schema'), "
                                       "hashtext(COALESCE(current_schema(), '')))"));
        if (!m_held)
            m_error = q.lastError();
    }
    ~SchemaLock()
    {
        if (!m_held)
            return;
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("SELECT pg_advisory_unlock(hashtext('quotation manager schema'), "
                              "hashtext(COALESCE(current_schema(), '')))"));
    }
    bool failed() const { return m_error.type() != QSqlError::NoError; }
    QSqlError error() const { return m_error; }

private:
    QSqlDatabase &m_db;
    bool m_held = false;
    QSqlError m_error;
};

// While steps run on SQLite: sorts and the statement journal in temporary files and a
// bounded page cache, so that rebuilding an index of a million rows holds tens of megabytes,
// not the whole index; after each step the memory goes back and the log is written into the
// file. The connection's own settings come back at the end.
class UpgradeMemory
{
public:
    UpgradeMemory(QSqlDatabase &db, bool active) : m_db(db), m_active(active && !SqlDialect::isPostgres(db))
    {
        if (!m_active)
            return;
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("PRAGMA temp_store")) && q.next())
            m_tempStore = q.value(0).toInt();
        if (q.exec(QStringLiteral("PRAGMA cache_size")) && q.next())
            m_cacheSize = q.value(0).toLongLong();
        q.finish();
        q.exec(QStringLiteral("PRAGMA temp_store=FILE"));
        q.exec(QStringLiteral("PRAGMA cache_size=%1").arg(-UpgradeCacheKiB));
    }
    ~UpgradeMemory()
    {
        if (!m_active)
            return;
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA temp_store=%1").arg(m_tempStore));
        q.exec(QStringLiteral("PRAGMA cache_size=%1").arg(m_cacheSize));
        release();
    }
    void stepEnded()
    {
        if (!m_active)
            return;
        // a log of gigabytes would be read whole by the next connection to open the file
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.finish();
        release();
    }

private:
    // a sort also holds up to this much of its rows (a few times it with their overhead)
    // before it writes them to its file: at 32 MiB a million rows' grams held 230 MB
    static constexpr int UpgradeCacheKiB = 8 * 1024;
    void release()
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA shrink_memory"));
        q.finish();
#ifdef __GLIBC__
        malloc_trim(0);   // what the allocator kept of the freed pages goes back to the system
#endif
    }
    QSqlDatabase &m_db;
    bool m_active;
    int m_tempStore = 0;
    qint64 m_cacheSize = -2000;
};

}   // namespace

bool Schema::addListIndexes(QSqlDatabase &db, const QString &table, const QStringList &sortColumns, DbError *error)
{
    Failure failure{nullptr, error};
    const bool pg = SqlDialect::isPostgres(db);
    QStringList ddl;
    for (const QString &c : sortColumns) {
        const QString name = QStringLiteral("%1_sort_%2").arg(table, c);
        // PostgreSQL orders NULLs first only from an index built that way; SQLite's indexes
        // carry the rowid (iid) already
        ddl << (pg ? QStringLiteral("CREATE INDEX %1 ON %2 (%3 NULLS FIRST, iid)").arg(name, table, c)
                   : QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, table, c));
    }
    // PostgreSQL counts a category's records from the index alone when it carries the
    // columns the path is made of
    ddl << QStringLiteral("CREATE INDEX %1_path ON %1 (%2)").arg(table, CategoryPathExpr(db))
               + (pg ? QStringLiteral(" INCLUDE (%1)").arg(FilingColumns.join(QStringLiteral(", "))) : QString());
    return exec(db, ddl, failure) && addTextIndex(db, table, error);
}

bool Schema::addTextIndex(QSqlDatabase &db, const QString &table, DbError *error)
{
    Failure failure{nullptr, error};
    const TTextIndex *ix = TextIndex::of(table);
    if (!ix)
        return true;
    if (!SqlDialect::isPostgres(db)) {
        // FTS5 with the trigram tokenizer needs SQLite 3.34; without it searches scan
        if (!SqlDialect::tableExists(db, ix->ftsTable()))
            optional(db, TextIndex::sqliteStatements(*ix));
        // the grams need nothing of the engine: a failure is the database's
        return SqlDialect::tableExists(db, ix->gramTable()) || exec(db, TextIndex::sqliteGramStatements(*ix), failure);
    }
    const QString trgm = trigramSchema(db);
    if (!trgm.isEmpty())
        optional(db, TextIndex::postgresStatements(*ix, trgm));
    return exec(db, TextIndex::postgresGramStatements(*ix), failure);
}

std::vector<Schema::Area> Schema::serverAreas(const ServerOptions &options)
{
    return {coreServer(options), rightsServer(),     reportServer(),  materialsServer(),    valueListsServer(),
            staffServer(),       processesServer(),  membersServer(), customersServer(),    purchasedServer(),
            productsServer(),    quotationsServer(), partsServer(),   productLinesServer(), listsServer(),
            costsServer(),       partLevelServer()};
}

std::vector<Schema::Area> Schema::localAreas() { return {coreLocal(), partPrintLocal()}; }

int Schema::version(QSqlDatabase db, const QString &area)
{
    if (!SqlDialect::tableExists(db, QStringLiteral("schema_version")))
        return 0;
    QSqlQuery q(db);
    if (DbStatement::run(db, q, QStringLiteral("SELECT version FROM schema_version WHERE area = :area"),
                         {{QStringLiteral(":area"), area}})
        && q.next())
        return q.value(0).toInt();
    return 0;
}

bool Schema::versions(QSqlDatabase db, QMap<QString, int> *out)
{
    out->clear();
    if (!SqlDialect::tableExists(db, QStringLiteral("schema_version")))
        return true;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT area, version FROM schema_version")))
        return false;
    while (q.next()) {
        bool number = false;
        const int v = q.value(1).toInt(&number);
        const QString area = q.value(0).toString();
        if (!number || v < 0 || area.isEmpty() || out->contains(area))
            return false;
        out->insert(area, v);
    }
    return true;
}

QString Schema::newerThanProgram(QSqlDatabase db, const std::vector<Area> &areas)
{
    QMap<QString, int> recorded;
    if (!versions(db, &recorded))
        return {};   // not a version table of ours; the schema work names what is wrong
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it) {
        int known = 0;
        for (const Area &a : areas)
            if (a.name == it.key())
                known = static_cast<int>(a.steps.size());
        if (it.value() > known)
            return QStringLiteral("数据表组 %1 的结构版本是 %2，本程序只认识到版本 %3").arg(it.key()).arg(it.value()).arg(known);
    }
    return {};
}

QStringList Schema::sqliteLayout(QSqlDatabase db)
{
    // the planner's statistics tables are SQLite's own, made by ANALYZE as the program goes: no
    // layout, but only under their own names and exactly as SQLite makes them
    static const QStringList statistics{
        QStringLiteral("table|sqlite_stat1|sqlite_stat1|CREATE TABLE sqlite_stat1(tbl,idx,stat)"),
        QStringLiteral("table|sqlite_stat2|sqlite_stat2|CREATE TABLE sqlite_stat2(tbl,idx,sampleno,sample)"),
        QStringLiteral("table|sqlite_stat3|sqlite_stat3|CREATE TABLE sqlite_stat3(tbl,idx,neq,nlt,ndlt,sample)"),
        QStringLiteral("table|sqlite_stat4|sqlite_stat4|CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)")};
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master")))
        return out;
    while (q.next()) {
        const QString line =
            QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(
                QLatin1Char('|'));
        if (!statistics.contains(line))
            out << line;
    }
    out.sort();
    return out;
}

QList<QStringList> Schema::sqliteLayoutsAt(const std::vector<Area> &areas, const QMap<QString, int> &versions, QString *error)
{
    QList<QStringList> out{sqliteLayoutAt(areas, versions, error)};
    if (out.first().isEmpty())
        return out;
    for (size_t a = 0; a < areas.size(); ++a)
        for (size_t i = 0; i < areas[a].steps.size() && int(i) < versions.value(areas[a].name); ++i) {
            if (areas[a].steps[i].shippedAs.isEmpty())
                continue;
            std::vector<Area> earlier = areas;
            earlier[a].steps[i].ddl = earlier[a].steps[i].shippedAs;
            const QStringList layout = sqliteLayoutAt(earlier, versions, error);
            if (!layout.isEmpty() && !out.contains(layout))
                out << layout;
        }
    return out;
}

QStringList Schema::sqliteLayoutAt(const std::vector<Area> &areas, const QMap<QString, int> &versions, QString *error)
{
    std::vector<Area> upTo;
    for (const Area &a : areas) {
        Area cut{a.name, {}};
        const auto steps = static_cast<size_t>(std::max(0, versions.value(a.name)));
        for (size_t i = 0; i < std::min(steps, a.steps.size()); ++i) {
            Step s = a.steps[i];
            s.seed = {};   // rows are no part of the layout
            cut.steps.push_back(s);
        }
        upTo.push_back(cut);
    }
    const QString name = QStringLiteral("qm_layout_reference");
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else if (ensure(db, upTo, error)) {
            out = sqliteLayout(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

int Schema::pendingSteps(QSqlDatabase db, const std::vector<Area> &areas)
{
    QMap<QString, int> recorded;
    if (!versions(db, &recorded))
        return -1;
    int pending = 0;
    for (const Area &a : areas)
        pending += std::max(0, static_cast<int>(a.steps.size()) - recorded.value(a.name));
    return pending;
}

bool Schema::ensure(QSqlDatabase db, const std::vector<Area> &areas, QString *error, DbError *dbError,
                    const Progress &progress)
{
    Failure failure{error, dbError};
    SchemaLock lock(db);
    if (lock.failed())
        return failure.set(lock.error());
    // never a write into what a newer program made
    const QString newer = newerThanProgram(db, areas);
    if (!newer.isEmpty())
        return failure.set(QSqlError(newer, QString(), QSqlError::UnknownError));
    if (!ensureVersionTable(db, failure))
        return false;
    const int pending = std::max(0, pendingSteps(db, areas));
    const Progress tell = progress ? progress : Progress([](const QString &, qint64, qint64) {});
    UpgradeMemory memory(db, pending > 0);
    int done = 0;
    for (const Area &area : areas) {
        const int steps = static_cast<int>(area.steps.size());
        while (version(db, area.name) < steps) {
            const auto tellStep = [&] {
                tell(QStringLiteral("正在升级数据库：第 %1 步，共 %2 步").arg(std::min(done + 1, pending)).arg(pending),
                     std::min(done, pending), pending);
            };
            tellStep();
            // a long step's batches first, each committed; another desk may have run them already
            if (const int v = version(db, area.name); v < steps && area.steps[static_cast<size_t>(v)].batched) {
                const Step &next = area.steps[static_cast<size_t>(v)];
                DbError e;
                const bool batched = next.batched(db, &e, tell);
                // a batch that failed half-way leaves nothing open; what it committed stays
                if (!batched) {
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                    return failure.set(e);
                }
                memory.stepEnded();
                tellStep();   // the step's own statements are still to run
            }
            DbError begun;
            if (!SqlDialect::beginWrite(db, &begun))
                return failure.set(begun);
            // read again under the write lock: another desk may have got there first
            const int i = version(db, area.name);
            if (i >= steps) {
                db.rollback();
                break;
            }
            const Step &step = area.steps[static_cast<size_t>(i)];
            bool ok = exec(db, step.ddl, failure);
            if (ok && step.apply) {
                DbError e;
                ok = step.apply(db, &e) || failure.set(e);
            }
            if (ok && step.seed) {
                ok = step.seed(db);
                if (!ok) {
                    if (error)
                        *error = QStringLiteral("initial rows of %1 failed").arg(area.name);
                    if (dbError)
                        *dbError = DbError(QSqlError(QStringLiteral("initial rows of %1 failed").arg(area.name),
                                                     QString(), QSqlError::StatementError));
                }
            }
            if (ok) {
                QSqlQuery q(db);
                q.prepare(i == 0 ? QStringLiteral("INSERT INTO schema_version (area, version) VALUES (:area, :v)")
                                 : QStringLiteral("UPDATE schema_version SET version = :v WHERE area = :area"));
                q.bindValue(QStringLiteral(":area"), area.name);
                q.bindValue(QStringLiteral(":v"), i + 1);
                ok = q.exec() || failure.set(q.lastError());
            }
            if (!ok) {
                db.rollback();
                return false;
            }
            if (!db.commit()) {
                failure.set(db.lastError());
                db.rollback();
                return false;
            }
            ++done;
            memory.stepEnded();
        }
    }
    if (pending > 0 && !SqlDialect::isPostgres(db)) {
        // the new indexes have none: gathered here, not by the first login
        tell(QStringLiteral("正在收集统计信息"), pending, pending);
        SqlDialect::gatherStatistics(db);
    }
    if (pending > 0)
        tell(QStringLiteral("数据库升级完成"), pending, pending);
    return true;
}

// PostgreSQL: a database made while pg_trgm could not be had gets its trigram indexes at the
// first connection after an administrator created the extension.
static void addMissingTrigramIndexes(QSqlDatabase &db)
{
    if (!SqlDialect::isPostgres(db))
        return;
    for (const TTextIndex &ix : TextIndex::all()) {
        if (!SqlDialect::tableExists(db, ix.table)
            || indexExists(db, QStringLiteral("%1_trgm_%2").arg(ix.table, ix.columns.first())) || !db.transaction())
            continue;
        const QString trgm = trigramSchema(db);
        if (!trgm.isEmpty())
            optional(db, TextIndex::postgresStatements(ix, trgm));
        db.commit();
    }
}

bool Schema::uniqueProductCodes(QSqlDatabase &db, QStringList *twice, DbError *error)
{
    twice->clear();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT cpbh FROM g_cpxxb GROUP BY cpbh HAVING COUNT(*) > 1 ORDER BY cpbh"));
    if (!q.exec()) {
        if (error)
            *error = DbError(q.lastError());
        return false;
    }
    while (q.next())
        *twice << q.value(0).toString();
    if (!twice->isEmpty())
        return true;
    q.finish();
    Failure failure{nullptr, error};
    return exec(db, QStringLiteral("CREATE UNIQUE INDEX %1 ON g_cpxxb (cpbh)").arg(ProductCodeIndex), failure);
}

QStringList Schema::duplicateProductCodes(QSqlDatabase db, DbError *error)
{
    QStringList twice;
    if (indexExists(db, ProductCodeIndex))
        return twice;
    // upgraded while a code stood twice: the index comes once the codes are told apart
    DbError begun;
    if (!SqlDialect::beginWrite(db, &begun)) {
        if (error)
            *error = DbError(driverErrorOf(begun));
        return twice;
    }
    const bool ok = indexExists(db, ProductCodeIndex) || uniqueProductCodes(db, &twice, error);
    if (!ok || !twice.isEmpty() || !db.commit())
        db.rollback();
    return twice;
}

bool Schema::ensureServer(QSqlDatabase db, const ServerOptions &options, QString *error, DbError *dbError,
                          const Progress &progress)
{
    if (!ensure(db, serverAreas(options), error, dbError, progress))
        return false;
    addMissingTrigramIndexes(db);
    return true;
}

bool Schema::ensureLocal(QSqlDatabase db, QString *error, DbError *dbError)
{
    return ensure(db, localAreas(), error, dbError);
}
