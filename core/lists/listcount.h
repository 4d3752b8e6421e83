#pragma once
#include "core/data/dberror.h"
#include "core/lists/listpager.h"
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <memory>

class QThread;

// A list's count made on a thread and a connection of its own to the same database, so that
// the window that asked for it keeps answering while a long list is counted. A newer count,
// drop() or the end of the object abandons the one running: its result is never told, and
// its statement is interrupted so that it stops using the machine.
class TListCount : public QObject
{
    Q_OBJECT
public:
    explicit TListCount(QObject *parent = nullptr);
    ~TListCount() override;   // abandons a count still running and waits for its thread

    // Counts on a connection cloned from `db` (an open connection of this thread).
    void start(const QSqlDatabase &db, const TListPager::CountStatement &statement);
    void drop();
    bool running() const { return m_current != nullptr; }

signals:
    // The rows; or, `error` set, why the count failed.
    void counted(int rows, const DbError &error);

private:
    struct Run;
    void ended(const std::shared_ptr<Run> &run);
    void interrupt(const std::shared_ptr<Run> &run);

    QSqlDatabase m_db;
    std::shared_ptr<Run> m_current;
    QList<QThread *> m_threads;   // started and not yet ended
};
