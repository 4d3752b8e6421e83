#pragma once
#include "core/lists/listquery.h"
#include "core/data/recordstore.h"
#include "core/reference/supplierstore.h"

// The purchased parts, standard parts and auxiliary materials g_wgjb as the lookups list
// them and the editor writes them. A new part brings its supplier's row into g_gysb in the
// same transaction.
class PurchasedPartStore : public RecordStore
{
public:
    static const TableDesc &table();
    inline static const QString CategoryTable = QStringLiteral("jf_qybwgj");
    // The lookups' list: code, name or mnemonic containing the text, by code and name;
    // filed in jf_qybwgj with the category's caption in wgjlb.
    static TListSource source();

    explicit PurchasedPartStore(QSqlDatabase db);

    // The supplier the next write keeps in g_gysb (one row per name; none for an empty
    // name); without it the supplier table is not touched.
    void setSupplier(const SupplierStore::Supplier &supplier);

protected:
    bool writeExtras() override;

private:
    bool m_hasSupplier = false;
    SupplierStore::Supplier m_supplier;
};
