#pragma once
#include "core/data/dberror.h"
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSet>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

// The index that serves contains-searches over a table's text columns. Three characters or
// more: on SQLite an FTS5 table with the trigram tokenizer over the table's rows, kept in
// step by triggers; on PostgreSQL a pg_trgm GIN index per column. One or two characters: the
// grams, every character with the one after it (the last alone); on SQLite a table of
// (gram, row and columns) kept by triggers, without the grams common enough that a search of
// them reads the table, on PostgreSQL a GIN index over the array of each row's grams and
// characters.
struct TTextIndex {
    QString table;
    QString key;   // the integer identity column (the FTS rowid)
    QStringList columns;
    QStringList gramColumns;   // SQLite: those of the grams, the list's search box's
    QString ftsTable() const { return table + QStringLiteral("_fts"); }
    // one row per gram and row: (gram, k), k the row's key shifted by TextIndex::GramBits with
    // the columns the gram is in as the low bits
    QString gramTable() const { return table + QStringLiteral("_gramk"); }
    // PostgreSQL: the GIN index over each row's grams
    QString gramIndex() const { return table + QStringLiteral("_grams"); }
    // What a search reads the grams through on the engine: the table, or the index (the
    // name its statistics go by).
    QString grams(bool postgres) const { return postgres ? gramIndex() : gramTable(); }
};

// A gram index entry: the gram's UTF-8 bytes (two characters at most: up to 8 bytes, packed
// from the high end, so that numbers order as the bytes do) and its key.
struct TGramEntry {
    quint64 gram;
    quint8 size;
    qint64 k;
    bool sameGram(const TGramEntry &o) const { return gram == o.gram && size == o.size; }
    // the index's order: by the gram's bytes, then the key
    bool before(const TGramEntry &o) const
    {
        return gram != o.gram ? gram < o.gram : size != o.size ? size < o.size : k < o.k;
    }
    QByteArray text() const;
    static TGramEntry of(const QByteArray &text);   // k 0
};

namespace TextIndex {
// The low bits of a gram entry's key that name its columns (a table has up to four).
constexpr int GramBits = 4;
// SQLite: the grams left out of a table's gram index, being in so many of its rows that a
// search of them reads the table instead: (tbl, gram).
inline const QString CommonGramTable = QStringLiteral("qm_gram_common");
// A gram is left out when it is in an eighth of the rows of a table of at least this many: a
// search of it reads the table, which at that size costs next to nothing, and above 5,000 rows
// the search would read the table for it anyway.
constexpr qint64 LeaveOutRows = 1000;
// The index of a table; nullptr when it has none.
const TTextIndex *of(const QString &table);
QList<TTextIndex> all();
// SQLite: the FTS table, its triggers and its first fill.
QStringList sqliteStatements(const TTextIndex &index);
// PostgreSQL: the GIN indexes, the operator class taken from the schema pg_trgm lives in.
QStringList postgresStatements(const TTextIndex &index, const QString &trgmSchema);
// The gram index: SQLite its table, triggers and first fill; PostgreSQL the gram function
// and the index over it. Each statement may run again on a database that has it.
QStringList sqliteGramStatements(const TTextIndex &index);
// SQLite: the gram table and its triggers without the fill.
QStringList sqliteGramLayout(const TTextIndex &index);
// SQLite, the grams cut here rather than by SQL (a tenth of the time): the select of the rows
// whose keys lie after `afterKey` up to `upToKey` (SQL expressions; empty: no bound), their key
// and gram columns; the entries of the rows it gives, exactly as the triggers cut them, each
// gram once per row, in the index's order (or as they come, not `ordered`); and the writing of
// entries through `insert`, an insert of (gram, k) without its VALUES.
QString sqliteGramSource(const TTextIndex &index, const QString &afterKey, const QString &upToKey = QString());
QList<TGramEntry> cutGrams(QSqlQuery &rows, int columns, bool ordered = true);
bool sqliteWriteGrams(QSqlDatabase db, const QString &insert, const QList<TGramEntry> &entries, QSqlError *error);
QStringList postgresGramStatements(const TTextIndex &index);
// PostgreSQL: the two gram functions alone (their grams never change, so indexes stay valid).
QStringList postgresGramFunctions();
// Whether the index is there to use (SQLite: the FTS table; PostgreSQL serves the plain
// condition through its indexes by itself).
bool usable(const QSqlDatabase &db, const TTextIndex &index);
}

// SQLite: every entry of a table's gram index from one read of its rows, sorted on disk: the
// entries are cut in runs of a bounded number, each sorted in memory and appended to a file of
// their own (deleted with this object), then merged. Memory: one run and a small buffer a run.
class TGramRuns
{
public:
    // The file in `dir`, the database's folder: the disk that holds the index. A run holds
    // `runEntries` (24 bytes each in memory).
    static constexpr qint64 RunEntries = 3000000;
    explicit TGramRuns(const QString &dir, qint64 runEntries = RunEntries);
    ~TGramRuns();
    TGramRuns(const TGramRuns &) = delete;
    TGramRuns &operator=(const TGramRuns &) = delete;
    // Reads the index's rows (one statement, in the order of their keys) and cuts them;
    // `progress` hears the rows read now and then. False with the reason.
    bool cut(const QSqlDatabase &db, const TTextIndex &ix, const std::function<void(qint64 rows)> &progress, QString *error);
    qint64 entries() const { return m_entries; }
    // The entries in the index's order, one a call; false at the end or when the file failed
    // (failed()).
    bool next(TGramEntry *e);
    bool failed() const { return m_failed; }

private:
    struct Run;
    bool spill(std::vector<TGramEntry> &entries);
    bool fill(Run &run);
    std::unique_ptr<QTemporaryFile> m_file;
    size_t m_runEntries;
    std::vector<Run> m_runs;
    std::vector<int> m_heap;   // runs by their next entry
    qint64 m_entries = 0;
    bool m_merging = false;
    bool m_failed = false;
};

// Rows added in bulk without the per-row work of a table's text indexes (SQLite): in an open
// transaction the insert triggers of the FTS and gram tables are set aside, and the rows added
// since are indexed by one statement each before the transaction commits, the triggers then
// put back as they were. Other connections never see the transaction without them.
// A row added meanwhile must be indexed (catchUp) before it is changed or deleted.
class TTextIndexDeferral
{
public:
    TTextIndexDeferral(QSqlDatabase db, const QString &table);
    // After BEGIN. Does nothing where there is nothing to set aside (PostgreSQL, no index).
    bool open(DbError *error);
    // Indexes the rows added since open or the last catchUp.
    bool catchUp(DbError *error);
    // Before COMMIT: catchUp and the triggers back.
    bool close(DbError *error);
    // The transaction rolled back: the triggers are back by themselves.
    void abandon() { m_active = false; }
    bool active() const { return m_active; }

private:
    bool readLastKey(DbError *error);
    bool catchUpGrams(DbError *error);

    QSqlDatabase m_db;
    const TTextIndex *m_index;
    QStringList m_triggers;   // the set-aside triggers' own statements
    QVariant m_after;         // the largest key before the rows not yet indexed
    bool m_grams = false;     // the gram trigger is set aside
    QSet<QByteArray> m_common;   // the grams left out of the table's gram index
    // Grams counted in the gram index and found short of the share left out, with their
    // entries then and those added since: counted again only when these could reach it.
    // Every batch of a long import puts many of the same grams in an eighth of its rows,
    // and counting each in a table that grows would cost the import more than its writing.
    QHash<QByteArray, qint64> m_counted;
    bool m_active = false;
};

// A contains-search as conditions on a table's rows: exactly the rows where any of the
// columns is LIKE '%text%' (ILIKE on PostgreSQL).
struct TTextCondition {
    QString where;          // the LIKE test itself
    QString indexedWhere;   // the same rows through the text index; empty: a scan it is
    QString countSql;       // their number straight from the index; empty: count the rows
    // SQLite, when the index alone finds the rows: `keys` selects the keys of the rows found
    // without reading them, `recheckKeys` (may be empty) those of the rows `where` must still
    // decide.
    QString keys;
    QString recheckKeys;
    QVariantMap values;
    // About what share of the table's rows `indexedWhere` names (at most), as the index
    // counted them while choosing; -1 when not known.
    double share = -1;
};

namespace TextSearch {
// Typed: "%" and "_" in the text are wildcards, as a search box binds them; Literal: the
// text as it stands (the grid's find).
enum class Wildcards { Typed, Literal };
// `alias` qualifies the columns ("g." gives g.clmcgg); `param` names the parameters.
TTextCondition contains(const QSqlDatabase &db, const QString &table, const QStringList &columns, const QString &text,
                        Wildcards wildcards = Wildcards::Typed, const QString &alias = QString(),
                        const QString &param = QStringLiteral("ts"));
}
