#pragma once
#include "core/data/dbstore.h"
#include "core/data/tabledesc.h"
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The rows of one described table as an editor saves them: found by iid or by business key,
// inserted and updated with bound values, texts cleaned and checked against their columns'
// widths first. A failure returns 0/false/-1 and keeps the cause (DbStore).
class RecordStore : public DbStore
{
public:
    RecordStore(QSqlDatabase db, const TableDesc &table);
    virtual ~RecordStore() = default;

    const TableDesc &table() const { return m_table; }
    QSqlDatabase database() const { return m_db; }

    // iid of a row whose `column` equals `key`; 0 when none (always for an empty key, which
    // is never a key); -1 when the look-up failed.
    int iidByKey(const QString &column, const QString &key);
    // The row with this iid, typed as TableDesc::fromDb gives it; empty when not found or
    // on failure (lastDbError() tells them apart: no error when the row is gone).
    QVariantMap row(int iid);

    // One row with whatever writeExtras() adds, in one transaction. The new iid, 0 on failure.
    int insert(const QVariantMap &values);
    // The row by iid, with writeExtras(), in one transaction; false also when the row is gone.
    bool update(int iid, const QVariantMap &values);
    bool remove(int iid);
    // The row by iid as update() does, only while the columns of `read` (the row as an editor
    // read it) still hold what they held then; on PostgreSQL the row is locked for the check.
    // A row another desk changed meanwhile is left as it is: false, with rowChanged() and the
    // row as it is stored now in storedRow().
    bool updateAsRead(int iid, const QVariantMap &read, const QVariantMap &values);
    bool rowChanged() const { return m_rowChanged; }
    QVariantMap storedRow() const { return m_storedRow; }
    // Whether `a` and `b` hold the same value of `column` as read back through either engine.
    bool sameValue(const QString &column, const QVariant &a, const QVariant &b) const;

    inline static const QString RowChanged = QStringLiteral(
        "这条记录在您读取之后已被别的窗口或用户修改，您的修改没有保存。窗口中已是现在保存的内容，请核对后再修改。");

    // Single statements, for a caller that runs its own transaction.
    int insertRow(const QVariantMap &values);
    bool updateRow(int iid, const QVariantMap &values);

protected:
    // More statements of the same save, run inside its transaction before the row.
    virtual bool writeExtras() { return true; }

private:
    bool checkColumns(const QVariantMap &values);
    bool fitTexts(QVariantMap &values);
    template <class Work>
    bool inTransaction(Work work);

    QSqlDatabase m_db;
    const TableDesc &m_table;
    bool m_rowChanged = false;
    QVariantMap m_storedRow;
};
