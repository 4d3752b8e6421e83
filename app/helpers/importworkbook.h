#pragma once
#include "core/files/importlayout.h"
#include <QString>

class QWidget;
class WorkbookReader;

// The workbook an import reads: the operator chooses it, starting in the program's folder,
// and a file that none of the readers takes is named in a message. False when the choice
// was cancelled or the file cannot be read.
bool ChooseImportWorkbook(QWidget *parent, WorkbookReader *book);

// Reads the chosen workbook while the windows stay live: a progress dialog ("readProgress")
// with 取消 ("cancelButton"), which ends the reader; at each period of the reader's time
// limit the operator is asked whether to go on waiting. A file that cannot be read is named
// in a message; a reading the operator stopped says nothing more. False unless it was read.
bool OpenImportWorkbook(QWidget *parent, WorkbookReader *book, const QString &fileName);

// The folder of import templates beside the program, opened for the operator. When the folder
// or the import's template is missing, or the desktop cannot open the folder, the operator
// is told so. False then.
bool OpenImportTemplates(ImportLayout::Import import, QWidget *parent = nullptr);

namespace ImportReadText {
inline const QString Title = QStringLiteral("读取文件");
inline const QString Reading = QStringLiteral("正在读取文件“%1”，请稍候……");
inline const QString Cancel = QStringLiteral("取消");
}

namespace ImportTemplateText {
inline const QString NoFolder = QStringLiteral("找不到导入模板文件夹“%1”，请重新安装本软件或从别的电脑复制该文件夹。");
inline const QString NoFile =
    QStringLiteral("导入模板文件夹中找不到模板“%1”，请重新安装本软件或从别的电脑复制该文件。");
inline const QString CannotOpen = QStringLiteral("无法打开导入模板文件夹“%1”，请在文件管理器中打开它。");
}
