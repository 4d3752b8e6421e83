/*
 * Describes the customer table and how it is searched. The pick dialog's source starts from the
 * customers window's source and changes only what differs, so a change to listSource reaches both;
 * allByName in turn reorders whatever source it is given.
 */
#include "core/customerstore.h"
#include "core/categoryfiling.h"

const TableDesc &CustomerStore::table()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("dd_khmcb"), [] {
        QList<TableDesc::Column> cols{
            {QStringLiteral("khbh"), T::Text, QStringLiteral("客户编号")},
            {QStringLiteral("khmc"), T::Text, QStringLiteral("客户名称")},
            {QStringLiteral("pyzjh"), T::Text, QStringLiteral("拼音助记符")},
            {QStringLiteral("khdz"), T::Text, QStringLiteral("客户地址")},
            {QStringLiteral("lxr"), T::Text, QStringLiteral("联系人")},
            {QStringLiteral("lxdh"), T::Text, QStringLiteral("联系电话")},
            {QStringLiteral("czhm"), T::Text, QStringLiteral("传真号")},
            {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注说明")},
            {QStringLiteral("khyh"), T::Text, QStringLiteral("开户银行")},
            {QStringLiteral("gszh"), T::Text, QStringLiteral("公司账号")},
            {QStringLiteral("gssh"), T::Text, QStringLiteral("税号")},
            {QStringLiteral("jf"), T::Number},
            {QStringLiteral("zdkhbh"), T::Text, QStringLiteral("自动编号")},
            {QStringLiteral("lb"), T::Text, QStringLiteral("类别名称")},
        };
        // The filing columns come from the category code's own list, so the table description
        // follows it; they are integers without a caption.
        for (const QString &f : TCategoryFiling::columns())
            cols.append({f, T::Integer});
        return cols;
    }());
    return desc;
}

TListSource CustomerStore::listSource()
{
    TListSource s;
    s.table = table().name();
    s.search = {{QStringLiteral("khbh"), TMatch::StartsWith}, {QStringLiteral("khmc")}, {QStringLiteral("pyzjh")}};
    s.searchOrder = QStringLiteral("khbh, khmc");
    return s;
}

TListSource CustomerStore::pickSource()
{
    TListSource s = listSource();
    // Adds the telephone to the three inherited search columns; iid then settles the order of
    // customers with equal names.
    s.search << TSearchColumn{QStringLiteral("lxdh")};
    s.searchOrder = QStringLiteral("khmc, iid");
    return s;
}

TListStatement CustomerStore::allByName(const TListSource &source)
{
    // Works on a copy, so the caller's source keeps its own category order for later listings.
    TListSource byName = source;
    byName.categoryOrder = QStringLiteral("khmc, iid");
    return ListQuery::all(byName);
}

CustomerStore::CustomerStore(QSqlDatabase db) : RecordStore(db, table()) {}
