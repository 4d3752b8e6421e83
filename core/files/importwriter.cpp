#include "core/files/importwriter.h"
#include "core/data/dbstore.h"
#include "core/data/rowbatch.h"
#include "core/data/sqldialect.h"
#include "core/data/textsearch.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace {
const int BatchRows = 250;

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

// PostgreSQL: a batch's rows as one statement, since a round trip a row costs more than the
// row. The rows travel as one JSON parameter; a row whose key is in the table updates it as
// the row's own update would (or replaces its rows), the others are inserted in sheet order.
// A key the batch holds twice is staged once with its last values, which is what the second
// row leaves.
class StagedBatch
{
public:
    StagedBatch(QSqlDatabase db, const ImportWriter::Target &t) : m_db(db), m_target(t)
    {
        QStringList types, names, from;
        for (const ImportWriter::Column &c : t.columns) {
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
        const QString where = keyTest(names.mid(0, t.keys), nullableColumns(db, t.table, names.mid(0, t.keys)),
                                      QStringLiteral("t."), QStringLiteral("v."));
        const QString rows =
            QStringLiteral("WITH v AS (SELECT * FROM json_to_recordset(CAST(? AS json)) AS v(qm_o int, %1)), ")
                .arg(types.join(QStringLiteral(", ")));
        const QString insert =
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM v ")
                .arg(t.table, columns.join(QStringLiteral(", ")), insertFrom.join(QStringLiteral(", ")));
        // the statement answers with the records it found: updated, or whose rows it replaced
        if (t.mode == ImportWriter::Mode::Replace) {
            m_sql = rows
                    + QStringLiteral("d AS (DELETE FROM %1 t USING v WHERE %2 RETURNING v.qm_o), "
                                     "i AS (%3ORDER BY v.qm_o RETURNING 1) "
                                     "SELECT (SELECT count(DISTINCT qm_o) FROM d), (SELECT count(*) FROM i)")
                          .arg(t.table, where, insert);
            m_updateValues.clear();
        } else {
            m_sql = rows
                    + QStringLiteral("u AS (UPDATE %1 t SET %2 FROM v WHERE %3 RETURNING v.qm_o), "
                                     "i AS (%4WHERE v.qm_o NOT IN (SELECT qm_o FROM u) ORDER BY v.qm_o RETURNING 1) "
                                     "SELECT (SELECT count(DISTINCT qm_o) FROM u), (SELECT count(*) FROM i)")
                          .arg(t.table, sets.join(QStringLiteral(", ")), where, insert);
        }
    }

    bool active() const { return m_active; }
    void open() { m_active = true; }
    void abandon()
    {
        m_active = false;
        m_rows = QJsonArray();
        m_at.clear();
        m_taken = 0;
    }
    void add(const QString &key, const QVariantList &values)
    {
        ++m_taken;
        QJsonObject row{{QStringLiteral("qm_o"), int(m_rows.size())}};
        for (int i = 0; i < m_target.columns.size(); ++i)
            row.insert(m_target.columns[i].name, QJsonValue::fromVariant(values[i]));
        const auto known = m_at.constFind(key);
        if (known == m_at.cend()) {
            m_at.insert(key, int(m_rows.size()));
            m_rows.append(row);
        } else {
            row.insert(QStringLiteral("qm_o"), *known);
            m_rows[*known] = row;
        }
    }
    // Writes the staged rows; the batch is over either way. `updated`: of the rows taken,
    // those that wrote over a record (a key met again in the batch is one of them).
    bool flush(DbError *error, int *updated)
    {
        const QJsonArray rows = m_rows;
        const int taken = m_taken;
        abandon();
        *updated = 0;
        if (rows.isEmpty())
            return true;
        if (!m_statement)
            m_statement = std::make_unique<DbStatement::Prepared>(m_db, m_sql);
        QVariantList values{QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))};
        values << m_updateValues << m_insertValues;
        if (!m_statement->run(values, error))
            return false;
        QSqlQuery &q = m_statement->query();
        const int found = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        *updated = taken - (int(rows.size()) - found);
        return true;
    }

private:
    QSqlDatabase m_db;
    ImportWriter::Target m_target;
    QString m_sql;
    QVariantList m_updateValues, m_insertValues;
    std::unique_ptr<DbStatement::Prepared> m_statement;
    bool m_active = false;
    QJsonArray m_rows;
    QHash<QString, int> m_at;   // staged row of a key
    int m_taken = 0;            // rows staged, a key met again included
};
}

class ImportWriter::Impl
{
public:
    Impl(QSqlDatabase db, const Target &t, int sheetRows, const ImportFeedback &feedback)
        : db(db), target(t), pg(SqlDialect::isPostgres(db)), feedback(feedback), sheetRows(sheetRows),
          textIndex(db, t.table), staged(db, t), writer(db, BatchRows, RowBatchWriter::Strategy::ReplayOnFailure)
    {
        if (pg)
            startRows = statisticsRows = countedRows(db, t.table);
        QStringList names;
        for (const Column &c : t.columns)
            names << c.name;
        QList<int> whereOrder;
        const QString where = keyTest(names.mid(0, t.keys), nullableColumns(db, t.table, names.mid(0, t.keys)),
                                      QString(), QString(), &whereOrder);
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
        // a batch that fails as a whole runs again row by row through the two statements;
        // SQLite's text indexes take each batch's new rows at once, not row by row
        writer.setTransactionSteps(
            [this](DbError *e) {
            added.clear();
            if (pg)
                staged.open();
            return textIndex.open(e);
            },
            [this](DbError *e) {
            int updated = 0;
            if (!staged.flush(e, &updated))
                return false;
            writer.countUpdated(updated);
            if (pg)
                refreshStatistics();
            return textIndex.close(e);
        },
            [this] {
            textIndex.abandon();
            staged.abandon();
        });
    }

    // The row's statements, run once or again in a replay.
    bool rowStatements(const QString &key, const QVariantList &values, DbError *error)
    {
        if (staged.active()) {
            staged.add(key, values);
            return true;
        }
        // a row added in this batch is indexed before it changes
        if (textIndex.active() && added.contains(key)) {
            if (!textIndex.catchUp(error))
                return false;
            added.clear();
        }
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
        const bool found = change->query().numRowsAffected() > 0;
        if (found)
            writer.countUpdated();
        if (found && target.mode == Mode::UpdateOrInsert)
            return true;
        if (!insert->run(values + insertFixed, error))
            return false;
        if (textIndex.active())
            added.insert(key);
        return true;
    }

    // PostgreSQL plans each batch's look-up from the table's statistics. A table that started
    // empty or small and has grown to twice what they know would be read whole by every batch
    // (the plan of a few rows), so the import slowed as the table grew; they are gathered
    // again then, inside the batch, which sees its own rows. A failure there costs only the
    // plan: it is rolled back to before it.
    void refreshStatistics()
    {
        const qint64 rows = startRows + writer.written() + BatchRows;
        if (rows < 1000 || rows < 2 * statisticsRows)
            return;
        statisticsRows = rows;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SAVEPOINT qm_statistics")))
            return;
        if (!q.exec(QStringLiteral("ANALYZE %1").arg(target.table)))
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
    QSet<QString> added;   // keys of the rows added since the text index last caught up
    StagedBatch staged;
    RowBatchWriter writer;
    std::unique_ptr<DbStatement::Prepared> change, insert;
    QList<int> updateOrder, keyOrder;
    QVariantList updateFixed, insertFixed;
    QList<QPair<int, QString>> refused;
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
