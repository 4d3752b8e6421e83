#pragma once
#include <QList>
#include <QString>
#include <QUrl>

// The installation's own support contacts, shown by the support window. They point at
// nothing real until an installation fills them in.
namespace SupportInfo {
struct Link {
    QString caption;
    QUrl url;
};
QString chatContact1();
QString chatContact2();
QString mailContact1();
QString mailContact2();
QString phoneContact1();
QString phoneContact2();
QString website();
QUrl chatLink1();
QUrl chatLink2();
QList<Link> otherPrograms();
// What the upgrade button reports: this installation has no update service.
QString upgradeResult();
}
