#pragma once
#include "core/listquery.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// The staff table jf_ygb: one row per employee, known by name everywhere else.
class StaffStore
{
public:
    struct Record {
        QString ygxm, pyzjh, gz, cjmc, lxdh, bzsm;
    };
    // column widths, for the fields that edit them
    static constexpr int NameLength = 30;
    static constexpr int MnemonicLength = 50;
    static constexpr int TradeLength = 50;
    static constexpr int WorkshopLength = 50;
    static constexpr int ContactLength = 50;
    static constexpr int NoteLength = 200;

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
    int insert(const Record &r);
    // Rewrites the row: name, trade, workshop, contact and note; the mnemonic only when
    // `withMnemonic` (a renamed member gets the new name's one). False also when the row
    // is gone (lastError() then of type NoError).
    bool update(int iid, const Record &r, bool withMnemonic);
    bool remove(int iid);
    QSqlError lastError() const { return m_error; }

private:
    QStringList distinct(const QString &column) const;
    QSqlDatabase m_db;
    QSqlError m_error;
};
