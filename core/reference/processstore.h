#pragma once
#include "core/data/recordstore.h"
#include <QStringList>

// The process price table g_jgdjb as the process editor writes it.
class ProcessStore : public RecordStore
{
public:
    static const TableDesc &table();

    explicit ProcessStore(QSqlDatabase db);

    // Distinct process names and units in ascending order; empty with lastDbError() set when
    // they cannot be read.
    QStringList names() const;
    QStringList units() const;
    // The first `limit` names, in ascending order, that begin with `typed` (as LIKE compares,
    // its "%" and "_" themselves): what a name box offers while the user types, however many
    // processes there are.
    QStringList namesStartingWith(const QString &typed, int limit) const;
    // iid of the process with this name; 0 when none, -1 when the look-up failed.
    int iidByName(const QString &gxmc) { return iidByKey(QStringLiteral("gxmc"), gxmc); }

private:
    QStringList distinct(const QString &sql) const;
};
