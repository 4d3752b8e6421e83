#pragma once
#include "core/dberror.h"
#include "core/listquery.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// The purchased parts, standard parts and auxiliary materials g_wgjb as the lookups list
// them and the editor writes them. A new part replaces its supplier's row in g_gysb in the
// same transaction.
class PurchasedPartStore
{
public:
    struct Record {
        QString wlbh, wlmc, pyzjh, xh, gg, dw, gysmc, lxr, lxdh, czhm;
        QString zdbh;    // the generated number, when the code was generated
        double dj = 0;
        QDateTime drq;
    };

    inline static const QString CategoryTable = QStringLiteral("jf_qybwgj");
    // The lookups' list: code, name or mnemonic containing the text, by code and name;
    // filed in jf_qybwgj with the category's caption in wgjlb.
    static TListSource source();

    explicit PurchasedPartStore(QSqlDatabase db);

    // iid of the part with this code; 0 when none (always for an empty code), -1 when the
    // lookup failed (lastDbError() says why).
    int iidByCode(const QString &wlbh);
    // A new part filed under category `nodeId` (its caption in wgjlb) and its supplier's
    // row, in one transaction. The new iid; 0 on failure, nothing written.
    int insert(const Record &r, int nodeId, const QString &caption);
    // The part's own columns by iid; code, category, generated number and the supplier
    // table stay. False also when the row is gone.
    bool update(int iid, const Record &r);

    QString lastError() const { return m_error.message(); }
    DbError lastDbError() const { return m_error; }

private:
    bool fitTexts(Record &r, QString *caption);
    QSqlDatabase m_db;
    DbError m_error;
};
