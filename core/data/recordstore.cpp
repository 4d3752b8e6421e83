/*
 * Reads and writes the rows of one described table with bound values. The public insert and update
 * calls go through inTransaction(), which runs writeExtras() and then the single-statement
 * insertRow() or updateRow(). Those check the column names and fit the texts before any SQL is
 * built. updateAsRead() also compares the stored row with what the editor read. The cause of a
 * failure is left in m_error.
 */
#include "core/data/recordstore.h"
#include "core/data/dbaccess.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

RecordStore::RecordStore(QSqlDatabase db, const TableDesc &table) : m_db(db), m_table(table) {}

bool RecordStore::checkColumns(const QVariantMap &values)
{
    const QString unknown = m_table.unknownColumn(values.keys());
    if (unknown.isEmpty())
        return true;
    // a column name in code that the table lacks: a fault of the program, said plainly
    qWarning("%s has no column %s", qPrintable(m_table.name()), qPrintable(unknown));
    m_error = DbError::failure(QStringLiteral("程序错误：表%1没有列%2，没有保存。").arg(m_table.name(), unknown));
    return false;
}

bool RecordStore::fitTexts(QVariantMap &values)
{
    // The fields hold pointers into this list, so it is filled completely before the first address
    // is taken; growing it later could move the strings. Both loops need the same condition, or
    // the index i would pair a column with another column's text.
    QList<QString> texts;   // cleaned in place, then put back
    QList<DbAccess::TextField> fields;
    texts.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (m_table.type(it.key()) == TableDesc::Type::Text && it.value().isValid())
            texts << it.value().toString();
    int i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (m_table.type(it.key()) == TableDesc::Type::Text && it.value().isValid())
            fields.append({it.key(), m_table.caption(it.key()), &texts[i++]});
    m_error = DbAccess::fitTexts(m_db, m_table.name(), fields);
    for (const DbAccess::TextField &f : std::as_const(fields))
        values.insert(f.column, *f.value);
    return !m_error.isError();
}

int RecordStore::iidByKey(const QString &column, const QString &key)
{
    m_error = {};
    if (key.isEmpty())
        return 0;
    if (!checkColumns({{column, key}}))
        return -1;
    // The identity column is the only one selected, so value(0) is the iid.
    QSqlQuery q(m_db);
    if (!read(m_db, q, m_table.selectSql({m_table.identity()}, QStringLiteral("%1 = :%1").arg(column)),
              m_table.params(m_db, {{column, key}})))
        return -1;
    return q.next() ? q.value(0).toInt() : 0;
}

QVariantMap RecordStore::row(int iid)
{
    // Cleared first so that an empty result can be read correctly: with no error set, the row is
    // gone. updateAsRead() relies on this.
    m_error = {};
    QSqlQuery q(m_db);
    if (!read(m_db, q, m_table.selectSql({}, QStringLiteral("%1 = :%1").arg(m_table.identity())),
              {{QLatin1Char(':') + m_table.identity(), iid}})
        || !q.next())
        return {};
    return m_table.fromRecord(q.record());
}

int RecordStore::insertRow(const QVariantMap &typed)
{
    QVariantMap values = typed;
    if (!checkColumns(values) || !fitTexts(values))
        return 0;
    QSqlQuery q(m_db);
    if (!run(m_db, q, m_table.insertSql(values.keys()), m_table.params(m_db, values)))
        return 0;
    // The insert statement hands the new iid back as a result row.
    if (q.next())
        return q.value(0).toInt();
    m_error = DbError::failure(QStringLiteral("新记录已写入，但没有得到它的编号。"));
    return 0;
}

bool RecordStore::updateRow(int iid, const QVariantMap &typed)
{
    QVariantMap values = typed;
    if (!checkColumns(values) || !fitTexts(values))
        return false;
    QVariantMap params = m_table.params(m_db, values);
    // The iid is bound apart from the values, under the identity column's own name, for the WHERE
    // clause.
    params.insert(QLatin1Char(':') + m_table.identity(), iid);
    QSqlQuery q(m_db);
    if (!run(m_db, q, m_table.updateSql(values.keys()), params))
        return false;
    // SQLite and PostgreSQL count the rows matched, even when the new values equal the old ones,
    // so 0 means that no row has this iid.
    if (q.numRowsAffected() == 0) {
        // another desk deleted it since it was read: nothing was saved, and that is said
        m_error = DbError::failure(QStringLiteral("这条记录已不存在（可能已被其他用户删除），没有保存。"));
        return false;
    }
    return true;
}

template <class Work>
bool RecordStore::inTransaction(Work work)
{
    // the write lock at once: a transaction that reads first cannot then fail on another
    // program's write
    DbError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return false;
    }
    // When writeExtras() fails, the row's own statement is not run. The combined result tells
    // finishTransaction() how to end the transaction.
    const bool ok = writeExtras() && work();
    return SqlDialect::finishTransaction(m_db, ok, &m_error);
}

int RecordStore::insert(const QVariantMap &values)
{
    int iid = 0;
    // iid may already be set when ending the transaction fails, so the transaction's result
    // decides what is returned.
    return inTransaction([&] { return (iid = insertRow(values)) != 0; }) ? iid : 0;
}

bool RecordStore::update(int iid, const QVariantMap &values)
{
    return inTransaction([&] { return updateRow(iid, values); });
}

bool RecordStore::remove(int iid)
{
    // A single statement without writeExtras(); unlike updateRow(), it does not look at the number
    // of rows affected.
    return run(m_db, m_table.deleteSql(), {{QLatin1Char(':') + m_table.identity(), iid}});
}

bool RecordStore::sameValue(const QString &column, const QVariant &a, const QVariant &b) const
{
    const TableDesc::Type type = m_table.type(column);
    if (type == TableDesc::Type::Text)
        return a.toString() == b.toString();   // an empty text reads back as null or ""
    if (type == TableDesc::Type::Bool)
        return BoolFromDb(a) == BoolFromDb(b);
    // From here on null equals only null; a null number is not the same as 0. Text and Bool were
    // settled above by their converted values.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    switch (type) {
    case TableDesc::Type::Number: {
        // The tolerance grows with the larger value but does not fall below 1e-12: around
        // 2,000,000 it is 0.000002, around 0.5 it is 1e-12.
        const double x = a.toDouble(), y = b.toDouble();
        // read back through the driver's text: equal up to the last bit or two
        return x == y || qAbs(x - y) <= 1e-12 * std::max({1.0, qAbs(x), qAbs(y)});
    }
    case TableDesc::Type::Integer:
        return a.toLongLong() == b.toLongLong();
    case TableDesc::Type::DateTime:
        return a.toDateTime() == b.toDateTime();
    default:
        return a == b;
    }
}

bool RecordStore::updateAsRead(int iid, const QVariantMap &read, const QVariantMap &values)
{
    // Reset before the transaction starts, so a failure to begin does not leave the previous
    // call's answer in rowChanged().
    m_rowChanged = false;
    m_storedRow.clear();
    return inTransaction([&] {
        // The selected value is not used; the statement is run for its row lock, which PostgreSQL
        // holds until the transaction ends. Without it another desk could write between the
        // comparison and the update.
        if (SqlDialect::isPostgres(m_db)
            && !run(m_db,
                    QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :iid").arg(m_table.identity(), m_table.name())
                        + SqlDialect::forUpdate(m_db),
                    {{QStringLiteral(":iid"), iid}}))
            return false;   // SQLite's write lock is held already
        const QVariantMap stored = row(iid);
        if (m_error.isError())
            return false;
        if (stored.isEmpty())
            return updateRow(iid, values);   // which says that the row is gone
        // Keys the table does not have are skipped. The first differing column ends the check: a
        // price read as 5 and now stored as 6 stops the save, even if the editor did not touch the
        // price.
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            if (m_table.has(it.key()) && !sameValue(it.key(), it.value(), stored.value(it.key()))) {
                m_rowChanged = true;
                m_storedRow = stored;
                m_error = DbError::failure(RowChanged);
                return false;
            }
        return updateRow(iid, values);
    });
}
