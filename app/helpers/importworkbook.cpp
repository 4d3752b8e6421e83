#include "app/helpers/importworkbook.h"
#include "app/helpers/services.h"
#include "core/data/apppaths.h"
#include "core/files/importtext.h"
#include "core/files/workbookreader.h"
#include <QDir>
#include <QFileInfo>

bool ChooseImportWorkbook(QWidget *parent, WorkbookReader *book)
{
    WorkbookReader::prepare();   // the reader starts while the user picks the file
    const QString file = Services::openFileName(parent, QString(), AppPaths::programFolder(), ImportText::WorkbookFilter);
    if (file.isEmpty())
        return false;
    if (!book->open(file)) {
        Services::error(book->errorString(), parent);
        return false;
    }
    return true;
}

bool OpenImportTemplates(ImportLayout::Import import, QWidget *parent)
{
    const QString folder = AppPaths::inPrograms(ImportLayout::TemplateFolder);
    const QString text = !QFileInfo(folder).isDir() ? ImportTemplateText::NoFolder.arg(QDir::toNativeSeparators(folder))
                         : !QFileInfo::exists(QDir(folder).filePath(ImportLayout::templateFile(import)))
                             ? ImportTemplateText::NoFile.arg(ImportLayout::templateFile(import))
                         : Services::openFolder(folder)
                             ? QString()
                             : ImportTemplateText::CannotOpen.arg(QDir::toNativeSeparators(folder));
    if (text.isEmpty())
        return true;
    Services::notice(text, QStringLiteral("提示"), parent, QMessageBox::Warning);
    return false;
}
