#pragma once
#include "core/data/dberror.h"
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Many rows written in transactions of a few hundred rows: a row whose statements fail is
// rolled back alone and reported with its cause, the rows before it stay. Rows count as
// written once their transaction has committed.
class RowBatchWriter
{
public:
    struct Failure {
        int row;         // the caller's number for the row (a sheet row, say)
        DbError error;   // of the statement that failed
    };
    enum class Strategy {
        // every row in a savepoint of its own; the statements run once
        SavepointPerRow,
        // a batch runs without savepoints; when one of its rows fails, the batch is rolled
        // back and run again with a savepoint per row. The statements may run twice, so
        // they must hold their own copies of the row's values. Far faster on SQLite, where
        // a savepoint copies every page its row touches.
        ReplayOnFailure,
    };

    explicit RowBatchWriter(QSqlDatabase db, int batchRows = 250, Strategy strategy = Strategy::SavepointPerRow);
    ~RowBatchWriter();   // rolls back what finish() did not commit
    RowBatchWriter(const RowBatchWriter &) = delete;
    RowBatchWriter &operator=(const RowBatchWriter &) = delete;

    // Steps of each transaction the rows first run in: after it opens (a failure there fails
    // the row that opened it), and before it commits (a failure there runs the batch again
    // row by row, without the steps); `abandoned` when it rolls back. ReplayOnFailure only.
    void setTransactionSteps(std::function<bool(DbError *)> opened, std::function<bool(DbError *)> closing,
                             std::function<void()> abandoned);

    // Runs one row's statements; they return false with the failed statement's error.
    // False when the row was not written.
    bool write(int row, const std::function<bool(DbError *)> &statements);
    // Commits the last transaction; false when it failed (its rows become failures).
    bool finish();

    // Of the rows written in the open transaction, this many wrote over records that were
    // there: counted in updated() once the transaction commits.
    void countUpdated(int rows = 1) { m_pendingUpdated += rows; }

    int written() const { return m_written; }
    int updated() const { return m_updated; }
    const QList<Failure> &failures() const { return m_failures; }

private:
    struct Pending {
        int row;
        std::function<bool(DbError *)> statements;   // kept for a replay only
    };
    bool begin(int row, bool withSteps = true);
    void rollback();
    bool exec(const QString &sql, DbError *error);
    DbError failure() const;   // of the last begin or commit
    bool inSavepoint(int row, const std::function<bool(DbError *)> &statements);
    bool replay();
    bool commit();
    void abandonBatch(const DbError &error);

    QSqlDatabase m_db;
    int m_batchRows;
    Strategy m_strategy;
    bool m_open = false;
    QList<Pending> m_pending;   // rows written in the open transaction
    int m_written = 0;
    int m_updated = 0;
    int m_pendingUpdated = 0;   // of the open transaction's rows
    QList<Failure> m_failures;
    std::function<bool(DbError *)> m_opened, m_closing;
    std::function<void()> m_abandoned;
    bool m_inSteps = false;   // the open transaction ran m_opened
};
