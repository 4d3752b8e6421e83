#pragma once
// Another desk of a database test: its own connection to the test's database, working in a
// thread of its own, so that two desks' transactions interleave as on two machines. The
// test holds a third connection's write open (`Holder`) to make the desks queue up behind
// it in the order it starts them.
#include "coreenv.h"
#include "core/data/sqldialect.h"
#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <functional>

class DeskThread : public QThread
{
public:
    // `work` runs on the desk's own connection, a copy of `from`'s, and says whether it succeeded.
    DeskThread(const QSqlDatabase &from, std::function<bool(QSqlDatabase)> work)
        : m_from(from.connectionName()), m_postgres(SqlDialect::isPostgres(from)), m_work(std::move(work))
    {
    }
    ~DeskThread() override { wait(); }

    bool succeeded() const { return m_ok.loadAcquire() == 1; }

    // Starts the desk and returns once its work waits for a lock another connection holds
    // (PostgreSQL; false after 20 s). On SQLite a desk waits inside its busy handler, which
    // cannot be seen from outside: it is given a moment to get there.
    bool startAndWaitUntilBlocked()
    {
        start();
        if (!m_postgres) {
            QThread::msleep(250);
            return isRunning();
        }
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            const int pid = m_pid.loadAcquire();
            if (pid > 0
                && CoreEnv::scalar(CoreEnv::pgAdmin(),
                                   QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? "
                                                  "AND wait_event_type = 'Lock'"),
                                   {pid})
                           .toInt()
                       == 1)
                return true;
            if (isFinished())
                return false;
            QThread::msleep(10);
        }
        return false;
    }

protected:
    void run() override
    {
        const QString name = QStringLiteral("desk_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(m_from, name);
            if (db.open()) {
                if (m_postgres) {
                    QSqlQuery q(db);
                    if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
                        m_pid.storeRelease(q.value(0).toInt());
                }
                m_ok.storeRelease(m_work(db) ? 1 : 0);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    QString m_from;
    bool m_postgres;
    std::function<bool(QSqlDatabase)> m_work;
    QAtomicInt m_ok{0};
    QAtomicInt m_pid{0};
};

// A write held open on a connection of its own, until release() or commit(): on SQLite the
// file's write lock, on PostgreSQL the rows a `lockRows` select names, or those write() wrote.
class Holder
{
public:
    explicit Holder(const QSqlDatabase &from, const QString &lockRows = {}, const QVariantList &values = {})
    {
        m_name = QStringLiteral("holder_") + QUuid::createUuid().toString(QUuid::Id128);
        m_db = QSqlDatabase::cloneDatabase(from, m_name);
        m_held = m_db.open() && SqlDialect::beginWrite(m_db);
        if (m_held && SqlDialect::isPostgres(m_db) && !lockRows.isEmpty()) {
            QSqlQuery q(m_db);
            q.prepare(lockRows + SqlDialect::forUpdate(m_db));
            for (const QVariant &v : values)
                q.addBindValue(v);
            m_held = q.exec() && q.next();
        }
    }
    // A statement inside the held transaction; true when it wrote a row.
    bool write(const QString &sql, const QVariantList &values)
    {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec() && q.numRowsAffected() > 0;
    }
    bool commit()
    {
        const bool ok = m_db.commit();
        m_db.close();
        return ok;
    }
    ~Holder()
    {
        release();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool held() const { return m_held; }
    void release()
    {
        if (m_db.isOpen()) {
            m_db.rollback();
            m_db.close();
        }
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_held = false;
};
