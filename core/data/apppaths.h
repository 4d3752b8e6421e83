#pragma once
#include <QString>

// The program folder is the executable's folder; tests point it at a scratch folder.
namespace AppPaths {
QString programFolder();   // with a trailing '/'
void setProgramFolder(const QString &folder);
QString programName();   // executable name without folder and extension
void setProgramName(const QString &name);
QString inPrograms(const QString &relative);   // programFolder() + relative
QString localDatabaseFile();                   // dat/darerir.mdb
// Takes away every right of group and others on a file that holds secrets; true when the
// file is (now) owner-only or missing.
bool restrictToOwner(const QString &path);
}
