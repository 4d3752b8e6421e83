#include "core/files/importwriter.h"
#include "core/data/dbstore.h"
#include "core/data/rowbatch.h"
#include "core/data/sqldialect.h"
#include "core/data/textsearch.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <sqlite3.h>

namespace {
const int BatchRows = 250;
// SQLite: a commit writes every index page the batch touched, and in a large table the keys,
// prices and grams of a few hundred rows each touch a page of their own: a batch of 500 rows
// writes little more than one of 250, so it halves what a row costs at commit.
const int SqliteBatchRows = 500;
// SQLite: the log's pages (of 4 KiB) before it is copied back during an import.
const int ImportCheckpointPages = 20000;
// SQLite: the pages kept in memory during an import (KiB), so that the indexes' inner pages
// and the pages a batch revisits are not read again from the file.
const int ImportCacheKiB = 65536;

// The names of the target's key columns, which lead its columns.
QStringList keyNames(const ImportWriter::Target &t)
{
    QStringList keys;
    for (int i = 0; i < t.keys; ++i)
        keys << t.columns[i].name;
    return keys;
}

QString pgType(TableDesc::Type type)
{
    using T = TableDesc::Type;
    switch (type) {
    case T::Number:
        return QStringLiteral("float8");
    case T::Integer:
        return QStringLiteral("int");
    case T::Bool:
        return QStringLiteral("boolean");
    case T::DateTime:
        return QStringLiteral("timestamp");
    case T::Bytes:
        return QStringLiteral("bytea");
    case T::Text:
        break;
    }
    return QStringLiteral("text");
}

// The key columns of `table` that may hold NULL.
QSet<QString> nullableColumns(QSqlDatabase db, const QString &table, const QStringList &columns)
{
    QSet<QString> out(columns.cbegin(), columns.cend());
    QSqlQuery q(db);
    q.prepare(SqlDialect::isPostgres(db)
                  ? QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                   "table_schema = current_schema() AND table_name = ? AND "
                                   "is_nullable = 'NO'")
                  : QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE \"notnull\" = 1"));
    q.addBindValue(table);
    if (q.exec())
        while (q.next())
            out.remove(q.value(0).toString());
    return out;
}

// The key test of the table's row `t` against the values `v` (prefixes with their dots, or
// placeholders when `v` is empty): an empty key part past the first also finds an older row
// that holds NULL there, where the column may hold NULL. A column that may not is tested by
// equality alone, so the whole key's index serves the look-up.
QString keyTest(const QStringList &keys, const QSet<QString> &nullable, const QString &t, const QString &v,
                QList<int> *order = nullptr)
{
    QStringList where;
    for (int i = 0; i < keys.size(); ++i) {
        const QString value = v.isEmpty() ? QStringLiteral("?") : v + keys[i];
        if (i == 0 || !nullable.contains(keys[i]))
            where << QStringLiteral("%1%2 = %3").arg(t, keys[i], value);
        else
            where << QStringLiteral("(%1%2 = %3 OR (%1%2 IS NULL AND %3 = ''))").arg(t, keys[i], value);
        if (order) {
            *order << i;
            if (i > 0 && nullable.contains(keys[i]))
                *order << i;
        }
    }
    return where.join(QStringLiteral(" AND "));
}

// A batch's rows held until it ends, in sheet order. A key the batch holds twice is staged
// once with its last values, which is what the second row leaves.
class StagedRows
{
public:
    void add(const QString &key, const QVariantList &values)
    {
        ++m_taken;
        const auto known = m_at.constFind(key);
        if (known == m_at.cend()) {
            m_at.insert(key, int(m_rows.size()));
            m_rows.append(values);
        } else {
            m_rows[*known] = values;
        }
    }
    void clear()
    {
        m_rows.clear();
        m_at.clear();
        m_taken = 0;
    }
    const QList<QVariantList> &rows() const { return m_rows; }
    // Rows staged, a key met again included.
    int taken() const { return m_taken; }

private:
    QList<QVariantList> m_rows;
    QHash<QString, int> m_at;   // staged row of a key
    int m_taken = 0;
};

// PostgreSQL: a batch's rows as one statement, since a round trip a row costs more than the
// row. The rows travel as one JSON parameter; a row whose key is in the table updates it as
// the row's own update would (or replaces its rows), the others are inserted in sheet order.
class StagedBatch
{
public:
    StagedBatch(QSqlDatabase db, const ImportWriter::Target &t) : m_db(db), m_target(t)
    {
        QStringList types, names, from;
        for (const ImportWriter::Column &c : t.columns) {
            m_keys << QStringLiteral(",\"%1\":").arg(c.name);
            types << c.name + QLatin1Char(' ') + pgType(c.type);
            names << c.name;
            from << QStringLiteral("v.") + c.name;
        }
        QStringList sets;
        for (int i = t.keys; i < t.columns.size(); ++i)
            sets << QStringLiteral("%1 = v.%1").arg(t.columns[i].name);
        QStringList insertFrom = from;
        QStringList columns = names;
        for (const ImportWriter::Fixed &f : t.fixed) {
            const QString value = QStringLiteral("CAST(? AS %1)").arg(pgType(f.type));
            if (f.onUpdate) {
                sets << QStringLiteral("%1 = %2").arg(f.name, value);
                m_updateValues << f.value;
            }
            columns << f.name;
            insertFrom << value;
            m_insertValues << f.value;
        }
        if (sets.isEmpty())
            sets << QStringLiteral("%1 = v.%1").arg(names.first());
        const QStringList keys = keyNames(t);
        const QString where =
            keyTest(keys, nullableColumns(db, t.table, keys), QStringLiteral("t."), QStringLiteral("v."));
        const QString rows =
            QStringLiteral("WITH v AS (SELECT * FROM json_to_recordset(CAST(? AS json)) AS v(qm_o int, %1)), ")
                .arg(types.join(QStringLiteral(", ")));
        // Each staged row's records looked up alone through the key's index (OFFSET 0 keeps the
        // planner from joining the whole table at once). Joined by key, a table whose
        // statistics count more rows a key than it holds (they lag behind a growing table) was
        // read whole by every batch. The key is tested again where the records are written,
        // which holds when another desk changed one meanwhile.
        const QString found = QStringLiteral("(SELECT v.*, k.qm_iid FROM v CROSS JOIN LATERAL "
                                             "(SELECT t.iid AS qm_iid FROM %1 t WHERE %2 OFFSET 0) k) v")
                                  .arg(t.table, where);
        const QString insert =
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM v ")
                .arg(t.table, columns.join(QStringLiteral(", ")), insertFrom.join(QStringLiteral(", ")));
        // the statement answers with the records it found: updated, or whose rows it replaced
        if (t.mode == ImportWriter::Mode::Replace) {
            m_sql = rows
                    + QStringLiteral("d AS (DELETE FROM %1 t USING %2 WHERE t.iid = v.qm_iid AND %3 RETURNING v.qm_o), "
                                     "i AS (%4ORDER BY v.qm_o RETURNING 1) "
                                     "SELECT (SELECT count(DISTINCT qm_o) FROM d), (SELECT count(*) FROM i)")
                          .arg(t.table, found, where, insert);
            m_updateValues.clear();
        } else {
            m_sql =
                rows
                + QStringLiteral("u AS (UPDATE %1 t SET %2 FROM %3 WHERE t.iid = v.qm_iid AND %4 RETURNING v.qm_o), "
                                 "i AS (%5WHERE v.qm_o NOT IN (SELECT qm_o FROM u) ORDER BY v.qm_o RETURNING 1) "
                                 "SELECT (SELECT count(DISTINCT qm_o) FROM u), (SELECT count(*) FROM i)")
                      .arg(t.table, sets.join(QStringLiteral(", ")), found, where, insert);
        }
    }

    // Writes the staged rows. `updated`: of the rows taken, those that wrote over a record (a
    // key met again in the batch is one of them).
    bool flush(const StagedRows &staged, DbError *error, int *updated)
    {
        *updated = 0;
        if (staged.rows().isEmpty())
            return true;
        // written straight as text: built through QJsonObject, they took about a quarter of
        // the import's own time
        QString json;
        json.reserve(staged.rows().size() * 32 * (m_target.columns.size() + 1));
        json += QLatin1Char('[');
        int n = 0;
        for (const QVariantList &values : staged.rows()) {
            if (n > 0)
                json += QLatin1Char(',');
            json += QStringLiteral("{\"qm_o\":") + QString::number(n++);
            for (int i = 0; i < m_target.columns.size(); ++i) {
                json += m_keys[i];
                appendJson(json, values[i]);
            }
            json += QLatin1Char('}');
        }
        json += QLatin1Char(']');
        const int taken = staged.taken();
        // A batch is a few hundred probes of an index, which the planner, going by statistics
        // that lag behind a growing table, may plan otherwise: the records joined by a hash
        // over a read of the whole table, or the key sought through a trigram GIN index of
        // the text search (it answers equality too), which reads every record sharing the
        // key's trigrams, 250 times a batch. Both are left out for the rest of the batch's
        // transaction.
        if (!DbStatement::exec(m_db,
                               QStringLiteral("SELECT set_config('enable_bitmapscan', 'off', true), "
                                              "set_config('enable_hashjoin', 'off', true), "
                                              "set_config('enable_mergejoin', 'off', true)"),
                               error))
            return false;
        if (!m_statement)
            m_statement = std::make_unique<DbStatement::Prepared>(m_db, m_sql);
        QVariantList values{json};
        values << m_updateValues << m_insertValues;
        if (!m_statement->run(values, error))
            return false;
        QSqlQuery &q = m_statement->query();
        const int found = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        *updated = taken - (n - found);
        return true;
    }

private:
    // A value as JSON, as QJsonValue::fromVariant gives it.
    static void appendJson(QString &json, const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::QString:
            break;
        case QMetaType::Double: {
            const double d = v.toDouble();
            json += std::isfinite(d) ? QString::number(d, 'g', QLocale::FloatingPointShortest) : QStringLiteral("null");
            return;
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
            json += QString::number(v.toLongLong());
            return;
        case QMetaType::Bool:
            json += v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            return;
        case QMetaType::UnknownType:
            json += QStringLiteral("null");
            return;
        default: {
            const QByteArray one = QJsonDocument(QJsonArray{QJsonValue::fromVariant(v)}).toJson(QJsonDocument::Compact);
            json += QString::fromUtf8(one.mid(1, one.size() - 2));
            return;
        }
        }
        const QString text = v.toString();
        json += QLatin1Char('"');
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c >= 0x20 && c != u'"' && c != u'\\')
                continue;
            json += QStringView(text).mid(from, i - from);
            from = i + 1;
            if (c == u'"' || c == u'\\') {
                json += QLatin1Char('\\');
                json += QChar(c);
            } else {
                json += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
            }
        }
        json += QStringView(text).mid(from);
        json += QLatin1Char('"');
    }

    QSqlDatabase m_db;
    ImportWriter::Target m_target;
    QString m_sql;
    QStringList m_keys;   // each column's name as it leads its value in a row's JSON
    QVariantList m_updateValues, m_insertValues;
    std::unique_ptr<DbStatement::Prepared> m_statement;
};

// SQLite: a statement run straight through SQLite's own interface. The driver looks every
// value's name up when it binds, which makes a statement of a few thousand values cost more
// than its writing.
class SqliteStatement
{
public:
    SqliteStatement(QSqlDatabase db, const QString &sql)
    {
        const QVariant handle = db.driver()->handle();
        m_db = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                   ? *static_cast<sqlite3 *const *>(handle.data())
                   : nullptr;
        if (!m_db)
            m_prepareError = QStringLiteral("no SQLite connection");
        else if (sqlite3_prepare_v3(m_db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &m_st, nullptr) != SQLITE_OK)
            m_prepareError = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    ~SqliteStatement() { sqlite3_finalize(m_st); }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Binds `values` from the 1-based place `at` on, as the driver would bind them.
    bool bind(int at, const QVariantList &values)
    {
        for (const QVariant &v : values)
            if (!m_st || bindOne(at++, v) != SQLITE_OK)
                return false;
        return true;
    }
    // One step: a row of the result (true with `row`), or the end.
    bool step(bool *row = nullptr)
    {
        const int rc = m_st ? sqlite3_step(m_st) : SQLITE_MISUSE;
        if (row)
            *row = rc == SQLITE_ROW;
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    int intColumn(int column) const { return sqlite3_column_int(m_st, column); }
    void reset()
    {
        if (!m_st)
            return;
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }
    DbError error() const
    {
        const QString why = m_st ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_prepareError;
        return DbError(QSqlError(QStringLiteral("rows not written"), why, QSqlError::StatementError));
    }

private:
    int bindOne(int at, const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            return sqlite3_bind_null(m_st, at);
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return v.isNull() ? sqlite3_bind_null(m_st, at) : sqlite3_bind_int64(m_st, at, v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return v.isNull() ? sqlite3_bind_null(m_st, at) : sqlite3_bind_double(m_st, at, v.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return b.isNull() ? sqlite3_bind_null(m_st, at)
                              : sqlite3_bind_blob(m_st, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        default:
            break;
        }
        const QString text = v.toString();
        if (text.isNull())
            return sqlite3_bind_null(m_st, at);
        return sqlite3_bind_text16(m_st, at, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_st = nullptr;
    QString m_prepareError;
};

// SQLite: a batch's keys looked up in one statement and its new rows inserted by a few
// statements of many rows each, where a look-up and an insert a row cost most of the import.
class SqliteBatch
{
public:
    SqliteBatch(QSqlDatabase db, const ImportWriter::Target &t, const QSet<QString> &nullable) : m_db(db)
    {
        const QStringList keys = keyNames(t);
        QStringList tuples;
        const QString slot = QStringLiteral(", ?").repeated(t.keys);
        for (int i = 0; i < SqliteBatchRows; ++i)
            tuples << QStringLiteral("(%1%2)").arg(i).arg(slot);
        // the staged keys outside, each looked up through the table's index on its key
        m_lookUp = std::make_unique<SqliteStatement>(
            db, QStringLiteral("WITH v(qm_o, %1) AS (VALUES %2) SELECT DISTINCT v.qm_o FROM v CROSS JOIN %3 t WHERE %4")
                    .arg(keys.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")), t.table,
                         keyTest(keys, nullable, QStringLiteral("t."), QStringLiteral("v."))));
        QStringList columns;
        for (const ImportWriter::Column &c : t.columns)
            columns << c.name;
        for (const ImportWriter::Fixed &f : t.fixed)
            columns << f.name;
        m_columns = int(columns.size());
        m_insertHead = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(t.table, columns.join(QStringLiteral(", ")));
        // well inside the values a statement may bind
        while (m_chunk > 1 && m_chunk * m_columns > 8000)
            m_chunk /= 2;
    }

    // Which of the staged rows have their key in the table. The slots left over are NULL,
    // which equals no key.
    bool lookUp(const QList<QVariantList> &rows, int keys, QList<bool> *found, DbError *error)
    {
        found->fill(false, rows.size());
        int at = 1;
        bool ok = true;
        for (const QVariantList &row : rows)
            for (int i = 0; ok && i < keys; ++i)
                ok = m_lookUp->bind(at++, {row[i]});
        bool more = ok;
        while (ok && more) {
            ok = m_lookUp->step(&more);
            if (ok && more)
                (*found)[m_lookUp->intColumn(0)] = true;
        }
        if (!ok && error)
            *error = m_lookUp->error();
        m_lookUp->reset();
        return ok;
    }

    // The rows, each followed by the fixed values, in their order, by statements of m_chunk
    // rows and fewer: a few prepared statements serve every batch.
    bool insert(const QList<const QVariantList *> &rows, const QVariantList &fixed, DbError *error)
    {
        for (qsizetype at = 0; at < rows.size();) {
            int n = m_chunk;
            while (n > rows.size() - at)
                n /= 2;
            std::unique_ptr<SqliteStatement> &statement = m_inserts[n];
            if (!statement) {
                const QString tuple = QLatin1Char('(') + QStringList(m_columns, QStringLiteral("?")).join(QLatin1Char(','))
                                      + QLatin1Char(')');
                statement =
                    std::make_unique<SqliteStatement>(m_db, m_insertHead + QStringList(n, tuple).join(QLatin1Char(',')));
            }
            bool ok = true;
            for (int k = 0; ok && k < n; ++k)
                ok = statement->bind(1 + k * m_columns, *rows[at + k])
                     && statement->bind(1 + k * m_columns + int(rows[at + k]->size()), fixed);
            ok = ok && statement->step();
            if (!ok && error)
                *error = statement->error();
            statement->reset();
            if (!ok)
                return false;
            at += n;
        }
        return true;
    }

private:
    QSqlDatabase m_db;
    std::unique_ptr<SqliteStatement> m_lookUp;
    QString m_insertHead;
    int m_columns = 0;
    int m_chunk = 128;
    std::map<int, std::unique_ptr<SqliteStatement>> m_inserts;   // by rows
};
}

class ImportWriter::Impl
{
public:
    Impl(QSqlDatabase db, const Target &t, int sheetRows, const ImportFeedback &feedback)
        : db(db), target(t), pg(SqlDialect::isPostgres(db)), feedback(feedback), sheetRows(sheetRows),
          textIndex(db, t.table), writer(db, pg ? BatchRows : SqliteBatchRows, RowBatchWriter::Strategy::ReplayOnFailure)
    {
        if (pg)
            startRows = statisticsRows = countedRows(db, t.table);
        else
            widenForImport();
        QStringList names;
        for (const Column &c : t.columns)
            names << c.name;
        const QStringList keys = keyNames(t);
        const QSet<QString> nullable = nullableColumns(db, t.table, keys);
        if (pg)
            pgBatch = std::make_unique<StagedBatch>(db, t);
        else
            sqliteBatch = std::make_unique<SqliteBatch>(db, t, nullable);
        QList<int> whereOrder;
        const QString where = keyTest(keys, nullable, QString(), QString(), &whereOrder);
        QStringList sets, columns = names;
        for (int i = t.keys; i < names.size(); ++i) {
            sets << names[i] + QStringLiteral(" = ?");
            updateOrder << i;
        }
        for (const Fixed &f : t.fixed) {
            if (f.onUpdate) {
                sets << f.name + QStringLiteral(" = ?");
                updateFixed << f.value;
            }
            columns << f.name;
            insertFixed << f.value;
        }
        if (sets.isEmpty()) {
            sets << QStringLiteral("%1 = ?").arg(names.first());
            updateOrder << 0;
        }
        keyOrder = whereOrder;
        const QString first =
            t.mode == Mode::Replace
                ? QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.table, where)
                : QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(t.table, sets.join(QStringLiteral(", ")), where);
        change = std::make_unique<DbStatement::Prepared>(db, first);
        insert = std::make_unique<DbStatement::Prepared>(
            db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(t.table, columns.join(QStringLiteral(", ")),
                         QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
        // a batch's rows are staged and written together before it commits, SQLite's text
        // indexes then taking its new rows at once; a batch that fails there runs again row
        // by row through the two statements
        writer.setTransactionSteps(
            [this](DbError *e) {
            staged.clear();
            staging = true;
            return textIndex.open(e);
            },
            [this](DbError *e) {
            int updated = 0;
            const bool written = flush(e, &updated);
            staging = false;
            staged.clear();
            if (!written)
                return false;
            writer.countUpdated(updated);
            if (pg)
                refreshStatistics();
            return textIndex.close(e);
        },
            [this] {
            textIndex.abandon();
            staging = false;
            staged.clear();
        });
    }

    ~Impl()
    {
        QSqlQuery q(db);
        if (checkpointPages > 0)
            q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(checkpointPages));
        if (cachePages != 0)
            q.exec(QStringLiteral("PRAGMA cache_size=%1").arg(cachePages));
    }

    // SQLite copies the log back into the database when it has grown past a number of pages
    // at a commit, and a batch into a large table writes about as many: it would do so at
    // almost every batch, writing the same index pages over and over and waiting for the
    // disk each time. The import lets the log grow to a few tens of MB first, and keeps more
    // pages in memory; the connection's own settings come back at the end.
    void widenForImport()
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("PRAGMA cache_size")) && q.next()) {
            const int cache = q.value(0).toInt();
            q.finish();
            // a positive size counts pages, a negative one KiB
            const qint64 kib = cache < 0 ? -qint64(cache) : qint64(cache) * 4;
            if (kib < ImportCacheKiB && q.exec(QStringLiteral("PRAGMA cache_size=%1").arg(-ImportCacheKiB)))
                cachePages = cache;
        }
        if (!q.exec(QStringLiteral("PRAGMA wal_autocheckpoint")) || !q.next())
            return;
        const int pages = q.value(0).toInt();
        q.finish();
        if (pages > 0 && pages < ImportCheckpointPages
            && q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(ImportCheckpointPages)))
            checkpointPages = pages;
    }

    // The row's statements, run once or again in a replay.
    bool rowStatements(const QString &key, const QVariantList &values, DbError *error)
    {
        if (staging) {
            staged.add(key, values);
            return true;
        }
        bool found = false;
        if (!changeRow(values, &found, error))
            return false;
        if (found)
            writer.countUpdated();
        if (found && target.mode == Mode::UpdateOrInsert)
            return true;
        return insert->run(values + insertFixed, error);
    }

    // The update of the row's record (or the delete of its rows, to be replaced); `found`
    // whether there was one.
    bool changeRow(const QVariantList &values, bool *found, DbError *error)
    {
        QVariantList first;
        if (target.mode == Mode::UpdateOrInsert) {
            for (int i : std::as_const(updateOrder))
                first << values[i];
            first << updateFixed;
        }
        for (int i : std::as_const(keyOrder))
            first << values[i];
        if (!change->run(first, error))
            return false;
        *found = change->query().numRowsAffected() > 0;
        return true;
    }

    // Writes the staged rows. `updated`: of the rows taken, those that wrote over a record (a
    // key met again in the batch is one of them).
    bool flush(DbError *error, int *updated)
    {
        *updated = 0;
        const QList<QVariantList> &rows = staged.rows();
        if (rows.isEmpty())
            return true;
        if (pg)
            return pgBatch->flush(staged, error, updated);
        QList<bool> inTable;
        if (!sqliteBatch->lookUp(rows, target.keys, &inTable, error))
            return false;
        QList<const QVariantList *> added;
        int found = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (inTable[i]) {
                ++found;
                bool changed = false;
                if (!changeRow(rows[i], &changed, error))
                    return false;
                if (target.mode == Mode::UpdateOrInsert)
                    continue;
            }
            added << &rows[i];
        }
        if (!sqliteBatch->insert(added, insertFixed, error))
            return false;
        *updated = staged.taken() - (int(rows.size()) - found);
        return true;
    }

    // PostgreSQL plans each batch's look-up from the table's statistics. A table that started
    // empty or small and has grown to twice what they know would be read whole by every batch
    // (the plan of a few rows), so the import slowed as the table grew; they are gathered
    // again then, inside the batch, which sees its own rows: of the key's columns only, which
    // the look-up is planned from, from a tenth of the usual sample (the look-up needs the
    // table's size and about how many records a key finds), at a fifth of the cost. A
    // failure there costs only the plan: it is rolled back to before it.
    void refreshStatistics()
    {
        const qint64 rows = startRows + writer.written() + BatchRows;
        if (rows < 1000 || rows < 2 * statisticsRows)
            return;
        statisticsRows = rows;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SAVEPOINT qm_statistics")))
            return;
        if (!q.exec(QStringLiteral("SET LOCAL default_statistics_target = 10"))
            || !q.exec(QStringLiteral("ANALYZE %1 (%2)").arg(target.table, keyNames(target).join(QStringLiteral(", ")))))
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qm_statistics"));
        q.exec(QStringLiteral("RELEASE SAVEPOINT qm_statistics"));
    }

    // The rows the table's statistics counted when the import began.
    static qint64 countedRows(QSqlDatabase db, const QString &table)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)"));
        q.addBindValue(table);
        return q.exec() && q.next() ? std::max<qint64>(0, q.value(0).toLongLong()) : 0;
    }

    ImportProgress progress(int row) const
    {
        return {row, sheetRows, writer.written() - writer.updated(), writer.updated(),
                int(writer.failures().size() + refused.size())};
    }

    QSqlDatabase db;
    Target target;
    bool pg;
    ImportFeedback feedback;
    int sheetRows;
    TTextIndexDeferral textIndex;
    StagedRows staged;
    bool staging = false;   // the open batch's rows are staged, not yet written
    std::unique_ptr<StagedBatch> pgBatch;
    std::unique_ptr<SqliteBatch> sqliteBatch;
    RowBatchWriter writer;
    std::unique_ptr<DbStatement::Prepared> change, insert;
    QList<int> updateOrder, keyOrder;
    QVariantList updateFixed, insertFixed;
    QList<QPair<int, QString>> refused;
    int checkpointPages = 0;     // SQLite: the connection's own log limit, set back at the end
    int cachePages = 0;          // SQLite: the connection's own cache size, set back at the end
    qint64 startRows = 0;        // PostgreSQL: the rows its statistics knew at the start
    qint64 statisticsRows = 0;   // and when they were last gathered
    int lastRow = 0;
    bool cancelled = false;
};

ImportWriter::ImportWriter(QSqlDatabase db, const Target &target, int sheetRows, const ImportFeedback &feedback)
    : d(std::make_unique<Impl>(db, target, sheetRows, feedback))
{
}

ImportWriter::~ImportWriter() = default;

bool ImportWriter::take(int row)
{
    if (d->cancelled)
        return false;
    if (d->feedback && !d->feedback(d->progress(row))) {
        d->cancelled = true;
        return false;
    }
    d->lastRow = row;
    return true;
}

void ImportWriter::write(int row, const QVariantList &given)
{
    // a text is stored as empty text, never NULL
    QVariantList values = given;
    for (int i = 0; i < d->target.columns.size(); ++i)
        if (d->target.columns[i].type == TableDesc::Type::Text && values[i].toString().isNull())
            values[i] = QString(QLatin1String(""));
    QStringList keyParts;
    for (int i = 0; i < d->target.keys; ++i)
        keyParts << values[i].toString();
    const QString key = keyParts.join(QChar(0));
    Impl *impl = d.get();
    d->writer.write(row, [impl, key, values](DbError *error) { return impl->rowStatements(key, values, error); });
}

void ImportWriter::refuse(int row, const QString &cause) { d->refused << qMakePair(row, cause); }

void ImportWriter::finish(ImportResult *r)
{
    d->writer.finish();
    r->imported = d->writer.written();
    r->updated = d->writer.updated();
    r->added = r->imported - r->updated;
    r->failed = d->refused;
    for (const RowBatchWriter::Failure &f : d->writer.failures())
        r->failed << qMakePair(f.row, f.error.message());
    std::stable_sort(r->failed.begin(), r->failed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    r->skipped += int(r->failed.size());
    r->cancelled = d->cancelled;
    r->lastRow = d->lastRow;
    r->rows = d->sheetRows;
    // a table that grew or changed by thousands of rows plans better with fresh statistics
    if (r->imported >= 1000)
        SqlDialect::refreshStatistics(d->db);
}
