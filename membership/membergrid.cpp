#include "membership/membergrid.h"

QList<TGridColumn> MemberGridColumns(const QStringList &without)
{
    const QList<TGridColumn> all{
        {QStringLiteral("khkh"), QStringLiteral("客户卡号"), 90},
        {QStringLiteral("khxm"), QStringLiteral("客户姓名"), 90},
        {QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), 80},
        {QStringLiteral("khxb"), QStringLiteral("性别"), 50},
        {QStringLiteral("khdh"), QStringLiteral("客户电话"), 110},
        {QStringLiteral("khsj"), QStringLiteral("客户手机"), 110},
        {QStringLiteral("addr"), QStringLiteral("地址"), 180},
        {QStringLiteral("bz"), QStringLiteral("备注"), 120},
        {QStringLiteral("csrq"), QStringLiteral("出生日期"), 70},
        {QStringLiteral("ygxm"), QStringLiteral("服务员工"), 80},
        {QStringLiteral("sfzh"), QStringLiteral("身份证号"), 150},
    };
    QList<TGridColumn> out;
    for (const TGridColumn &c : all)
        if (!without.contains(c.field))
            out << c;
    return out;
}
