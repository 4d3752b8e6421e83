#pragma once
#include "core/lists/listquery.h"
#include "core/data/recordstore.h"
#include <QStringList>

// The staff table jf_ygb: one row per employee, known by name everywhere else.
class StaffStore : public RecordStore
{
public:
    static const TableDesc &table();
    // The staff list: its table and columns, in iid order.
    static TListSource listSource();
    // Name or mnemonic beginning with the text (an empty text: everyone), narrowed to the
    // exact contact when one is given.
    static TListStatement search(const QSqlDatabase &db, const QString &nameOrMnemonic, const QString &contact);

    explicit StaffStore(QSqlDatabase db);

    // Empty with lastDbError() set when they cannot be read.
    QStringList trades() const;      // distinct gz, ascending
    QStringList workshops() const;   // distinct cjmc, ascending
    // Every name in the list's order, for the boxes that name a serving staff member. Empty
    // with lastDbError() set when it cannot be read.
    QStringList names();
    // iid of the staff member with this name; 0 when none, -1 when the look-up failed.
    int iidByName(const QString &ygxm) { return iidByKey(QStringLiteral("ygxm"), ygxm); }

private:
    QStringList distinct(const QString &column) const;
};
