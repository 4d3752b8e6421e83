/*
 * Runs a list's count on a worker thread with a cloned connection and reports the result by signal
 * in the object's thread. Each start() makes one Run, shared by the object and the thread's
 * lambdas, so it outlives whichever lets go first. m_current names the Run whose result is still
 * wanted; drop() interrupts that one and forgets it.
 */
#include "core/lists/listcount.h"
#include "core/data/sqldialect.h"
#include <QAtomicInteger>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <sqlite3.h>

// What the count's thread shares with the object: how to stop its statement while it runs,
// and its result.
struct TListCount::Run {
    // Guards dropped, sqlite and backend. The thread writes ok, rows and error without it, and
    // ended() reads them only after the thread has finished.
    QMutex mutex;
    bool dropped = false;
    sqlite3 *sqlite = nullptr;   // the thread's connection while it counts (SQLite)
    QVariant backend;            // its server process while it counts (PostgreSQL)
    bool ok = false;
    int rows = 0;
    DbError error;
};

namespace {
QAtomicInteger<quint32> serial;

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}
}

TListCount::TListCount(QObject *parent) : QObject(parent) {}

TListCount::~TListCount()
{
    // Interrupting first keeps the waits below short. Threads still listed are deleted here,
    // because their queued finished handler no longer runs.
    drop();
    for (QThread *t : std::as_const(m_threads)) {
        t->wait();
        delete t;
    }
}

void TListCount::start(const QSqlDatabase &db, const TListPager::CountStatement &statement)
{
    // Must come before m_db changes: cancelling the old count on PostgreSQL goes through the
    // connection it was started with.
    drop();
    m_db = db;
    auto run = std::make_shared<Run>();
    m_current = run;
    const QString source = db.connectionName();
    const QString name = QStringLiteral("qm_list_count_%1").arg(++serial);
    const bool pg = SqlDialect::isPostgres(db);
    QThread *thread = QThread::create([run, source, name, statement, pg] {
        {
            // The inner scope destroys this connection object before removeDatabase(), which needs
            // the name to be out of use.
            QSqlDatabase own = QSqlDatabase::cloneDatabase(source, name);
            if (!own.open()) {
                run->error = DbError(own.lastError());
            } else {
                QVariant backend;
                if (pg) {
                    QSqlQuery q(own);
                    if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
                        backend = q.value(0);
                }
                bool go;
                {
                    // One lock covers both steps: a drop before it makes go false, a drop after it
                    // finds the handle or process ID to interrupt.
                    const QMutexLocker lock(&run->mutex);
                    go = !run->dropped;
                    run->sqlite = pg ? nullptr : sqliteHandle(own);
                    run->backend = backend;
                }
                if (go)
                    run->ok = TListPager::countOn(own, statement, &run->rows, &run->error);
                {
                    // Cleared before close(), so interrupt() cannot reach a closed SQLite handle.
                    const QMutexLocker lock(&run->mutex);
                    run->sqlite = nullptr;
                    run->backend.clear();
                }
                own.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
    m_threads << thread;
    connect(thread, &QThread::finished, this, [this, run, thread] {
        m_threads.removeOne(thread);
        thread->deleteLater();
        ended(run);
    });
    thread->start();
}

void TListCount::ended(const std::shared_ptr<Run> &run)
{
    if (run != m_current)
        return;
    // Reset before the signal, so a slot sees running() as false and may start the next count.
    m_current.reset();
    if (run->ok)
        emit counted(run->rows, DbError());
    else
        emit counted(0, run->error.isError() ? run->error : DbError::failure(QStringLiteral("记录数无法读取。")));
}

void TListCount::drop()
{
    if (!m_current)
        return;
    interrupt(m_current);
    m_current.reset();
}

// The statement running stops: SQLite's own interrupt (safe from any thread while the
// connection is open, which the lock keeps), PostgreSQL's cancel through this thread's
// connection.
void TListCount::interrupt(const std::shared_ptr<Run> &run)
{
    QVariant backend;
    {
        const QMutexLocker lock(&run->mutex);
        run->dropped = true;
        if (run->sqlite)
            sqlite3_interrupt(run->sqlite);
        // Copied out so that the cancel's round trip to the server happens without holding the
        // lock.
        backend = run->backend;
    }
    if (backend.isValid() && m_db.isOpen()) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT pg_cancel_backend(:pid)"));
        q.bindValue(QStringLiteral(":pid"), backend);
        q.exec();
    }
}
