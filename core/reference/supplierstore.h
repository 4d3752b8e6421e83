#pragma once
#include "core/data/dbstore.h"
#include "core/lists/listquery.h"
#include <QSqlDatabase>
#include <QString>

// The suppliers g_gysb, one row per name, as the purchased-part editor keeps them.
class SupplierStore : public DbStore
{
public:
    struct Supplier {
        QString gysmc, lxr, lxdh, czhm;
    };

    // The supplier list: name or telephone containing the text, by name.
    static TListSource source();

    explicit SupplierStore(QSqlDatabase db);

    // The row of this name takes these contact values (inserted when there is none); a
    // supplier without a name stores nothing. Runs inside the caller's transaction.
    bool upsert(const Supplier &s);
    bool remove(int iid);

private:
    QSqlDatabase m_db;
};
