#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// The customer table dd_khmcb, filed in the customer category tree jf_qyb: the lists of
// the customer windows, the editor's save, the delete and the import's upsert.
class CustomerStore
{
public:
    struct Record {
        QString khbh, khmc, khdz, lxr, lxdh, czhm, bzsm, khyh, gszh, gssh, zdkhbh;
    };
    // A list statement for a grid, with its bound values.
    struct ListQuery {
        QString sql;
        QVariantMap values;
    };
    enum class Failure { None, CodeEmpty, NameEmpty, CodeTaken, TooLong, Missing, Database };

    static inline const QString Table = QStringLiteral("dd_khmcb");
    static inline const QString CategoryTable = QStringLiteral("jf_qyb");
    // What the lists read: the grids' columns and the row identity.
    static inline const QString ListColumns =
        QStringLiteral("iid, khbh, khmc, khdz, lxr, lxdh, czhm, bzsm, pyzjh");
    // Longest text each column takes, so both engines refuse the same values.
    static int maxLength(const QString &column);

    // Customers window: code begins with the text, name or mnemonic contains it; by code, name.
    static ListQuery search(const QSqlDatabase &db, const QString &text);
    // Pick dialog: as above, and the telephone contains it too; by name.
    static ListQuery pickSearch(const QSqlDatabase &db, const QString &text);
    // Every customer by name: what the pick dialog's opener offers.
    static ListQuery allByName();

    explicit CustomerStore(QSqlDatabase db);

    // iid of the customer with this code (compared as stored); 0 when none, -1 on error.
    int iidByCode(const QString &khbh) const;
    bool load(int iid, Record *r) const;
    int count() const;   // -1 on error

    // A new customer under category `jiid` (0: the root) captioned `lb`; its ancestors come
    // from the category table. jf starts at 0. Returns the new iid, 0 on failure.
    int insert(const Record &r, const QString &lb, int jiid);
    // The customer `iid`: code, name and mnemonic, address, contact, telephone, fax, note,
    // and the generated number when one is given. Points, bank, account, tax number and
    // category stay. Refused (CodeTaken) when another customer has the code.
    bool update(int iid, const Record &r);
    bool remove(int iid);

    // The next customer code: NewCustomerCode, stepped past codes already typed by hand.
    // Empty on a database error.
    QString proposeCode() const;

    // ---- import
    struct ImportRow {
        int line = 0;   // row number in the sheet, for the report
        QString khbh, khmc, khdz, lxr, lxdh, bzsm;
    };
    struct ImportResult {
        int inserted = 0, updated = 0, failed = 0;
        QStringList problems;   // one text of ours per failed row, "第n行：…"
        bool aborted = false;   // the database stopped taking rows (connection, commit)
    };
    // An existing code gets the columns a sheet carries (name, mnemonic, address, contact,
    // telephone, note) and keeps the rest; a new code is inserted under `jiid`. Rows are
    // written in transactions of `batchRows`, each under its own savepoint, so a row that
    // fails is rolled back alone and counted. `progress` is told of every row handed in.
    ImportResult importRows(const QList<ImportRow> &rows, const QString &lb, int jiid,
                            const std::function<void(int)> &progress = {}, int batchRows = 200);

    Failure lastFailure() const { return m_failure; }
    QString lastFailureText() const;   // ours, for the message box
    QString lastError() const { return m_error; }   // the engine's, for the log only

private:
    bool fail(Failure f, const QString &detail = QString()) const;
    bool checkLengths(const Record &r) const;
    bool importOne(const ImportRow &row, const QString &lb, const struct TCategoryFiling &filing,
                   bool *inserted);
    QSqlDatabase m_db;
    mutable Failure m_failure = Failure::None;
    mutable QString m_error;
    mutable QString m_detail;
};
