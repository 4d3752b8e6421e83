#pragma once
#include <QList>
#include <QString>
#include <utility>

struct ImportResult;

// What the workbook imports say.
namespace ImportText {
inline const QString WorkbookFilter = QStringLiteral("Excel files (*.xls *.xlsx);;All files (*)");
inline const QString Done = QStringLiteral("导入完成：新增%1行，更新%2行，%3行未导入。");
inline const QString Cancelled = QStringLiteral("导入已取消，读到第%1行（共%2行）：新增%3行，更新%4行，%5行未导入。");
// the rows written stay, finished or cancelled
inline const QString Kept = QStringLiteral("已写入的%1行已保存在数据库中。");
inline const QString KeptAfterCancel = QStringLiteral("已写入的%1行已保存在数据库中，没有撤销；后面的行没有导入。");
inline const QString NotNumbers = QStringLiteral("有%1个数值单元格不是数字，已按0导入。");
inline const QString RowFailed = QStringLiteral("第%1行没有导入：%2");
inline const QString MoreFailed = QStringLiteral("……另有%1行没有导入。");
// The closing message of an import, finished or cancelled: rows added, updated and left out,
// that the rows written stay, number cells that were not numbers, and the first rows left
// out with their causes.
QString summary(const ImportResult &result);
}
