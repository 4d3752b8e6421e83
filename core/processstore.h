#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The process price table g_jgdjb.
class ProcessStore
{
public:
    explicit ProcessStore(QSqlDatabase db);

    // Distinct process names in ascending order (search lists, the terms' process list).
    QStringList names() const;

private:
    QSqlDatabase m_db;
};
