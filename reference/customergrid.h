#pragma once
#include "app/helpers/tlistgrid.h"

// The columns of the two customer lists: the customers window shows the fax and puts the
// mnemonic last; the pick dialog has no fax and shows the mnemonic before the note.
enum class CustomerGrid { Window, Pick };

inline QList<TGridColumn> customerGridColumns(CustomerGrid kind)
{
    QList<TGridColumn> columns{
        {.field = QStringLiteral("khbh"), .caption = QStringLiteral("客户编号")},
        {.field = QStringLiteral("khmc"), .caption = QStringLiteral("名称"), .width = 200},
        {.field = QStringLiteral("khdz"), .caption = QStringLiteral("地址"), .width = 200},
        {.field = QStringLiteral("lxr"), .caption = QStringLiteral("联系人")},
        {.field = QStringLiteral("lxdh"), .caption = QStringLiteral("联系方式"), .width = 120},
    };
    const TGridColumn fax{QStringLiteral("czhm"), QStringLiteral("传真号"), 120};
    const TGridColumn note{QStringLiteral("bzsm"), QStringLiteral("备注说明"), 160};
    const TGridColumn mnemonic{QStringLiteral("pyzjh"), QStringLiteral("拼音助记符")};
    if (kind == CustomerGrid::Window)
        columns << fax << note << mnemonic;
    else
        columns << mnemonic << note;
    return columns;
}
