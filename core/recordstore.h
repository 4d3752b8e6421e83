#pragma once
#include "core/tabledesc.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantMap>

// The rows of one described table as an editor saves them: found by iid or by business key,
// inserted and updated with bound values. A failure returns 0/false/-1 and keeps the cause:
// lastError() says it in words, sqlError() is the driver's error for the caller to classify.
class RecordStore
{
public:
    RecordStore(QSqlDatabase db, const TableDesc &table);
    virtual ~RecordStore() = default;

    const TableDesc &table() const { return m_table; }
    QSqlDatabase database() const { return m_db; }

    // iid of a row whose `column` equals `key`; 0 when none (always for an empty key, which
    // is never a key); -1 when the lookup failed.
    int iidByKey(const QString &column, const QString &key);
    // The row with this iid, typed as TableDesc::fromDb gives it; empty when not found or
    // on failure (lastError() tells them apart: empty when the row is gone).
    QVariantMap row(int iid);

    // One row with whatever writeExtras() adds, in one transaction. The new iid, 0 on failure.
    int insert(const QVariantMap &values);
    // The row by iid, with writeExtras(), in one transaction; false also when the row is gone.
    bool update(int iid, const QVariantMap &values);
    bool remove(int iid);

    // Single statements, for a caller that runs its own transaction.
    int insertRow(const QVariantMap &values);
    bool updateRow(int iid, const QVariantMap &values);

    QString lastError() const { return m_error; }
    QSqlError sqlError() const { return m_sqlError; }

protected:
    // More statements of the same save, run inside its transaction before the row.
    virtual bool writeExtras() { return true; }
    void fail(const QString &text, const QSqlError &error = {});

private:
    bool run(QSqlQuery &q);
    bool checkColumns(const QVariantMap &values);

    QSqlDatabase m_db;
    const TableDesc &m_table;
    QString m_error;
    QSqlError m_sqlError;
};
