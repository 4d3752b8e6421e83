#pragma once
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Many-row writes (imports, staging): transactions of a few hundred rows, each row under a
// savepoint of its own, so a row that fails is rolled back alone and the others stay.
class RowBatch
{
public:
    explicit RowBatch(QSqlDatabase db, int rowsPerTransaction = 200);
    ~RowBatch();   // an open transaction is rolled back: call commit() to keep it
    RowBatch(const RowBatch &) = delete;
    RowBatch &operator=(const RowBatch &) = delete;

    // Runs one row's writes. True when they succeeded and are kept; false when they failed
    // and were undone. A full transaction is committed after the row.
    bool write(const std::function<bool()> &writes);
    // Commits the open transaction. False when the database did not take it: its rows are
    // lost and the batch is broken.
    bool commit();

    int pending() const { return m_pending; }   // rows kept in the open transaction
    // The database stopped taking rows (a transaction would not begin or commit); every
    // later write fails at once.
    bool broken() const { return m_broken; }
    int lostRows() const { return m_lost; }      // rows of the transaction that failed to commit
    QString lastError() const { return m_error; }

private:
    bool exec(const QString &sql);
    QSqlDatabase m_db;
    int m_size;
    int m_pending = 0;
    int m_lost = 0;
    bool m_open = false;
    bool m_broken = false;
    QString m_error;
};
