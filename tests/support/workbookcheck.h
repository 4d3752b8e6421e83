#pragma once
#include <QJsonArray>
#include <QString>

// Reading exported workbooks back in tests, through Debian's python3.
// Runs a python3 snippet with the file as its argument; its JSON output (empty on failure).
QJsonArray runPython(const char *script, const QString &file);
// The cells of an .xlsx file's first sheet: one array per row of [reference, "s"|"n", value].
QJsonArray readXlsxCells(const QString &file);
