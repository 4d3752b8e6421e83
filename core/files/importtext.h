#pragma once
#include <QList>
#include <QString>
#include <utility>

// What the workbook imports say.
namespace ImportText {
inline const QString WorkbookFilter = QStringLiteral("Excel files (*.xls *.xlsx);;All files (*)");
// rows the database refused: how many were written, how many not, then one line per row
inline const QString RowsFailed = QStringLiteral("导入完成：%1条已写入，%2行未能写入：\n%3");
inline const QString RowFailed = QStringLiteral("第%1行：%2");
// The report of an import with refused rows: the first few of them with their causes.
QString rowsFailed(int written, const QList<std::pair<int, QString>> &failed);
}
