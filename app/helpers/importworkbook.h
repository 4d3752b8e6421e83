#pragma once
#include <QString>

class QWidget;
class WorkbookReader;

// The workbook of an import: asked for in a file dialog that starts in the program's folder
// and opened. False when none was chosen, or (after saying why, naming the file) when it
// cannot be read.
bool ChooseImportWorkbook(QWidget *parent, WorkbookReader &book);

// The folder of import templates beside the program ("导入模板"), opened in the file manager.
void OpenImportTemplates();

namespace ImportText {
inline const QString WorkbookFilter = QStringLiteral("Excel files (*.xls *.xlsx);;All files (*)");
}
