#include "core/processstore.h"
#include <QSqlQuery>
#include <QVariant>

ProcessStore::ProcessStore(QSqlDatabase db) : m_db(db) {}

QStringList ProcessStore::names() const
{
    QStringList out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT DISTINCT gxmc FROM g_jgdjb ORDER BY gxmc")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}
