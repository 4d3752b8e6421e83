/*
 * Groups row writes into transactions and guards each row with a savepoint. write() opens a
 * transaction when none is open, and commit() moves the pending rows to the written count, or
 * abandonBatch() turns them all into failures. The caller must end with finish(), or the
 * destructor rolls the last batch back.
 */
#include "core/rowbatch.h"
#include <QSqlQuery>

RowBatchWriter::RowBatchWriter(QSqlDatabase db, int batchRows) : m_db(db), m_batchRows(qMax(1, batchRows)) {}

RowBatchWriter::~RowBatchWriter()
{
    if (m_open)
        m_db.rollback();
}

bool RowBatchWriter::exec(const QString &sql, QSqlError *error)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError();
    return false;
}

void RowBatchWriter::abandonBatch(const QSqlError &error)
{
    m_db.rollback();
    m_open = false;
    for (int row : std::as_const(m_pending))
        m_failures.append({row, error});
    m_pending.clear();
}

bool RowBatchWriter::commit()
{
    if (!m_open)
        return true;
    if (!m_db.commit()) {
        abandonBatch(m_db.lastError());
        return false;
    }
    m_open = false;
    m_written += int(m_pending.size());
    m_pending.clear();
    return true;
}

bool RowBatchWriter::write(int row, const std::function<bool(QSqlError *)> &statements)
{
    if (!m_open) {
        if (!m_db.transaction()) {
            m_failures.append({row, m_db.lastError()});
            return false;
        }
        m_open = true;
    }
    QSqlError error;
    if (!exec(QStringLiteral("SAVEPOINT qm_row"), &error)) {
        // The current row is not pending yet, so abandonBatch() does not report it and it needs
        // its own entry.
        abandonBatch(error);
        m_failures.append({row, error});
        return false;
    }
    if (!statements(&error)) {
        m_failures.append({row, error});
        // the row's statements go; the transaction goes on with the next row
        QSqlError undo;
        // Rolling back to a savepoint leaves it in place, so it must be released as well.
        if (!exec(QStringLiteral("ROLLBACK TO SAVEPOINT qm_row"), &undo)
            || !exec(QStringLiteral("RELEASE SAVEPOINT qm_row"), &undo))
            abandonBatch(undo);
        return false;
    }
    if (!exec(QStringLiteral("RELEASE SAVEPOINT qm_row"), &error)) {
        m_failures.append({row, error});
        abandonBatch(error);
        return false;
    }
    m_pending.append(row);
    // Only successful rows fill a batch. With 250, the 250th commits; if that fails, all 250
    // become failures and this call returns false.
    if (m_pending.size() >= m_batchRows)
        return commit();
    return true;
}

bool RowBatchWriter::finish() { return commit(); }
