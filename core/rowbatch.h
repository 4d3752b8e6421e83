#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>

// Many rows written in transactions of a few hundred rows with a savepoint per row: a row
// whose statements fail is rolled back alone and reported with its cause, the rows before
// it stay. Rows count as written once their transaction has committed.
class RowBatchWriter
{
public:
    struct Failure {
        int row;           // the caller's number for the row (a sheet row, say)
        QSqlError error;   // of the statement that failed
    };

    explicit RowBatchWriter(QSqlDatabase db, int batchRows = 250);
    ~RowBatchWriter();   // rolls back what finish() did not commit
    RowBatchWriter(const RowBatchWriter &) = delete;
    RowBatchWriter &operator=(const RowBatchWriter &) = delete;

    // Runs one row's statements; they return false with the failed statement's error.
    // False when the row was not written.
    bool write(int row, const std::function<bool(QSqlError *)> &statements);
    // Commits the last transaction; false when it failed (its rows become failures).
    bool finish();

    int written() const { return m_written; }
    const QList<Failure> &failures() const { return m_failures; }

private:
    bool exec(const QString &sql, QSqlError *error);
    bool commit();
    void abandonBatch(const QSqlError &error);

    QSqlDatabase m_db;
    int m_batchRows;
    bool m_open = false;
    QList<int> m_pending;   // rows written in the open transaction
    int m_written = 0;
    QList<Failure> m_failures;
};
