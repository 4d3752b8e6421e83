#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// The value lists of the pick boxes (table x_fzb): one row per value `nr` of the list
// named by the flag `bz`; the product status values stand under the flag "状态".
class ValueListStore
{
public:
    static inline const QString StatusFlag = QStringLiteral("状态");
    static constexpr int FlagLength = 50;    // column widths, for the fields that edit them
    static constexpr int ValueLength = 100;

    explicit ValueListStore(QSqlDatabase db);

    // The list for the grid: every row, by flag, then value.
    static QString listStatement();
    // The values of one list in ascending order, each once (what a pick box offers).
    QStringList values(const QString &bz) const;

    // Puts the value into its list once: an earlier row with the same flag and value is
    // replaced. Both are trimmed; false with lastError() when nothing was written.
    bool save(const QString &bz, const QString &nr);
    bool remove(int iid);
    QSqlError lastError() const { return m_error; }

private:
    bool present(const QString &bz, const QString &nr) const;
    QSqlDatabase m_db;
    QSqlError m_error;
};
