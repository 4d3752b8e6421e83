#include "core/data/textsearch.h"
#include "core/data/dbstore.h"
#include "core/data/sqldialect.h"
#include <QDir>
#include <QSqlDriver>
#include <QTemporaryFile>
#include <QSqlQuery>
#include <sqlite3.h>
#include <algorithm>
#include <cstring>

namespace {
// The gram columns are those the list's search box reads (the short searches of the grid's
// find over other columns read the rows).
const TTextIndex kIndexes[] = {
    {QStringLiteral("g_ycljgb"),
     QStringLiteral("iid"),
     {QStringLiteral("clbh"), QStringLiteral("clmcgg"), QStringLiteral("xhgg"), QStringLiteral("pyzjh"),
      QStringLiteral("dw"), QStringLiteral("bzsm")},
     {QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")}},
    {QStringLiteral("g_wgjb"),
     QStringLiteral("iid"),
     {QStringLiteral("wlbh"), QStringLiteral("wlmc"), QStringLiteral("pyzjh"), QStringLiteral("xh"),
      QStringLiteral("gg"), QStringLiteral("dw")},
     {QStringLiteral("wlbh"), QStringLiteral("wlmc"), QStringLiteral("pyzjh")}},
    {QStringLiteral("g_gysb"),
     QStringLiteral("iid"),
     {QStringLiteral("gysmc"), QStringLiteral("lxr"), QStringLiteral("lxdh"), QStringLiteral("czhm")},
     {QStringLiteral("gysmc"), QStringLiteral("lxdh")}},
    {QStringLiteral("dd_khmcb"),
     QStringLiteral("iid"),
     {QStringLiteral("khbh"), QStringLiteral("khmc"), QStringLiteral("pyzjh"), QStringLiteral("khdz"),
      QStringLiteral("lxr"), QStringLiteral("lxdh")},
     {QStringLiteral("khbh"), QStringLiteral("khmc"), QStringLiteral("pyzjh"), QStringLiteral("lxdh")}},
};

// SQLite: a value is cut into grams up to this many characters; a longer one files its row
// under the gram '' instead, which every gram search takes as a candidate.
constexpr int kGramChars = 1000;
const QString kGramSeq = QStringLiteral("qm_gram_seq");
// A short search reads the table instead of the grams when its grams name at least one row in
// kScanShare of a table of at least kScanTableRows rows: counting and sorting that many
// candidates costs more than a scan that tests every row (measured in bench_lists).
constexpr qint64 kScanTableRows = 5000;
constexpr qint64 kScanShare = 8;

int characters(const QString &s) { return int(s.toUcs4().size()); }

// The index folds case by Unicode's rules, LIKE only for ASCII letters: for a text without
// other cased letters, and without the two ASCII letters that a non-ASCII one folds to
// (KELVIN SIGN to k, LONG S to s), the index finds exactly the rows LIKE finds.
bool foldsLikeLike(const QString &text)
{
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

QString phrase(const QString &run)
{
    QString p = run;
    p.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + p + QLatin1Char('"');
}
}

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
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='%4', tokenize='trigram')")
            .arg(fts, cols, ix.table, ix.key),
        QStringLiteral("CREATE TRIGGER %1_ai AFTER INSERT ON %2 BEGIN %3 END").arg(fts, ix.table, insertNew),
        QStringLiteral("CREATE TRIGGER %1_ad AFTER DELETE ON %2 BEGIN %3 END").arg(fts, ix.table, deleteOld),
        QStringLiteral("CREATE TRIGGER %1_au AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END").arg(fts, cols, ix.table, deleteOld, insertNew),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(fts),
    };
}

QStringList TextIndex::postgresStatements(const TTextIndex &ix, const QString &trgmSchema)
{
    QString schema = trgmSchema;
    schema.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    QStringList ddl;
    for (const QString &c : ix.columns)
        ddl << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_trgm_%2 ON %1 USING gin (%2 \"%3\".gin_trgm_ops)")
                   .arg(ix.table, c, schema);
    return ddl;
}

namespace {
// The grams of a row's values (old. or new.), as (gram, b) rows of a select: each character
// with the one after it, the last alone; b is the column's bit among the gram columns.
QString sqliteGramsOf(const TTextIndex &ix, const QString &row)
{
    QStringList values;
    for (int i = 0; i < ix.gramColumns.size(); ++i)
        values << QStringLiteral("SELECT %1.%2 AS t, %3 AS b").arg(row, ix.gramColumns[i]).arg(1 << i);
    return QStringLiteral("SELECT CASE WHEN length(v.t) > %1 THEN '' ELSE substr(v.t, s.n, 2) END AS gram, v.b AS b "
                          "FROM (%2) v JOIN %3 s ON s.n <= min(length(v.t), %1)")
        .arg(kGramChars)
        .arg(values.join(QStringLiteral(" UNION ALL ")), kGramSeq);
}

// The grams left out of a table's index, as a subquery over gram.
QString leftOut(const TTextIndex &ix)
{
    return QStringLiteral("SELECT gram FROM %1 WHERE tbl = '%2'").arg(TextIndex::CommonGramTable, ix.table);
}
}

namespace {
// The index rows of the table's rows, less the grams left out, in the index's order: a filled
// table is written page after page. One pass and one sort: a column's bit counted once per gram.
QString sqliteGramFill(const TTextIndex &ix)
{
    QStringList rows;
    for (int i = 0; i < ix.gramColumns.size(); ++i)
        rows << QStringLiteral("SELECT %1 AS r, %2 AS t, %3 AS b FROM %4").arg(ix.key, ix.gramColumns[i]).arg(1 << i).arg(ix.table);
    return QStringLiteral("INSERT OR IGNORE INTO %1 (gram, k) SELECT CASE WHEN length(v.t) > %2 THEN '' ELSE "
                          "substr(v.t, s.n, 2) END AS gram, (v.r << %3) | sum(DISTINCT v.b) FROM (%4) v JOIN %5 s ON "
                          "s.n <= min(length(v.t), %2) WHERE gram NOT IN (%6) GROUP BY 1, v.r ORDER BY 1, v.r")
        .arg(ix.gramTable())
        .arg(kGramChars)
        .arg(TextIndex::GramBits)
        .arg(rows.join(QStringLiteral(" UNION ALL ")), kGramSeq, leftOut(ix));
}
}

QString TextIndex::sqliteGramSource(const TTextIndex &ix, const QString &afterKey, const QString &upToKey)
{
    QStringList bounds;
    if (!afterKey.isEmpty())
        bounds << QStringLiteral("%1 > %2").arg(ix.key, afterKey);
    if (!upToKey.isEmpty())
        bounds << QStringLiteral("%1 <= %2").arg(ix.key, upToKey);
    QStringList columns{ix.key};
    // as text, the way the triggers' substr reads a number
    for (const QString &c : ix.gramColumns)
        columns << QStringLiteral("CAST(%1 AS TEXT)").arg(c);
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
        .arg(columns.join(QStringLiteral(", ")), ix.table,
             bounds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + bounds.join(QStringLiteral(" AND ")), ix.key);
}

QByteArray TGramEntry::text() const
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char(gram >> (8 * (7 - i)));
    return out;
}

TGramEntry TGramEntry::of(const QByteArray &text)
{
    TGramEntry e{0, quint8(std::min<qsizetype>(text.size(), 8)), 0};
    for (int j = 0; j < e.size; ++j)
        e.gram |= quint64(uchar(text[j])) << (8 * (7 - j));
    return e;
}

namespace {
bool gramOrder(const TGramEntry &a, const TGramEntry &b) { return a.before(b); }
}

namespace {
// One row's entries, cut from its gram columns' UTF-8 values (a null pointer: NULL), each gram
// once with the bits of the columns it is in, appended to `out` in the index's order. `row`
// and `starts` are scratch space.
void cutRow(qint64 id, const char *const *values, const int *sizes, int columns, std::vector<TGramEntry> &row,
            std::vector<int> &starts, std::vector<TGramEntry> &out)
{
    const qint64 key = id << TextIndex::GramBits;
    row.clear();
    for (int c = 0; c < columns; ++c) {
        const char *text = values[c];
        if (!text)
            continue;
        const int bytes = sizes[c];
        // where each character begins, as SQLite counts them in UTF-8
        starts.clear();
        for (int i = 0; i < bytes; ++i)
            if ((uchar(text[i]) & 0xC0) != 0x80)
                starts.push_back(i);
        const int n = int(starts.size());
        if (n == 0)
            continue;
        if (n > kGramChars) {
            row.push_back({0, 0, qint64(1) << c});
            continue;
        }
        starts.push_back(bytes);
        for (int i = 0; i < n; ++i) {
            const int from = starts[size_t(i)], size = std::min(starts[size_t(std::min(i + 2, n))] - from, 8);
            quint64 packed = 0;
            for (int j = 0; j < size; ++j)
                packed |= quint64(uchar(text[from + j])) << (8 * (7 - j));
            row.push_back({packed, quint8(size), qint64(1) << c});
        }
    }
    std::sort(row.begin(), row.end(), gramOrder);
    for (size_t i = 0; i < row.size();) {
        TGramEntry e{row[i].gram, row[i].size, key};
        for (; i < row.size() && row[i].sameGram(e); ++i)
            e.k |= row[i].k;
        out.push_back(e);
    }
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(handle.data())
                                                                           : nullptr;
}
}

QList<TGramEntry> TextIndex::cutGrams(QSqlQuery &rows, int columns, bool ordered)
{
    std::vector<TGramEntry> out, row;
    std::vector<int> starts;
    std::vector<QByteArray> texts(static_cast<size_t>(columns));
    std::vector<const char *> values(static_cast<size_t>(columns));
    std::vector<int> sizes(static_cast<size_t>(columns));
    while (rows.next()) {
        for (int c = 0; c < columns; ++c) {
            const QVariant v = rows.value(c + 1);
            texts[size_t(c)] = v.isNull() ? QByteArray() : v.toString().toUtf8();
            values[size_t(c)] = v.isNull() ? nullptr : texts[size_t(c)].constData();
            sizes[size_t(c)] = int(texts[size_t(c)].size());
        }
        cutRow(rows.value(0).toLongLong(), values.data(), sizes.data(), columns, row, starts, out);
    }
    if (ordered)
        std::sort(out.begin(), out.end(), gramOrder);
    return QList<TGramEntry>(out.begin(), out.end());
}

namespace {
// A run's entry in the file: the gram's 8 bytes, its size and the key, in the machine's order
// (the file never leaves the process).
constexpr int kRecord = 17;
// records read at a time from each run while merging
constexpr qint64 kMergeRecords = 16384;
}

struct TGramRuns::Run {
    qint64 next;   // the record to read next
    qint64 end;
    std::vector<char> buffer;
    size_t at = 0, count = 0;
    TGramEntry head{};
};

TGramRuns::TGramRuns(const QString &dir, qint64 runEntries)
    : m_file(std::make_unique<QTemporaryFile>(QDir(dir).filePath(QStringLiteral("qm_grams_XXXXXX.tmp")))),
      m_runEntries(size_t(std::max<qint64>(runEntries, 1)))
{
    // what a process that was killed left (one still at work reads on from its open file)
    const QDir folder(dir);
    for (const QString &f : folder.entryList({QStringLiteral("qm_grams_??????.tmp")}, QDir::Files))
        QFile::remove(folder.filePath(f));
}

TGramRuns::~TGramRuns() = default;

bool TGramRuns::spill(std::vector<TGramEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), gramOrder);
    const qint64 first = m_entries;
    std::vector<char> out;
    out.reserve(size_t(kMergeRecords) * kRecord);
    for (size_t i = 0; i < entries.size(); ++i) {
        char record[kRecord];
        std::memcpy(record, &entries[i].gram, 8);
        record[8] = char(entries[i].size);
        std::memcpy(record + 9, &entries[i].k, 8);
        out.insert(out.end(), record, record + kRecord);
        if (out.size() >= size_t(kMergeRecords) * kRecord || i + 1 == entries.size()) {
            if (m_file->write(out.data(), qint64(out.size())) != qint64(out.size()))
                return false;
            out.clear();
        }
    }
    m_entries += qint64(entries.size());
    if (m_entries > first)
        m_runs.push_back(Run{first, m_entries, {}, 0, 0, {}});
    entries.clear();
    return true;
}

bool TGramRuns::cut(const QSqlDatabase &db, const TTextIndex &ix, const std::function<void(qint64)> &progress, QString *error)
{
    const auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_file->open())
        return failed(QStringLiteral("cannot make %1: %2").arg(m_file->fileTemplate(), m_file->errorString()));
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        return failed(QStringLiteral("no SQLite connection"));
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, TextIndex::sqliteGramSource(ix, QString()).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return failed(QString::fromUtf8(sqlite3_errmsg(h)));
    const int columns = int(ix.gramColumns.size());
    std::vector<TGramEntry> entries, row;
    // room for the run and the row that fills it (a few thousand entries at most)
    entries.reserve(m_runEntries + size_t(columns) * kGramChars);
    std::vector<int> starts;
    std::vector<const char *> values(static_cast<size_t>(columns));
    std::vector<int> sizes(static_cast<size_t>(columns));
    qint64 rows = 0;
    int rc = SQLITE_ROW;
    bool written = true;
    while (written && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            values[size_t(c)] = reinterpret_cast<const char *>(sqlite3_column_text(st, c + 1));
            sizes[size_t(c)] = sqlite3_column_bytes(st, c + 1);
        }
        cutRow(sqlite3_column_int64(st, 0), values.data(), sizes.data(), columns, row, starts, entries);
        // a row adds at most a few thousand: the run never outgrows its room by much
        if (entries.size() >= m_runEntries)
            written = spill(entries);
        if (++rows % 10000 == 0 && progress)
            progress(rows);
    }
    if (progress)
        progress(rows);
    const bool read = !written || rc == SQLITE_DONE;
    const QString why = read ? QString() : QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    if (!read)
        return failed(why);
    if (!written || !spill(entries) || !m_file->flush())
        return failed(QStringLiteral("cannot write %1: %2").arg(m_file->fileName(), m_file->errorString()));
    std::vector<TGramEntry>().swap(entries);
    return true;
}

bool TGramRuns::fill(Run &run)
{
    const qint64 records = std::min(kMergeRecords, run.end - run.next);
    run.at = run.count = 0;
    if (records <= 0)
        return false;
    run.buffer.resize(size_t(records) * kRecord);
    if (!m_file->seek(run.next * kRecord) || m_file->read(run.buffer.data(), records * kRecord) != records * kRecord) {
        m_failed = true;
        return false;
    }
    run.next += records;
    run.count = size_t(records);
    return true;
}

bool TGramRuns::next(TGramEntry *e)
{
    // the heap puts the run with the least entry first
    const auto later = [this](int a, int b) { return gramOrder(m_runs[size_t(b)].head, m_runs[size_t(a)].head); };
    const auto advance = [this](Run &run) {
        if (run.at == run.count && !fill(run))
            return false;
        const char *r = run.buffer.data() + run.at * kRecord;
        std::memcpy(&run.head.gram, r, 8);
        run.head.size = quint8(r[8]);
        std::memcpy(&run.head.k, r + 9, 8);
        ++run.at;
        return true;
    };
    if (!m_merging) {
        m_merging = true;
        for (size_t i = 0; i < m_runs.size(); ++i)
            if (advance(m_runs[i])) {
                m_heap.push_back(int(i));
                std::push_heap(m_heap.begin(), m_heap.end(), later);
            }
    }
    if (m_failed || m_heap.empty())
        return false;
    std::pop_heap(m_heap.begin(), m_heap.end(), later);
    Run &run = m_runs[size_t(m_heap.back())];
    *e = run.head;
    if (advance(run))
        std::push_heap(m_heap.begin(), m_heap.end(), later);
    else
        m_heap.pop_back();
    return !m_failed;
}

bool TextIndex::sqliteWriteGrams(QSqlDatabase db, const QString &insert, const QList<TGramEntry> &entries, QSqlError *error)
{
    // straight through SQLite's own interface, many rows a statement: a few hundred thousand
    // rows a batch, where the driver's binding and JSON cost several times the writing itself,
    // and each statement's own work as much as its rows
    constexpr int perStatement = 100;
    sqlite3 *h = sqliteHandle(db);
    const auto failed = [&](const QString &why) {
        if (error)
            *error = QSqlError(QStringLiteral("grams not written"), why, QSqlError::StatementError);
        return false;
    };
    if (!h)
        return failed(QStringLiteral("no SQLite connection"));
    sqlite3_stmt *many = nullptr, *one = nullptr;
    QStringList rows;
    for (int i = 0; i < perStatement; ++i)
        rows << QStringLiteral("(?, ?)");
    const QString values = QStringLiteral(" VALUES ");
    if (sqlite3_prepare_v2(h, (insert + values + rows.join(QLatin1Char(','))).toUtf8().constData(), -1, &many, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(h, (insert + values + rows[0]).toUtf8().constData(), -1, &one, nullptr) != SQLITE_OK) {
        failed(QString::fromUtf8(sqlite3_errmsg(h)));
        sqlite3_finalize(many);
        return false;
    }
    char texts[perStatement][8];
    bool ok = true;
    for (qsizetype at = 0; ok && at < entries.size();) {
        const int n = entries.size() - at >= perStatement ? perStatement : 1;
        sqlite3_stmt *st = n == perStatement ? many : one;
        for (int i = 0; i < n; ++i) {
            const TGramEntry &e = entries[at + i];
            for (int j = 0; j < e.size; ++j)
                texts[i][j] = char(e.gram >> (8 * (7 - j)));
            sqlite3_bind_text(st, 2 * i + 1, texts[i], e.size, SQLITE_STATIC);
            sqlite3_bind_int64(st, 2 * i + 2, e.k);
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        at += n;
    }
    if (!ok)
        failed(QString::fromUtf8(sqlite3_errmsg(h)));
    sqlite3_finalize(many);
    sqlite3_finalize(one);
    return ok;
}

QStringList TextIndex::sqliteGramStatements(const TTextIndex &ix) { return sqliteGramLayout(ix) << sqliteGramFill(ix); }

QStringList TextIndex::sqliteGramLayout(const TTextIndex &ix)
{
    const QString gt = ix.gramTable();
    // a gram once per row, the columns it is in as the key's low bits: repeats (a code's
    // digits in its mnemonic) cost nothing, and a row's entries lie in one range of keys
    const QString insertNew =
        QStringLiteral("INSERT OR IGNORE INTO %1 (gram, k) SELECT gram, (new.%2 << %3) | sum(DISTINCT b) "
                       "FROM (%4) WHERE gram NOT IN (%5) GROUP BY gram;")
            .arg(gt, ix.key)
            .arg(GramBits)
            .arg(sqliteGramsOf(ix, QStringLiteral("new")), leftOut(ix));
    // by the old values' grams and the row's range of keys: no second index
    const QString deleteOld =
        QStringLiteral("DELETE FROM %1 WHERE gram IN (SELECT gram FROM (%2)) AND k >= (old.%3 << %4) AND k < "
                       "((old.%3 + 1) << %4);")
            .arg(gt, sqliteGramsOf(ix, QStringLiteral("old")), ix.key)
            .arg(GramBits);
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (n INTEGER PRIMARY KEY)").arg(kGramSeq),
        QStringLiteral("INSERT OR IGNORE INTO %1 (n) WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                       "WHERE n < %2) SELECT n FROM s")
            .arg(kGramSeq)
            .arg(kGramChars),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbl VARCHAR(40) NOT NULL, gram TEXT NOT NULL, PRIMARY KEY "
                       "(tbl, gram)) WITHOUT ROWID")
            .arg(CommonGramTable),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (gram TEXT NOT NULL, k INTEGER NOT NULL, PRIMARY KEY (gram, k)) "
                       "WITHOUT ROWID")
            .arg(gt),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 BEGIN %3 END").arg(gt, ix.table, insertNew),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 BEGIN %3 END").arg(gt, ix.table, deleteOld),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_au AFTER UPDATE OF %2, %3 ON %4 BEGIN %5 %6 END")
            .arg(gt, ix.key, ix.gramColumns.join(QStringLiteral(", ")), ix.table, deleteOld, insertNew),
    };
}

QStringList TextIndex::postgresGramFunctions()
{
    return {
        // every character and every pair of the lower-cased values, as ILIKE compares them; a
        // loop, since the index computes it for every row written (a set-based query costs
        // four times as much); repeats are left to the index, which files each gram once
        QStringLiteral("CREATE OR REPLACE FUNCTION qm_text_grams(VARIADIC t text[]) RETURNS text[] LANGUAGE plpgsql "
                       "IMMUTABLE PARALLEL SAFE AS $$ DECLARE v text; l text; n int; g text[] := '{}'; BEGIN "
                       "FOREACH v IN ARRAY t LOOP CONTINUE WHEN v IS NULL; l := lower(v); n := length(l); "
                       "FOR i IN 1..n LOOP g := g || substr(l, i, 1); IF i < n THEN g := g || substr(l, i, 2); END IF; "
                       "END LOOP; END LOOP; RETURN g; END $$"),
        // what a search of one or two characters looks for: its pairs, or its one character
        QStringLiteral("CREATE OR REPLACE FUNCTION qm_search_grams(VARIADIC t text[]) RETURNS text[] LANGUAGE sql "
                       "IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(array_agg(DISTINCT g), '{}'::text[]) FROM ("
                       "SELECT substr(w.l, i, least(2, length(w.l))) AS g FROM unnest(t) AS u(v), "
                       "LATERAL (SELECT lower(u.v) AS l) w, generate_series(1, greatest(length(w.l) - 1, 1)) i "
                       "WHERE length(w.l) > 0) x $$"),
    };
}

QStringList TextIndex::postgresGramStatements(const TTextIndex &ix)
{
    return postgresGramFunctions() << QStringLiteral(
                                          "CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin (qm_text_grams(%3))")
                                          .arg(ix.gramIndex(), ix.table, ix.columns.join(QStringLiteral(", ")));
}

TTextIndexDeferral::TTextIndexDeferral(QSqlDatabase db, const QString &table) : m_db(db), m_index(TextIndex::of(table))
{
}

bool TTextIndexDeferral::open(DbError *error)
{
    m_active = false;
    m_triggers.clear();
    if (!m_index || SqlDialect::isPostgres(m_db))
        return true;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!DbStatement::run(
            m_db, q,
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name IN (:fts, :grams) "
                           "ORDER BY name"),
            {{QStringLiteral(":fts"), m_index->ftsTable() + QStringLiteral("_ai")},
             {QStringLiteral(":grams"), m_index->gramTable() + QStringLiteral("_ai")}},
            error))
        return false;
    QStringList names;
    while (q.next()) {
        names << q.value(0).toString();
        m_triggers << q.value(1).toString();
    }
    q.finish();
    if (names.isEmpty())
        return true;
    if (!readLastKey(error))
        return false;
    m_grams = names.contains(m_index->gramTable() + QStringLiteral("_ai"));
    m_common.clear();
    if (m_grams) {
        if (!DbStatement::run(m_db, q, QStringLiteral("SELECT gram FROM %1 WHERE tbl = :t").arg(TextIndex::CommonGramTable),
                              {{QStringLiteral(":t"), m_index->table}}, error))
            return false;
        while (q.next())
            m_common.insert(q.value(0).toString().toUtf8());
        q.finish();
    }
    for (const QString &name : std::as_const(names))
        if (!DbStatement::run(m_db, q, QStringLiteral("DROP TRIGGER %1").arg(name), {}, error))
            return false;
    m_active = true;
    return true;
}

bool TTextIndexDeferral::readLastKey(DbError *error)
{
    QSqlQuery last(m_db);
    last.setForwardOnly(true);
    if (!DbStatement::run(m_db, last,
                          QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2").arg(m_index->key, m_index->table), {}, error)
        || !last.next())
        return false;
    m_after = last.value(0);
    return true;
}

bool TTextIndexDeferral::catchUp(DbError *error)
{
    if (!m_active)
        return true;
    const TTextIndex &ix = *m_index;
    QSqlQuery q(m_db);
    for (const QString &t : std::as_const(m_triggers))
        if (t.contains(ix.ftsTable() + QStringLiteral("_ai"))
            && !DbStatement::run(m_db, q,
                                 QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT %3, %2 FROM %4 WHERE %3 > :after")
                                     .arg(ix.ftsTable(), ix.columns.join(QStringLiteral(", ")), ix.key, ix.table),
                                 {{QStringLiteral(":after"), m_after}}, error))
            return false;
    return (!m_grams || catchUpGrams(error)) && readLastKey(error);
}

// The grams of the rows added, cut here and written in the index's order. A gram that the
// new rows put in an eighth of the table's rows is left out from now on (and its entries go):
// soon, so that a long import writes and deletes few of them.
bool TTextIndexDeferral::catchUpGrams(DbError *error)
{
    const TTextIndex &ix = *m_index;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!DbStatement::run(m_db, q, TextIndex::sqliteGramSource(ix, QStringLiteral(":after")),
                          {{QStringLiteral(":after"), m_after}}, error))
        return false;
    QList<TGramEntry> entries = TextIndex::cutGrams(q, int(ix.gramColumns.size()));
    q.finish();
    if (entries.isEmpty())
        return true;
    if (!DbStatement::run(m_db, q, QStringLiteral("SELECT max(%1), count(*) FROM %2 WHERE %1 > :after").arg(ix.key, ix.table),
                          {{QStringLiteral(":after"), m_after}}, error)
        || !q.next())
        return false;
    const qint64 rows = q.value(0).toLongLong();
    const qint64 added = q.value(1).toLongLong();
    q.finish();
    const qint64 enough = rows / kScanShare;
    QList<TGramEntry> kept;
    kept.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size();) {
        qsizetype end = i;
        while (end < entries.size() && entries[end].sameGram(entries[i]))
            ++end;
        const QByteArray gram = entries[i].text();
        bool common = m_common.contains(gram);
        const qint64 found = end - i;
        const auto counted = m_counted.find(gram);
        if (counted != m_counted.end())
            *counted += found;
        // in an eighth of the new rows: perhaps in an eighth of the table, unless its count
        // with the rows added since is still short of that
        if (!common && rows >= TextIndex::LeaveOutRows && !gram.isEmpty() && found * kScanShare >= added
            && (counted == m_counted.end() || *counted >= enough)) {
            if (!DbStatement::run(
                    m_db, q,
                    QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE gram = :g LIMIT :n)").arg(ix.gramTable()),
                    {{QStringLiteral(":g"), QString::fromUtf8(gram)}, {QStringLiteral(":n"), enough}}, error)
                || !q.next())
                return false;
            const qint64 inTable = q.value(0).toLongLong() + found;
            common = inTable >= enough;
            q.finish();
            if (!common)
                m_counted.insert(gram, inTable);
            if (common) {
                m_counted.remove(gram);
                const QVariantMap g{{QStringLiteral(":t"), ix.table}, {QStringLiteral(":g"), QString::fromUtf8(gram)}};
                if (!DbStatement::run(
                        m_db, q,
                        QStringLiteral("INSERT OR IGNORE INTO %1 (tbl, gram) VALUES (:t, :g)").arg(TextIndex::CommonGramTable),
                        g, error)
                    || !DbStatement::run(m_db, q, QStringLiteral("DELETE FROM %1 WHERE gram = :g").arg(ix.gramTable()),
                                         {{QStringLiteral(":g"), g.value(QStringLiteral(":g"))}}, error))
                    return false;
                m_common.insert(gram);
            }
        }
        if (!common)
            kept.append(entries.mid(i, end - i));
        i = end;
    }
    QSqlError written;
    if (kept.isEmpty()
        || TextIndex::sqliteWriteGrams(m_db, QStringLiteral("INSERT OR IGNORE INTO %1 (gram, k)").arg(ix.gramTable()),
                                       kept, &written))
        return true;
    if (error)
        *error = DbError(written);
    return false;
}

bool TTextIndexDeferral::close(DbError *error)
{
    if (!m_active)
        return true;
    if (!catchUp(error))
        return false;
    QSqlQuery q(m_db);
    for (const QString &sql : std::as_const(m_triggers))
        if (!DbStatement::run(m_db, q, sql, {}, error))
            return false;
    m_active = false;
    return true;
}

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

TTextCondition likeAny(const QSqlDatabase &db, const QStringList &columns, const QString &pattern,
                       const QString &escape, const QString &alias, const QString &param)
{
    TTextCondition c;
    const QString like = SqlDialect::likeOperator(db);
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = QStringLiteral(":%1%2").arg(param).arg(i);
        parts << QStringLiteral("%1%2 %3 %4%5").arg(alias, columns[i], like, name, escape);
        c.values.insert(name, pattern);
    }
    c.where = parts.isEmpty() ? QStringLiteral("1 = 0")
                              : QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return c;
}
}

namespace {
// Every spelling LIKE takes for the same text: ASCII letters in either case.
QStringList asciiCases(const QString &run)
{
    QStringList out{QString()};
    for (char32_t c : run.toUcs4()) {
        const QString ch = QString::fromUcs4(&c, 1);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        QStringList next;
        for (const QString &o : std::as_const(out)) {
            next << o + ch;
            if (letter)
                next << o + QString(QChar(char16_t(c ^ 0x20)));
        }
        out = next;
    }
    return out;
}

// The first character after c, for the end of the range of grams that begin with c.
QString nextCharacter(char32_t c)
{
    char32_t n = c + 1;
    if (n >= 0xD800 && n <= 0xDFFF)
        n = 0xE000;
    return n > 0x10FFFF ? QString() : QString::fromUcs4(&n, 1);
}

// Runs of one or two characters through the gram index: the pairs of letters, or, when
// every run is one character, those. The rows it names are candidates and LIKE decides, so
// the index only has to miss none. A text without wildcards that is one run (`whole`) is
// found by its grams alone on SQLite: the grams are filed by column, in the case they were
// written, and LIKE folds only ASCII letters, whose spellings are all looked for; only values
// too long to cut are read and tested.
// SQLite: whether the index rows `sql` selects (the values bound in `values`) are as many as
// a share of the table's rows that a plain scan reads faster. Small tables are always
// searched through the index: a scan of them costs nothing either way. Reads at most that
// share of the index rows; `share`, when given, gets the share of the table's rows they
// are (more than a row's when a row has several of them), -1 when not counted.
bool common(const QSqlDatabase &db, const TTextIndex &ix, const QString &sql, const QVariantMap &values,
            double *share = nullptr)
{
    if (share)
        *share = -1;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT max(%1) FROM %2").arg(ix.key, ix.table)) || !q.next())
        return false;
    const qint64 rows = q.value(0).toLongLong();
    if (rows < kScanTableRows)
        return false;
    const qint64 enough = rows / kScanShare;
    const QString probe = QStringLiteral("SELECT count(*) FROM (%1 LIMIT %2)").arg(sql).arg(enough);
    if (!q.prepare(probe))
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (probe.contains(it.key()))
            q.bindValue(it.key(), it.value());
    if (!q.exec() || !q.next())
        return false;
    const qint64 found = q.value(0).toLongLong();
    if (share)
        *share = double(found) / double(rows);
    return found >= enough;
}

// PostgreSQL: whether every gram of the search (`names`, bound in `values`) stands in at least
// kScanShare of the rows of a table of at least kScanTableRows rows, by the statistics the
// server keeps of the gram index (its most common grams); none gathered yet: not common.
// `share` gets the least share of the rows a gram stands in when every gram is among those
// kept, else -1.
bool commonOnServer(const QSqlDatabase &db, const TTextIndex &ix, const QString &grams, const QStringList &names,
                    const QVariantMap &values, double *share)
{
    *share = -1;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql =
        QStringLiteral("SELECT coalesce(bool_and(coalesce(s.f, 0) >= %1), false) AND (SELECT reltuples FROM pg_class "
                       "WHERE oid = to_regclass(:qm_ct)) >= %2, CASE WHEN count(s.f) = count(*) THEN min(s.f) END "
                       "FROM unnest(qm_search_grams(%3)) AS g(gram) LEFT JOIN "
                       "(SELECT unnest(most_common_elems::text::text[]) AS gram, unnest(most_common_elem_freqs) AS f "
                       "FROM pg_stats WHERE schemaname = current_schema() AND tablename = :qm_ci) s ON s.gram = g.gram")
            .arg(1.0 / double(kScanShare))
            .arg(kScanTableRows)
            .arg(names.join(QStringLiteral(", ")));
    if (!q.prepare(sql))
        return false;
    q.bindValue(QStringLiteral(":qm_ct"), ix.table);
    q.bindValue(QStringLiteral(":qm_ci"), grams);
    for (const QString &n : names)
        q.bindValue(n, values.value(n));
    if (!q.exec() || !q.next())
        return false;
    if (!q.value(1).isNull())
        *share = q.value(1).toDouble();
    return q.value(0).toBool();
}

// PostgreSQL: the runs through the GIN index over each row's grams, unless they are common.
TTextCondition serverGramSearch(const QSqlDatabase &db, const TTextIndex &ix, const QString &grams,
                                const QStringList &use, TTextCondition c, const QString &alias, const QString &param)
{
    QStringList cols, names;
    QVariantMap values;
    for (const QString &col : ix.columns)
        cols << alias + col;
    for (int i = 0; i < use.size(); ++i) {
        const QString name = QStringLiteral(":%1g%2x").arg(param).arg(i);
        names << name;
        values.insert(name, use[i]);
    }
    // grams in most rows: a scan finds them sooner than the index, whose candidates are
    // tested again by computing each row's grams
    double share;
    if (commonOnServer(db, ix, grams, names, values, &share))
        return c;
    c.values.insert(values);
    c.share = share;
    // the expression of the index itself, so that the planner finds it
    c.indexedWhere = QStringLiteral("qm_text_grams(%1) @> qm_search_grams(%2) AND ")
                         .arg(cols.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")))
                     + c.where;
    return c;
}

// Per run of `runs`: the grams that name its rows (the pairs of a run of two, the grams that
// begin with the one character of a run of one), and the values they bind.
QStringList gramTests(const QStringList &runs, bool single, const QString &param, const QString &tag, QVariantMap *values)
{
    QStringList found;
    for (int i = 0; i < runs.size(); ++i) {
        QStringList tests;
        const QStringList spellings = asciiCases(runs[i]);
        for (int j = 0; j < spellings.size(); ++j) {
            // no name the beginning of another: the drivers bind by name
            const QString name = QStringLiteral(":%1g%2%3_%4a").arg(param, tag).arg(i).arg(j);
            values->insert(name, spellings[j]);
            if (single) {
                const QString next = nextCharacter(spellings[j].toUcs4().value(0));
                if (next.isEmpty()) {
                    tests << QStringLiteral("gram >= %1").arg(name);
                } else {
                    QString upTo = name;
                    upTo.back() = QLatin1Char('z');
                    values->insert(upTo, next);
                    tests << QStringLiteral("(gram >= %1 AND gram < %2)").arg(name, upTo);
                }
            } else {
                tests << QStringLiteral("gram = %1").arg(name);
            }
        }
        found << tests.join(QStringLiteral(" OR "));
    }
    return found;
}

// SQLite: whether a gram `found` tests for was left out of the index as too common.
bool leftOutOf(const QSqlDatabase &db, const TTextIndex &ix, const QString &param, const QString &found,
               const QVariantMap &values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql =
        QStringLiteral("SELECT 1 FROM %1 WHERE tbl = :%2t AND (%3) LIMIT 1").arg(TextIndex::CommonGramTable, param, found);
    if (!q.prepare(sql))
        return false;
    q.bindValue(QStringLiteral(":%1t").arg(param), ix.table);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (sql.contains(it.key()))
            q.bindValue(it.key(), it.value());
    return q.exec() && q.next();
}

TTextCondition gramSearch(const QSqlDatabase &db, const TTextIndex &ix, const QStringList &columns,
                          const QStringList &runs, bool whole, TTextCondition c, const QString &alias, const QString &param)
{
    QStringList pairs, singles;
    for (const QString &r : runs) {
        if (characters(r) == 2)
            pairs << r;
        else if (characters(r) == 1)
            singles << r;
    }
    const QStringList &use = pairs.isEmpty() ? singles : pairs;
    if (use.isEmpty())
        return c;
    const bool pg = SqlDialect::isPostgres(db);
    const QString grams = ix.grams(pg);
    if (pg)
        return serverGramSearch(db, ix, grams, use, c, alias, param);
    const QString where = c.where;
    const QString key = alias + ix.key;
    QStringList parts;
    int mask = 0;
    for (const QString &col : columns)
        for (int i = 0; i < ix.gramColumns.size(); ++i)
            if (ix.gramColumns[i].compare(col, Qt::CaseInsensitive) == 0)
                mask |= 1 << i;
    const QString inColumns =
        mask == (1 << ix.gramColumns.size()) - 1 ? QStringLiteral("1") : QStringLiteral("(k & %1) <> 0").arg(mask);
    const QString rid = QStringLiteral("k >> %1").arg(TextIndex::GramBits);
    // a gram found in many rows names more candidates than a scan reads: those runs are left
    // to LIKE (when every pair is common, the single characters may still narrow), and with
    // none left the search is the scan itself. Counted in every column: the index reads them
    // all to find those of the columns searched.
    // A gram left out of the index is as common as that: its runs, and a character that
    // begins it, are left to LIKE.
    // The rows of every rare run are candidates: their share is at most the least of the runs'.
    double share = -1;
    const auto rareOf = [&](const QStringList &found, const QVariantMap &values) {
        QStringList rare;
        share = -1;
        // each spelling's range read on its own: their OR would gather the entries into a set
        // first (they are distinct anyway), costing ten times the reading
        const QString each = QStringLiteral(" UNION ALL SELECT 1 FROM %1 WHERE ").arg(grams);
        for (const QString &f : found) {
            double runShare = -1;
            if (!leftOutOf(db, ix, param, f, values)
                && !common(db, ix,
                           QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(grams, f.split(QStringLiteral(" OR ")).join(each)),
                           values, &runShare)) {
                rare << f;
                if (runShare >= 0 && (share < 0 || runShare < share))
                    share = runShare;
            }
        }
        return rare;
    };
    QVariantMap values = c.values;
    QStringList found = gramTests(use, pairs.isEmpty(), param, QString(), &values);
    QStringList rare = rareOf(found, values);
    if (rare.isEmpty() && !pairs.isEmpty() && !singles.isEmpty()) {
        values = c.values;
        found = gramTests(singles, true, param, QStringLiteral("s"), &values);
        rare = rareOf(found, values);
        whole = false;
    }
    // '' files the values too long to cut
    const QString longValues = QStringLiteral("SELECT %1 FROM %2 WHERE gram = '' AND %3").arg(rid, grams, inColumns);
    QString from = ix.table;
    if (!alias.isEmpty())
        from += QLatin1Char(' ') + alias.chopped(1);
    // a pair in one spelling names each of its rows once: their number straight from the index,
    // with the long values that hold it and not the pair beside
    const bool onePair = whole && !pairs.isEmpty() && asciiCases(use[0]).size() == 1
                         && !leftOutOf(db, ix, param, found.value(0), values);
    const QString pairCount =
        onePair ? QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 AND (%3)) + (SELECT count(*) FROM %4 WHERE "
                                 "%5 IN (%6) AND %5 NOT IN (SELECT %8 FROM %1 WHERE %2 AND (%3)) AND %7)")
                      .arg(grams, inColumns, found.value(0), from, key, longValues, where, rid)
                : QString();
    if (rare.isEmpty()) {
        // the rows as a plain search reads them; a pair's number still from the index
        if (onePair) {
            c.values = values;
            c.countSql = pairCount;
        }
        return c;
    }
    c.values = values;
    c.share = share;
    if (rare.size() < found.size()) {
        found = rare;
        whole = false;
    }
    if (whole && use.size() == 1) {
        c.keys = QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND (%4)").arg(rid, grams, inColumns, found[0]);
        c.recheckKeys = longValues;
        c.indexedWhere = QStringLiteral("(%1 IN (%2) OR (%1 IN (%3) AND %4))").arg(key, c.keys, c.recheckKeys, where);
        c.countSql = onePair
                         ? pairCount
                         : QStringLiteral("SELECT COUNT(*) FROM (%1 UNION SELECT %2 FROM %3 WHERE %2 IN (%4) AND %5)")
                               .arg(c.keys, key, from, c.recheckKeys, where);
        return c;
    }
    for (const QString &f : std::as_const(found))
        parts << QStringLiteral("%1 IN (SELECT %5 FROM %2 WHERE %3 AND (gram = '' OR %4))").arg(key, grams, inColumns, f, rid);
    c.indexedWhere = parts.join(QStringLiteral(" AND ")) + QStringLiteral(" AND ") + where;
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
        c.countSql = QStringLiteral("SELECT (SELECT COUNT(*) FROM %1) - (SELECT COUNT(*) FROM %1 WHERE %2)")
                         .arg(table, null.join(QStringLiteral(" AND ")));
        return c;
    }

    // a literal text escapes the wildcards and the escape character itself
    QString pattern = typedPattern(db, text);
    QString escape;
    if (wildcards == Wildcards::Literal) {
        pattern = text;
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        pattern.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        if (!pg)
            escape = QStringLiteral(" ESCAPE '\\'");
    }
    TTextCondition c = likeAny(db, columns, QLatin1Char('%') + pattern + QLatin1Char('%'), escape, alias, param);

    const TTextIndex *ix = TextIndex::of(table);
    if (!ix)
        return c;
    // the trigram index covers the text columns, the grams (SQLite) the search box's
    bool inTrigrams = true, inGrams = true;
    for (const QString &col : columns) {
        inTrigrams = inTrigrams && ix->columns.contains(col, Qt::CaseInsensitive);
        inGrams = inGrams && ix->gramColumns.contains(col, Qt::CaseInsensitive);
    }
    if (pg)
        inGrams = inTrigrams;   // one GIN index over every text column
    if (!inTrigrams && !inGrams)
        return c;
    // what the index can look for: the runs between wildcards
    QStringList runs;
    if (wildcards == Wildcards::Literal) {
        runs << text;
    } else {
        QString run;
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
    if (phrases.isEmpty() || (!pg && !TextIndex::usable(db, *ix)))
        return inGrams ? gramSearch(db, *ix, columns, runs, runs.size() == 1, c, alias, param) : c;
    if (pg || !inTrigrams)
        return c;   // pg_trgm serves the plain condition
    const QString fts = ix->ftsTable();
    const QString match = QStringLiteral(":%1m").arg(param);
    QVariantMap matched = c.values;
    matched.insert(
        match, QStringLiteral("{%1} : (%2)").arg(columns.join(QLatin1Char(' ')), phrases.join(QStringLiteral(" AND "))));
    // text found in many rows: the scan finds them sooner
    double share;
    if (common(db, *ix, QStringLiteral("SELECT 1 FROM %1 WHERE %1 MATCH %2").arg(fts, match), matched, &share))
        return c;
    c.values = matched;
    c.share = share;
    c.indexedWhere = QStringLiteral("%1%2 IN (SELECT rowid FROM %3 WHERE %3 MATCH %4)").arg(alias, ix->key, fts, match);
    const bool whole = runs.size() == 1 && foldsLikeLike(text);
    if (whole) {
        c.countSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 MATCH %2").arg(fts, match);
        c.keys = QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH %2").arg(fts, match);
    } else {
        // the index narrows, LIKE decides
        c.indexedWhere += QStringLiteral(" AND ") + c.where;
    }
    return c;
}
