#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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

    // The staff list: name or mnemonic beginning with the text (an empty text: everyone),
    // narrowed to the exact contact when one is given; by iid.
    static void searchStatement(const QSqlDatabase &db, const QString &nameOrMnemonic, const QString &contact,
                                QString *sql, QVariantMap *values);

    QStringList trades() const;      // distinct gz, ascending
    QStringList workshops() const;   // distinct cjmc, ascending
    // iid of the staff member with this name; 0 when none.
    int iidByName(const QString &ygxm) const;

    // Returns the new iid, 0 on failure.
    int insert(const Record &r);
    // Rewrites the row: name, trade, workshop, contact and note; the mnemonic only when
    // `withMnemonic` (a renamed member gets the new name's one).
    bool update(int iid, const Record &r, bool withMnemonic);
    bool remove(int iid);
    QString lastError() const { return m_error; }

private:
    QStringList distinct(const QString &column) const;
    QSqlDatabase m_db;
    QString m_error;
};
