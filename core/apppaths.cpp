/*
 * Keeps the program's folder and name in two file-wide values; while either is empty, the answer
 * comes from the running executable instead.
 */
#include "core/apppaths.h"
#include <QCoreApplication>
#include <QDir>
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
    // inPrograms() appends its relative path directly, so the folder must end in a slash here.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

void AppPaths::setProgramFolder(const QString &folder) { g_folder = folder; }

QString AppPaths::programName()
{
    if (!g_name.isEmpty())
        return g_name;
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void AppPaths::setProgramName(const QString &name) { g_name = name; }

QString AppPaths::inPrograms(const QString &relative) { return programFolder() + relative; }

QString AppPaths::localDatabaseFile() { return inPrograms(QStringLiteral("dat/darerir.mdb")); }
