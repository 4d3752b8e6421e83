/*
 * Hands out fixed support texts, links and the upgrade message from literals; the functions take
 * no input and share no state, so a changed contact means a rebuilt program.
 */
#include "app/supportinfo.h"

QString SupportInfo::chatContact1() { return QStringLiteral("在线客服："); }
QString SupportInfo::chatContact2() { return QStringLiteral("(未设置)"); }
QString SupportInfo::mailContact1() { return QStringLiteral("support@example.invalid"); }
QString SupportInfo::mailContact2() { return QStringLiteral("电子邮件：support@example.invalid"); }
QString SupportInfo::phoneContact1() { return QStringLiteral("技术支持电话："); }
QString SupportInfo::phoneContact2() { return QStringLiteral("(未设置)"); }
QString SupportInfo::website() { return QStringLiteral("http://www.example.invalid/"); }
QUrl SupportInfo::chatLink1() { return QUrl(QStringLiteral("http://chat.example.invalid/1")); }
QUrl SupportInfo::chatLink2() { return QUrl(QStringLiteral("http://chat.example.invalid/2")); }

QList<SupportInfo::Link> SupportInfo::otherPrograms()
{
    // The number is part of each caption, so inserting or moving an entry means renumbering by
    // hand. The support page adds its links in this order.
    return {{QStringLiteral("1. 会员积分管理系统"), QUrl(QStringLiteral("http://www.example.invalid/download/1"))},
            {QStringLiteral("2. 进销存管理系统"), QUrl(QStringLiteral("http://www.example.invalid/download/2"))}};
}

QString SupportInfo::upgradeResult()
{
    return QStringLiteral("本安装没有配置升级服务，未下载或更改任何文件，软件仍为当前版本。");
}
