#include "app/helpers/importworkbook.h"
#include "app/helpers/services.h"
#include "core/apppaths.h"
#include "core/importtext.h"
#include "core/workbookreader.h"

bool ChooseImportWorkbook(QWidget *parent, WorkbookReader *book)
{
    const QString file = Services::openFileName(parent, QString(), AppPaths::programFolder(), ImportText::WorkbookFilter);
    if (file.isEmpty())
        return false;
    if (!book->open(file)) {
        Services::error(book->errorString(), parent);
        return false;
    }
    return true;
}

void OpenImportTemplates() { Services::openFolder(AppPaths::inPrograms(QStringLiteral("导入模板"))); }
