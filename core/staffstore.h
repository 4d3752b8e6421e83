#pragma once
#include "core/dberror.h"
#include "core/listquery.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The staff table jf_ygb: one row per employee, known by name everywhere else.
class StaffStore
{
public:
    struct Record {
        QString ygxm, pyzjh, gz, cjmc, lxdh, bzsm;
    };
    explicit StaffStore(QSqlDatabase db);

    // The staff list: its columns, name or mnemonic searched from their start, by iid.
    static TListSource listSource();
    // Name or mnemonic beginning with the text (an empty text: everyone), narrowed to the
    // exact contact when one is given.
    static TListStatement search(const QSqlDatabase &db, const QString &nameOrMnemonic, const QString &contact);

    QStringList trades() const;      // distinct gz, ascending
    QStringList workshops() const;   // distinct cjmc, ascending
    // iid of the staff member with this name; 0 when none.
    int iidByName(const QString &ygxm) const;

    // Returns the new iid, 0 on failure.
    int insert(const Record &typed);
    // Rewrites the row: name, trade, workshop, contact and note; the mnemonic only when
    // `withMnemonic` (a renamed member gets the new name's one). False also when the row
    // is gone (lastError() then says so).
    bool update(int iid, const Record &typed, bool withMnemonic);
    bool remove(int iid);
    // Why the last write failed, in our words; lastDbError() has the driver's text too.
    QString lastError() const { return m_error.message(); }
    DbError lastDbError() const { return m_error; }

private:
    QStringList distinct(const QString &column) const;
    bool fitTexts(Record &r);
    QSqlDatabase m_db;
    DbError m_error;
};
