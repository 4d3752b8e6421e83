#pragma once
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

class WorkbookReader;

// Workbooks written by independent writers for the import tests: python3-xlwt for .xls
// (Excel 97), python3-openpyxl for .xlsx, both from Debian. Rows are JSON arrays of cells:
// strings, numbers, Booleans or null (an empty cell). True when the file was written.
bool WriteWorkbook(const QString &fileName, const QJsonArray &rows);
// The same with a second sheet after the first, saved as the active one.
bool WriteWorkbook(const QString &fileName, const QJsonArray &rows, const QJsonArray &secondSheet);
// Every cell of the first sheet as the reader gives it, row by row.
QList<QStringList> ReadAllCells(const WorkbookReader &reader);
