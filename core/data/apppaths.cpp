/*
 * Locates files relative to the program folder, and narrows file permissions; the folder and name
 * overrides are globals read afresh on each call.
 */
#include "core/data/apppaths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString g_folder;
QString g_name;
}

QString AppPaths::programFolder()
{
    QString f = g_folder;
    if (f.isEmpty())
        f = QCoreApplication::applicationDirPath();
    // inPrograms joins by plain concatenation and relies on this slash.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

void AppPaths::setProgramFolder(const QString &folder) { g_folder = folder; }

QString AppPaths::programName()
{
    if (!g_name.isEmpty())
        return g_name;
    // Only the last extension is cut: "tool.v2.exe" gives "tool.v2".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void AppPaths::setProgramName(const QString &name) { g_name = name; }

QString AppPaths::inPrograms(const QString &relative) { return programFolder() + relative; }

QString AppPaths::localDatabaseFile() { return inPrograms(QStringLiteral("dat/darerir.mdb")); }

bool AppPaths::restrictToOwner(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return true;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions p = f.permissions();
    if (!(p & others))
        return true;
    // This replaces the whole permission set, so the owner's execute right goes too; false means
    // the change failed.
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
