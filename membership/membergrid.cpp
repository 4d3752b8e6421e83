/*
 * Holds one fixed table of member columns, so that the lists sharing it agree on captions, widths
 * and order, and copies out those the caller has not excluded.
 */
#include "membership/membergrid.h"

QList<TGridColumn> MemberGridColumns(const QStringList &without)
{
    const QList<TGridColumn> all{
        {.field = QStringLiteral("khkh"), .caption = QStringLiteral("客户卡号"), .width = 90},
        {.field = QStringLiteral("khxm"), .caption = QStringLiteral("客户姓名"), .width = 90},
        {.field = QStringLiteral("pyzjh"), .caption = QStringLiteral("拼音助记符"), .width = 80},
        {.field = QStringLiteral("khxb"), .caption = QStringLiteral("性别"), .width = 50},
        {.field = QStringLiteral("khdh"), .caption = QStringLiteral("客户电话"), .width = 110},
        {.field = QStringLiteral("khsj"), .caption = QStringLiteral("客户手机"), .width = 110},
        {.field = QStringLiteral("addr"), .caption = QStringLiteral("地址"), .width = 180},
        {.field = QStringLiteral("bz"), .caption = QStringLiteral("备注"), .width = 120},
        {.field = QStringLiteral("csrq"), .caption = QStringLiteral("出生日期"), .width = 70},
        {.field = QStringLiteral("ygxm"), .caption = QStringLiteral("服务员工"), .width = 80},
        {.field = QStringLiteral("sfzh"), .caption = QStringLiteral("身份证号"), .width = 150},
    };
    QList<TGridColumn> out;
    // Compares field names, not captions, and keeps the table's order; a name that is not in the
    // table has no effect. Leaving out pyzjh, ygxm and sfzh, for example, gives 8 of the 11
    // columns.
    for (const TGridColumn &c : all)
        if (!without.contains(c.field))
            out << c;
    return out;
}
