/*
 * Describes the purchased parts table, gives the lookups their query source and saves a part's
 * supplier along with the part. The caller hands the supplier over with setSupplier() before
 * insert() or update(); the base class then calls writeExtras() inside its transaction, ahead of
 * the part's row.
 */
#include "core/reference/purchasedpartstore.h"
#include "core/lists/categoryfiling.h"

const TableDesc &PurchasedPartStore::table()
{
    using T = TableDesc::Type;
    // The base class refers to this object for as long as a store lives, hence static.
    static const TableDesc desc(QStringLiteral("g_wgjb"),
                                TCategoryFiling::tableColumns({
                                    {QStringLiteral("wlbh"), T::Text, QStringLiteral("物料编号")},
                                    {QStringLiteral("wlmc"), T::Text, QStringLiteral("物料名称")},
                                    {QStringLiteral("pyzjh"), T::Text, QStringLiteral("拼音助记符")},
                                    {QStringLiteral("xh"), T::Text, QStringLiteral("型号规格")},
                                    {QStringLiteral("gg"), T::Text, QStringLiteral("规格")},
                                    {QStringLiteral("dw"), T::Text, QStringLiteral("计量单位")},
                                    {QStringLiteral("dj"), T::Number},
                                    {QStringLiteral("gysmc"), T::Text, QStringLiteral("供应商名称")},
                                    {QStringLiteral("lxr"), T::Text, QStringLiteral("联系人")},
                                    {QStringLiteral("lxdh"), T::Text, QStringLiteral("联系电话")},
                                    {QStringLiteral("czhm"), T::Text, QStringLiteral("传真号码")},
                                    {QStringLiteral("drq"), T::DateTime},
                                    {QStringLiteral("wgjlb"), T::Text, QStringLiteral("类别名称")},
                                    {QStringLiteral("zdbh"), T::Text, QStringLiteral("自动生成编号")},
                                }));
    return desc;
}

TListSource PurchasedPartStore::source()
{
    TListSource s;
    s.table = QStringLiteral("g_wgjb");
    // No TMatch is given, so even the code matches anywhere, unlike the customers' code.
    s.search = {{QStringLiteral("wlbh")}, {QStringLiteral("wlmc")}, {QStringLiteral("pyzjh")}};
    s.searchOrder = QStringLiteral("wlbh, wlmc");
    s.captionCopy = QStringLiteral("wgjlb");
    return s;
}

PurchasedPartStore::PurchasedPartStore(QSqlDatabase db) : RecordStore(db, table()) {}

void PurchasedPartStore::setSupplier(const SupplierStore::Supplier &supplier)
{
    // A copy is kept, so the caller's object need not live until the save.
    m_supplier = supplier;
    // The flag tells "no supplier given" from a supplier whose fields are empty. It isn't reset
    // after a write, so later saves through this store write the supplier again.
    m_hasSupplier = true;
}

bool PurchasedPartStore::writeExtras()
{
    if (!m_hasSupplier)
        return true;
    // Built on this store's connection, which puts its statements into the transaction already
    // open.
    SupplierStore suppliers(database());
    if (suppliers.upsert(m_supplier))
        return true;
    // The local store is gone after the return, so its error is passed on here for the caller to
    // read.
    fail(suppliers.lastDbError());
    return false;
}
