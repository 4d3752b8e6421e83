/*
 * Builds SQL for substring searches and for the trigram indexes that speed them up. kIndexes names
 * the indexed tables; TextIndex turns an entry into FTS5 statements for SQLite or GIN indexes for
 * PostgreSQL. TextSearch::contains first builds a plain LIKE condition, which is valid without an
 * index. It adds indexedWhere, and sometimes countSql, only when the FTS table exists and covers
 * all the searched columns. Typed text travels in bound values, not in the SQL itself.
 */
#include "core/textsearch.h"
#include "core/sqldialect.h"

namespace {
// usable checks only that the FTS table exists, not its columns. After a column is added here, an
// existing FTS table must be built anew, or a match would name a column it does not have.
const TTextIndex kIndexes[] = {
    {QStringLiteral("g_ycljgb"), QStringLiteral("iid"),
     {QStringLiteral("clbh"), QStringLiteral("clmcgg"), QStringLiteral("xhgg"), QStringLiteral("pyzjh"),
      QStringLiteral("dw"), QStringLiteral("bzsm")}},
    {QStringLiteral("g_wgjb"), QStringLiteral("iid"),
     {QStringLiteral("wlbh"), QStringLiteral("wlmc"), QStringLiteral("pyzjh"), QStringLiteral("xh"),
      QStringLiteral("gg"), QStringLiteral("dw")}},
    {QStringLiteral("g_gysb"), QStringLiteral("iid"),
     {QStringLiteral("gysmc"), QStringLiteral("lxr"), QStringLiteral("lxdh"), QStringLiteral("czhm")}},
};

// Counts code points, because a trigram is three characters. Two characters outside the basic
// plane have a QString length of 4 but count as 2 here.
int characters(const QString &s) { return int(s.toUcs4().size()); }

// The index folds case by Unicode's rules, LIKE only for ASCII letters: for a text without
// other cased letters, and without the two ASCII letters that a non-ASCII one folds to
// (KELVIN SIGN to k, LONG S to s), the index finds exactly the rows LIKE finds.
bool foldsLikeLike(const QString &text)
{
    // "Q235" passes, as do Chinese characters, which have no case; "SKF" fails on its S and "é"
    // because its upper case differs.
    for (char32_t c : text.toUcs4()) {
        if (c < 128) {
            if (c == 'k' || c == 'K' || c == 's' || c == 'S')
                return false;
        } else if (QChar::toLower(c) != c || QChar::toUpper(c) != c) {
            return false;
        }
    }
    return true;
}

// Inside double quotes FTS5 reads words such as AND and signs such as * as plain text. A quote in
// the text is doubled, so 3"x5 becomes "3""x5".
QString phrase(const QString &run)
{
    QString p = run;
    p.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + p + QLatin1Char('"');
}
}

// The pointer leads into the static array and stays valid; null means that the table has no index
// entry.
const TTextIndex *TextIndex::of(const QString &table)
{
    for (const TTextIndex &i : kIndexes)
        if (i.table.compare(table, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

QList<TTextIndex> TextIndex::all() { return QList<TTextIndex>(std::begin(kIndexes), std::end(kIndexes)); }

QStringList TextIndex::sqliteStatements(const TTextIndex &ix)
{
    const QString fts = ix.ftsTable();
    const QString cols = ix.columns.join(QStringLiteral(", "));
    QStringList oldCols, newCols;
    for (const QString &c : ix.columns) {
        oldCols << QStringLiteral("old.") + c;
        newCols << QStringLiteral("new.") + c;
    }
    const QString insertNew = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (new.%3, %4);")
                                  .arg(fts, cols, ix.key, newCols.join(QStringLiteral(", ")));
    // an external-content index forgets a row by being told its old values
    const QString deleteOld = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', old.%3, %4);")
                                  .arg(fts, cols, ix.key, oldCols.join(QStringLiteral(", ")));
    // The order matters: the triggers write to the virtual table, and the final rebuild takes in
    // the rows that were there before them. The update trigger removes the old values before
    // adding the new ones and fires only when an indexed column is assigned. There is no IF NOT
    // EXISTS, so a second run on the same database fails.
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='%4', tokenize='trigram')")
            .arg(fts, cols, ix.table, ix.key),
        QStringLiteral("CREATE TRIGGER %1_ai AFTER INSERT ON %2 BEGIN %3 END").arg(fts, ix.table, insertNew),
        QStringLiteral("CREATE TRIGGER %1_ad AFTER DELETE ON %2 BEGIN %3 END").arg(fts, ix.table, deleteOld),
        QStringLiteral("CREATE TRIGGER %1_au AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
            .arg(fts, cols, ix.table, deleteOld, insertNew),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(fts),
    };
}

QStringList TextIndex::postgresStatements(const TTextIndex &ix, const QString &trgmSchema)
{
    QString schema = trgmSchema;
    // The schema goes into the statement as a quoted identifier, so quotes inside it are doubled.
    // Naming it lets the operator class be found even when its schema is not on the search path.
    schema.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    QStringList ddl;
    for (const QString &c : ix.columns)
        ddl << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_trgm_%2 ON %1 USING gin (%2 \"%3\".gin_trgm_ops)").arg(ix.table, c, schema);
    return ddl;
}

// PostgreSQL answers false because its GIN indexes serve the ordinary LIKE condition and need no
// separate match clause.
bool TextIndex::usable(const QSqlDatabase &db, const TTextIndex &ix)
{
    return !SqlDialect::isPostgres(db) && SqlDialect::tableExists(db, ix.ftsTable());
}

namespace {
// A typed text as a LIKE pattern: PostgreSQL reads a backslash as its escape character,
// SQLite (without an ESCAPE clause) as itself.
QString typedPattern(const QSqlDatabase &db, QString text)
{
    if (SqlDialect::isPostgres(db))
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return text;
}

TTextCondition likeAny(const QSqlDatabase &db, const QStringList &columns, const QString &pattern, const QString &escape,
                       const QString &alias, const QString &param)
{
    TTextCondition c;
    const QString like = SqlDialect::likeOperator(db);
    QStringList parts;
    // Each column gets its own placeholder bound to the same pattern: param "t" with two columns
    // gives :t0 and :t1. The alias is put in front unchanged, so it must bring its own dot.
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = QStringLiteral(":%1%2").arg(param).arg(i);
        parts << QStringLiteral("%1%2 %3 %4%5").arg(alias, columns[i], like, name, escape);
        c.values.insert(name, pattern);
    }
    // With no columns the condition is false for every row, which also keeps empty parentheses out
    // of the SQL.
    c.where = parts.isEmpty() ? QStringLiteral("1 = 0") : QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return c;
}
}

TTextCondition TextSearch::contains(const QSqlDatabase &db, const QString &table, const QStringList &columns,
                                    const QString &text, Wildcards wildcards, const QString &alias, const QString &param)
{
    const bool pg = SqlDialect::isPostgres(db);
    if (columns.isEmpty())
        return likeAny(db, columns, QString(), QString(), alias, param);
    if (text.isEmpty()) {
        TTextCondition c;
        // LIKE '%%' holds for every value but NULL
        QStringList notNull;
        for (const QString &col : columns)
            notNull << alias + col + QStringLiteral(" IS NOT NULL");
        c.where = QLatin1Char('(') + notNull.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        // every row but those where all are NULL: the whole count comes from the smallest index
        QStringList null;
        for (const QString &col : columns)
            null << col + QStringLiteral(" IS NULL");
        // With 100 rows, 3 of them NULL in all the columns, the result is 97.
        c.countSql = QStringLiteral("SELECT (SELECT COUNT(*) FROM %1) - (SELECT COUNT(*) FROM %1 WHERE %2)")
                         .arg(table, null.join(QStringLiteral(" AND ")));
        return c;
    }

    // a literal text escapes the wildcards and the escape character itself
    QString pattern = typedPattern(db, text);
    QString escape;
    if (wildcards == Wildcards::Literal) {
        // Escaping starts again from the typed text, since typedPattern may already have doubled
        // the backslashes. They must be doubled before % and _ are escaped, or the added
        // backslashes would be doubled too: 5%_a becomes 5\%\_a.
        pattern = text;
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        pattern.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        // PostgreSQL takes the backslash as its escape character by default; SQLite needs it
        // declared.
        if (!pg)
            escape = QStringLiteral(" ESCAPE '\\'");
    }
    TTextCondition c = likeAny(db, columns, QLatin1Char('%') + pattern + QLatin1Char('%'), escape, alias, param);

    const TTextIndex *ix = TextIndex::of(table);
    if (!ix || !TextIndex::usable(db, *ix))
        return c;
    // The columns are joined by OR, so a single one outside the index could match rows that the
    // index would never return.
    for (const QString &col : columns)
        if (!ix->columns.contains(col, Qt::CaseInsensitive))
            return c;
    // what the index can look for: the runs of three characters or more between wildcards
    QStringList runs;
    if (wildcards == Wildcards::Literal) {
        runs << text;
    } else {
        QString run;
        // Wildcards split the text: "abc%de_fgh" gives the runs abc, de and fgh. Only abc and fgh
        // are long enough to become phrases; de is left to LIKE.
        for (QChar ch : text) {
            if (ch == QLatin1Char('%') || ch == QLatin1Char('_')) {
                runs << run;
                run.clear();
            } else {
                run += ch;
            }
        }
        runs << run;
    }
    QStringList phrases;
    for (const QString &r : std::as_const(runs))
        if (characters(r) >= 3)
            phrases << phrase(r);
    if (phrases.isEmpty())
        return c;   // too short for trigrams: the scan
    const QString fts = ix->ftsTable();
    const QString match = QStringLiteral(":%1m").arg(param);
    // The braces limit the match to the searched columns. The phrases may be found in different
    // columns or in another order, so several of them only narrow the rows. The placeholder ends
    // in m and cannot clash with the numbered ones.
    c.values.insert(match, QStringLiteral("{%1} : (%2)").arg(columns.join(QLatin1Char(' ')), phrases.join(QStringLiteral(" AND "))));
    c.indexedWhere = QStringLiteral("%1%2 IN (SELECT rowid FROM %3 WHERE %3 MATCH %4)").arg(alias, ix->key, fts, match);
    // Only a text without wildcards that folds alike in both can rely on the index alone, and only
    // then can the count come from the FTS table. "Q235" does; "SKF" keeps the LIKE condition
    // beside the match and gets no countSql.
    const bool whole = runs.size() == 1 && foldsLikeLike(text);
    if (whole) {
        c.countSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 MATCH %2").arg(fts, match);
    } else {
        // the index narrows, LIKE decides
        c.indexedWhere += QStringLiteral(" AND ") + c.where;
    }
    return c;
}
