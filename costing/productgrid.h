#pragma once
#include "app/helpers/tlistgrid.h"

// The product lists' columns: the products window also shows the salesman and the note; the
// cost window and the similar-product pick list stop at the status.
enum class ProductGrid { Window, Short };

inline QList<TGridColumn> productGridColumns(ProductGrid kind)
{
    QList<TGridColumn> columns{
        {QStringLiteral("cpbh"), QStringLiteral("产品编号")},
        {QStringLiteral("cpmc"), QStringLiteral("产品名称"), 160},
        {QStringLiteral("cplb"), QStringLiteral("产品类别")},
        {QStringLiteral("ddbh"), QStringLiteral("订单编号")},
        {QStringLiteral("khmc"), QStringLiteral("客户名称"), 160},
        {QStringLiteral("bjrq"), QStringLiteral("报价日期")},
        {QStringLiteral("jhrq"), QStringLiteral("交货日期"), 0, true, false, TGridKind::Date},
    };
    if (kind == ProductGrid::Window)
        columns << TGridColumn{QStringLiteral("ywy"), QStringLiteral("业务员")};
    columns << TGridColumn{QStringLiteral("zt"), QStringLiteral("状态")};
    if (kind == ProductGrid::Window)
        columns << TGridColumn{QStringLiteral("bzsm"), QStringLiteral("备注说明"), 200};
    return columns;
}

// The customer list beside the products.
inline QList<TGridColumn> productCustomerColumns() { return {{QStringLiteral("khmc"), QStringLiteral("客户名称"), 180}}; }
