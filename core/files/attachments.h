#pragma once
#include "core/data/dberror.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

// Files attached to records are copied into folders beside the program and stored as the
// copies' full paths. Folder and file names are built from codes and names the operator
// typed, so each part is made safe first: nothing lands outside the program folder.
namespace Attachments {
// `text` fit to be one folder or file name: "/", "\" and control characters become "_",
// so does every run of two or more dots; leading dots, trailing blanks and the bidi controls
// that make a name read other than it is ("gpj.exe" shown as "exe.jpg") are dropped.
QString safeName(const QString &text);
// The folder of a record's files: `day` as YYYYMM, "_", the code, "_", the name.
QString datedFolder(const QDate &day, const QString &code, const QString &name);
// The copies: the folder is opened once, without following a link in its place, and each
// copy is created inside it without following a link and without writing into a file that
// is there. A name longer than the file system takes (255 bytes) is refused with a message
// that says so.
//
// Copies `source` into `folder` of the program folder (created when missing) under the
// name `at` as YYYYMMDDHHMMSS followed by the source's file name, replacing a stored file
// (not a link) of that name. Returns the copy's full path; empty, with our text in *error,
// when nothing was copied.
QString copyInto(const QString &source, const QString &folder, const QDateTime &at, DbError *error);
// The full path of `folder` of the program folder, the folder made safe first; a name the
// program's own folders use (dat, backup …) gets a "_" in front, so a product coded "dat"
// never files into the database folder.
QString folderPath(const QString &folder);
// Copies `source` into `folder` of the program folder (created when missing) under the
// source's own name, or "name (2).ext" and so on when that is taken: a stored copy is never
// replaced. Returns the copy's full path; empty, with our text in *error, when nothing was copied.
QString copyBeside(const QString &source, const QString &folder, DbError *error);
// Whether `path` is a stored copy: a file (no link) right inside one of the attachment or
// drawing folders of the program folder, where it stays after links and ".." are resolved.
// The program's own folders (the databases in dat among them) never qualify; only stored
// copies are ever deleted.
bool isStored(const QString &path);
// For tests: runs in every copy after its folder was opened and before its file is created.
void setBeforeCreateHook(std::function<void()> hook);
}
