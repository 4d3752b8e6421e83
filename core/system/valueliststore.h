#pragma once
#include "core/data/recordstore.h"
#include <QStringList>

// The value lists of the pick boxes (table x_fzb): one row per value `nr` of the list
// named by the flag `bz`; the product status values stand under the flag "状态".
class ValueListStore : public RecordStore
{
public:
    static inline const QString StatusFlag = QStringLiteral("状态");

    static const TableDesc &table();
    // The list for the grid: every row, by flag, then value.
    static QString listStatement();

    explicit ValueListStore(QSqlDatabase db);

    // The values of one list in ascending order, each once (what a pick box offers).
    QStringList values(const QString &bz) const;
    // Puts the value into its list once: an earlier row with the same flag and value is
    // replaced. Both are trimmed; false with the error when nothing was written.
    bool save(const QString &bz, const QString &nr);

private:
    bool present(const QString &bz, const QString &nr) const;
};
