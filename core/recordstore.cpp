/*
 * Reads and writes single rows of one described table, with the SQL text built from that
 * description. insert and update run writeExtras and the row write in one transaction, while
 * insertRow, updateRow and remove start none themselves. A failure returns 0, -1, false or an
 * empty map and leaves its cause in m_error and m_sqlError.
 */
#include "core/recordstore.h"
#include "core/sqldialect.h"
#include <QSqlQuery>
#include <QSqlRecord>

RecordStore::RecordStore(QSqlDatabase db, const TableDesc &table) : m_db(db), m_table(table) {}

void RecordStore::fail(const QString &text, const QSqlError &error)
{
    m_error = text;
    m_sqlError = error;
}

bool RecordStore::run(QSqlQuery &q)
{
    if (q.exec())
        return true;
    fail(q.lastError().text(), q.lastError());
    return false;
}

// Column names go into the SQL text and only values are bound, so names are checked before a
// statement is built.
bool RecordStore::checkColumns(const QVariantMap &values)
{
    const QString unknown = m_table.unknownColumn(values.keys());
    if (unknown.isEmpty())
        return true;
    // a column name in code that the table lacks: a fault of the program, said plainly
    qWarning("%s has no column %s", qPrintable(m_table.name()), qPrintable(unknown));
    fail(QStringLiteral("表%1没有列%2").arg(m_table.name(), unknown));
    return false;
}

int RecordStore::iidByKey(const QString &column, const QString &key)
{
    // An empty key counts as no match: 0 without a query, whereas -1 means failure.
    if (key.isEmpty())
        return 0;
    if (!checkColumns({{column, key}}))
        return -1;
    QSqlQuery q(m_db);
    q.prepare(m_table.selectSql({m_table.identity()}, QStringLiteral("%1 = :%1").arg(column)));
    m_table.bind(q, m_db, {{column, key}});
    if (!run(q))
        return -1;
    return q.next() ? q.value(0).toInt() : 0;
}

QVariantMap RecordStore::row(int iid)
{
    // Cleared so that, after an empty result, an error text tells a failed query from a missing
    // row.
    m_error.clear();
    QSqlQuery q(m_db);
    q.prepare(m_table.selectSql({}, QStringLiteral("%1 = :%1").arg(m_table.identity())));
    q.bindValue(QLatin1Char(':') + m_table.identity(), iid);
    if (!run(q) || !q.next())
        return {};
    return m_table.fromRecord(q.record());
}

int RecordStore::insertRow(const QVariantMap &values)
{
    if (!checkColumns(values))
        return 0;
    QSqlQuery q(m_db);
    q.prepare(m_table.insertSql(values.keys()));
    m_table.bind(q, m_db, values);
    if (!run(q))
        return 0;
    // The insert statement itself yields the new identity as a result row.
    if (q.next())
        return q.value(0).toInt();
    fail(QStringLiteral("新行没有返回编号"));
    return 0;
}

bool RecordStore::updateRow(int iid, const QVariantMap &values)
{
    if (!checkColumns(values))
        return false;
    QSqlQuery q(m_db);
    q.prepare(m_table.updateSql(values.keys()));
    m_table.bind(q, m_db, values);
    q.bindValue(QLatin1Char(':') + m_table.identity(), iid);
    if (!run(q))
        return false;
    // Only 0 is refused; a driver that cannot tell the count reports -1, which passes.
    if (q.numRowsAffected() == 0) {
        // another desk deleted it since it was read: nothing was saved, and that is said
        fail(QStringLiteral("这条记录已不存在（可能已被其他用户删除），没有保存。"));
        return false;
    }
    return true;
}

int RecordStore::insert(const QVariantMap &values)
{
    if (!m_db.transaction()) {
        fail(m_db.lastError().text(), m_db.lastError());
        return 0;
    }
    const int iid = writeExtras() ? insertRow(values) : 0;
    QString error = m_error;
    if (!SqlDialect::finishTransaction(m_db, iid != 0, &error)) {
        // With a row number in hand, only ending the transaction can have failed; otherwise the
        // earlier cause stays.
        if (iid != 0)
            fail(error, m_db.lastError());
        return 0;
    }
    return iid;
}

bool RecordStore::update(int iid, const QVariantMap &values)
{
    if (!m_db.transaction()) {
        fail(m_db.lastError().text(), m_db.lastError());
        return false;
    }
    // The extras go first, and a vanished row makes ok false for both.
    const bool ok = writeExtras() && updateRow(iid, values);
    QString error = m_error;
    if (!SqlDialect::finishTransaction(m_db, ok, &error)) {
        if (ok)
            fail(error, m_db.lastError());
        return false;
    }
    return true;
}

// Unlike updateRow, succeeds when no row has this iid.
bool RecordStore::remove(int iid)
{
    QSqlQuery q(m_db);
    q.prepare(m_table.deleteSql());
    q.bindValue(QLatin1Char(':') + m_table.identity(), iid);
    return run(q);
}
