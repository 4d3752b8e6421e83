/*
 * Keeps the supplier table g_gysb, with the name gysmc as the key for saving and iid for deleting.
 * Both writes clear m_error first, then hand one statement with bound values to run(). No
 * transaction is opened here.
 */
#include "core/reference/supplierstore.h"
#include "core/data/dbaccess.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

TListSource SupplierStore::source()
{
    TListSource s;
    s.table = QStringLiteral("g_gysb");
    s.columns = QStringLiteral("iid, gysmc, lxr, lxdh, czhm");
    s.search = {{QStringLiteral("gysmc")}, {QStringLiteral("lxdh")}};
    s.searchOrder = QStringLiteral("gysmc");
    return s;
}

SupplierStore::SupplierStore(QSqlDatabase db) : m_db(db) {}

bool SupplierStore::upsert(const Supplier &s)
{
    m_error = DbError();
    if (s.gysmc.isEmpty())
        return true;
    // fitTexts() is given pointers to the fields, so it works on a copy and the caller's record
    // stays as it was.
    Supplier typed = s;
    m_error = DbAccess::fitTexts(m_db, QStringLiteral("g_gysb"),
                                 {{QStringLiteral("gysmc"), QStringLiteral("供应商名称"), &typed.gysmc},
                                  {QStringLiteral("lxr"), QStringLiteral("联系人"), &typed.lxr},
                                  {QStringLiteral("lxdh"), QStringLiteral("联系电话"), &typed.lxdh},
                                  {QStringLiteral("czhm"), QStringLiteral("传真号码"), &typed.czhm}});
    if (m_error.isError())
        return false;
    // A null QString would be bound as SQL NULL. The name is not in the loop because an empty one
    // has already returned above.
    for (QString *t : {&typed.lxr, &typed.lxdh, &typed.czhm})
        if (t->isNull())
            *t = QLatin1String("");   // empty text, as the part row holds it
    // one statement, so two desks saving the same supplier cannot leave two rows
    return run(m_db,
               QStringLiteral("INSERT INTO g_gysb (gysmc, lxr, lxdh, czhm) VALUES (:gysmc, :lxr, :lxdh, :czhm) "
                              "ON CONFLICT (gysmc) DO UPDATE SET lxr = excluded.lxr, lxdh = excluded.lxdh, "
                              "czhm = excluded.czhm"),
               {{QStringLiteral(":gysmc"), typed.gysmc},
                {QStringLiteral(":lxr"), typed.lxr},
                {QStringLiteral(":lxdh"), typed.lxdh},
                {QStringLiteral(":czhm"), typed.czhm}});
}

bool SupplierStore::remove(int iid)
{
    m_error = DbError();
    return run(m_db, QStringLiteral("DELETE FROM g_gysb WHERE iid = :iid"), {{QStringLiteral(":iid"), iid}});
}
