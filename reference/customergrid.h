#pragma once
#include "app/helpers/tlistgrid.h"
#include "core/reference/customerstore.h"

// The columns of the two customer lists: the customers window shows the fax and puts the
// mnemonic last; the pick dialog has no fax and shows the mnemonic before the note. Captions
// and widths are the table's where the lists give none of their own.
enum class CustomerGrid { Window, Pick };

inline void setCustomerGridColumns(TListGrid *grid, CustomerGrid kind)
{
    QList<TGridColumn> columns{
        {.field = QStringLiteral("khbh")},
        {.field = QStringLiteral("khmc"), .caption = QStringLiteral("名称")},
        {.field = QStringLiteral("khdz"), .caption = QStringLiteral("地址")},
        {.field = QStringLiteral("lxr")},
        {.field = QStringLiteral("lxdh"), .caption = QStringLiteral("联系方式")},
    };
    const TGridColumn fax{.field = QStringLiteral("czhm")};
    const TGridColumn note{.field = QStringLiteral("bzsm")};
    const TGridColumn mnemonic{.field = QStringLiteral("pyzjh")};
    if (kind == CustomerGrid::Window)
        columns << fax << note << mnemonic;
    else
        columns << mnemonic << note;
    grid->setColumns(CustomerStore::table(), columns);
}
