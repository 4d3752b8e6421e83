/*
 * Writes rows in batches, each batch in one transaction. write() opens a transaction when none is
 * open, runs the row's statements and commits once enough rows are pending; finish() commits the
 * remainder. Depending on the strategy, a row has its own savepoint from the start, or only when a
 * failed batch is replayed. Counts move to m_written and m_updated only after a commit succeeds.
 */
#include "core/data/rowbatch.h"
#include "core/data/dbstore.h"

RowBatchWriter::RowBatchWriter(QSqlDatabase db, int batchRows, Strategy strategy)
    : m_db(db), m_batchRows(qMax(1, batchRows)), m_strategy(strategy)
{
}

RowBatchWriter::~RowBatchWriter()
{
    // This may call the abandoned step, so whatever that function refers to must outlive the
    // writer.
    if (m_open)
        rollback();
}

void RowBatchWriter::setTransactionSteps(std::function<bool(DbError *)> opened, std::function<bool(DbError *)> closing,
                                         std::function<void()> abandoned)
{
    m_opened = std::move(opened);
    m_closing = std::move(closing);
    m_abandoned = std::move(abandoned);
}

void RowBatchWriter::rollback()
{
    m_db.rollback();
    m_pendingUpdated = 0;
    // m_inSteps is set before m_opened runs, so the abandoned step also follows an opening step
    // that failed. Callers clear m_open and deal with m_pending themselves.
    if (m_inSteps && m_abandoned)
        m_abandoned();
    m_inSteps = false;
}

bool RowBatchWriter::exec(const QString &sql, DbError *error) { return DbStatement::exec(m_db, sql, error); }

DbError RowBatchWriter::failure() const { return DbStatement::failure(m_db, m_db.lastError()); }

void RowBatchWriter::abandonBatch(const DbError &error)
{
    rollback();
    m_open = false;
    for (const Pending &p : std::as_const(m_pending))
        m_failures.append({p.row, error});
    m_pending.clear();
}

bool RowBatchWriter::commit()
{
    if (!m_open)
        return true;
    DbError closing;
    // replay() starts its transaction without steps and leaves m_inSteps false, so the nested
    // commit() skips the closing step and cannot come back here.
    if (m_inSteps && m_closing && !m_closing(&closing)) {
        // the closing step may write the batch's rows itself: row by row they find the
        // one that failed, and the rest stay
        const bool last = replay();
        return commit() && last;
    }
    m_inSteps = false;
    if (!m_db.commit()) {
        abandonBatch(failure());
        return false;
    }
    m_open = false;
    m_written += int(m_pending.size());
    m_updated += m_pendingUpdated;
    m_pendingUpdated = 0;
    m_pending.clear();
    return true;
}

bool RowBatchWriter::begin(int row, bool withSteps)
{
    if (m_open)
        return true;
    if (!m_db.transaction()) {
        m_failures.append({row, failure()});
        return false;
    }
    m_open = true;
    if (withSteps && m_opened && m_strategy == Strategy::ReplayOnFailure) {
        m_inSteps = true;
        DbError error;
        if (!m_opened(&error)) {
            rollback();
            m_open = false;
            m_failures.append({row, error});
            return false;
        }
    }
    return true;
}

// The row's statements in a savepoint of their own: on failure they go, and the transaction
// goes on with the next row.
bool RowBatchWriter::inSavepoint(int row, const std::function<bool(DbError *)> &statements)
{
    DbError error;
    if (!exec(QStringLiteral("SAVEPOINT qm_row"), &error)) {
        abandonBatch(error);
        m_failures.append({row, error});
        return false;
    }
    // The statements may call countUpdated(); a row that is undone must not leave its count
    // behind.
    const int updatedBefore = m_pendingUpdated;
    if (!statements(&error)) {
        m_pendingUpdated = updatedBefore;
        m_failures.append({row, error});
        DbError undo;
        // ROLLBACK TO undoes the row but keeps the savepoint, so it still has to be released.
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
    // Only a row that succeeded becomes pending. Its statements are kept just for the strategy
    // that may run them again.
    m_pending.append({row, m_strategy == Strategy::ReplayOnFailure ? statements : nullptr});
    return true;
}

// The open batch failed at its last row: rolled back and run again row by row in savepoints.
// True when that last row was written.
bool RowBatchWriter::replay()
{
    // A copy, because inSavepoint() fills m_pending again with the rows that succeed.
    const QList<Pending> rows = m_pending;
    m_pending.clear();
    rollback();
    m_open = false;
    bool last = false;
    for (const Pending &p : rows) {
        if (!begin(p.row, false))
            continue;
        last = inSavepoint(p.row, p.statements);
    }
    return last;
}

bool RowBatchWriter::write(int row, const std::function<bool(DbError *)> &statements)
{
    if (!begin(row))
        return false;
    bool ok;
    if (m_strategy == Strategy::SavepointPerRow) {
        ok = inSavepoint(row, statements);
    } else {
        // Added before it runs, so a replay includes the failing row. If row 3 fails, rows 1 to 3
        // are rolled back and rerun; 1 and 2 become pending again, and 3 goes to the failures if
        // it fails once more. Later rows join that same transaction.
        m_pending.append({row, statements});
        DbError error;
        ok = statements(&error) || replay();
    }
    // Failed rows are not pending, so the batch size counts only rows waiting for the commit.
    if (ok && m_pending.size() >= m_batchRows)
        return commit();
    return ok;
}

bool RowBatchWriter::finish() { return commit(); }
