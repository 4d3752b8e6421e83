#pragma once
#include "core/data/dberror.h"
#include <QString>

class TListGrid;

// Which grid an .xls export comes from: the list grid as the data grid (sheet column = grid
// column), or as the plain grid whose first sheet column is left for its row-number column.
enum class XlsGridKind { DataGrid, PlainGrid };

// Asks for a file name and writes the grid's rows (header in row 0) with the .xls writer,
// then shows "数据导出完毕！" and opens the file's folder. Nothing happens for a grid without
// rows or when no name is chosen. More than 65535 rows, or a file that cannot be written,
// give a message instead. True when a file was written.
bool ExportGridToXls(TListGrid *grid, XlsGridKind kind = XlsGridKind::DataGrid);
// The same without dialogs or messages: writes the file and returns false with *error set
// (the list's reading or the file's writing) when it cannot (the export above and the benchmarks use it).
bool WriteGridXls(TListGrid *grid, XlsGridKind kind, const QString &fileName, DbError *error);

// The name a workbook export writes for the name chosen: `extension` ("xls" or "xlsx") put in
// place of the other workbook extension in any letter case ("A.XLS" → "A.xlsx"), added to a
// name without it ("aux" → "aux.xlsx"), a name that has it kept as typed.
QString WorkbookFileName(const QString &chosen, const QString &extension);

// Asks for a file name (the extension put right), asks before replacing a file, writes an
// .xlsx workbook (captions in the first row, then every row; numbers as numbers, text as
// text, nulls empty) and opens it. True when a file was written.
bool ExportGridToExcel(TListGrid *grid);
bool WriteGridXlsx(TListGrid *grid, const QString &fileName, DbError *error);

namespace GridExportText {
inline const QString XlsDone = QStringLiteral("数据导出完毕！");
inline const QString XlsTooManyRows = QStringLiteral("数据超过65535行，xls文件容纳不下，请缩小查询范围后再导出！");
inline const QString XlsCannotWrite = QStringLiteral("无法写入文件：%1\n%2");
inline const QString XlsCannotRead = QStringLiteral("读取数据失败，文件没有写完，请重新导出！");
inline const QString ExcelOverwrite = QStringLiteral("该文件已经存在，要覆盖吗？");
inline const QString ExcelFailed = QStringLiteral("无法调用Excel/Excel没有安装office办公软件Excel或没有安装正确！");
}
