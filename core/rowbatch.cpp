#include "core/rowbatch.h"
#include <QSqlError>
#include <QSqlQuery>

RowBatch::RowBatch(QSqlDatabase db, int rowsPerTransaction) : m_db(db), m_size(qMax(1, rowsPerTransaction)) {}

RowBatch::~RowBatch()
{
    if (m_open)
        m_db.rollback();
}

bool RowBatch::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    m_error = q.lastError().text();
    return false;
}

bool RowBatch::write(const std::function<bool()> &writes)
{
    if (m_broken)
        return false;
    if (!m_open) {
        if (!m_db.transaction()) {
            m_error = m_db.lastError().text();
            m_broken = true;
            return false;
        }
        m_open = true;
    }
    if (!exec(QStringLiteral("SAVEPOINT qm_row"))) {
        // without a savepoint one bad row would take the whole transaction with it
        m_lost = m_pending;
        m_db.rollback();
        m_open = false;
        m_pending = 0;
        m_broken = true;
        return false;
    }
    const bool ok = writes();
    if (ok) {
        exec(QStringLiteral("RELEASE SAVEPOINT qm_row"));
        ++m_pending;
    } else {
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT qm_row"));
        exec(QStringLiteral("RELEASE SAVEPOINT qm_row"));
    }
    if (m_pending >= m_size)
        commit();
    return ok;
}

bool RowBatch::commit()
{
    if (!m_open)
        return !m_broken;
    m_open = false;
    if (m_db.commit()) {
        m_pending = 0;
        return true;
    }
    m_error = m_db.lastError().text();
    m_db.rollback();
    m_lost = m_pending;
    m_pending = 0;
    m_broken = true;
    return false;
}
