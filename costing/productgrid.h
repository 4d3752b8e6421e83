#pragma once
#include "app/helpers/tlistgrid.h"

// The product lists' columns: the products window also shows the salesman and the note; the
// cost window and the similar-product pick list stop at the status.
enum class ProductGrid { Window, Short };

inline QList<TGridColumn> productGridColumns(ProductGrid kind)
{
    QList<TGridColumn> columns{
        {.field = QStringLiteral("cpbh"), .caption = QStringLiteral("产品编号")},
        {.field = QStringLiteral("cpmc"), .caption = QStringLiteral("产品名称"), .width = 160},
        {.field = QStringLiteral("cplb"), .caption = QStringLiteral("产品类别")},
        {.field = QStringLiteral("ddbh"), .caption = QStringLiteral("订单编号")},
        {.field = QStringLiteral("khmc"), .caption = QStringLiteral("客户名称"), .width = 160},
        {.field = QStringLiteral("bjrq"), .caption = QStringLiteral("报价日期")},
        {.field = QStringLiteral("jhrq"), .caption = QStringLiteral("交货日期"), .kind = TGridKind::Date},
    };
    if (kind == ProductGrid::Window)
        columns << TGridColumn{.field = QStringLiteral("ywy"), .caption = QStringLiteral("业务员")};
    columns << TGridColumn{.field = QStringLiteral("zt"), .caption = QStringLiteral("状态")};
    if (kind == ProductGrid::Window)
        columns << TGridColumn{.field = QStringLiteral("bzsm"), .caption = QStringLiteral("备注说明"), .width = 200};
    return columns;
}

// The customer list beside the products.
inline QList<TGridColumn> productCustomerColumns()
{
    return {{.field = QStringLiteral("khmc"), .caption = QStringLiteral("客户名称"), .width = 180}};
}
