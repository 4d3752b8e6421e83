/*
 * Brings in the workbook for an import, or opens the folder with its templates.
 * ChooseImportWorkbook() gets a file name and passes it to OpenImportWorkbook(), which blocks the
 * windows already open, runs the reader and offers a progress dialog with a cancel button. The
 * caller owns the WorkbookReader and finds the result in it when true comes back.
 */
#include "app/helpers/importworkbook.h"
#include "app/helpers/busyguard.h"
#include "app/helpers/services.h"
#include "core/data/apppaths.h"
#include "core/files/importtext.h"
#include "core/files/workbookreader.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <limits>

bool ChooseImportWorkbook(QWidget *parent, WorkbookReader *book)
{
    WorkbookReader::prepare();   // the reader starts while the user picks the file
    const QString file = Services::openFileName(parent, QString(), AppPaths::programFolder(), ImportText::WorkbookFilter);
    if (file.isEmpty())
        return false;
    return OpenImportWorkbook(parent, book, file);
}

bool OpenImportWorkbook(QWidget *parent, WorkbookReader *book, const QString &fileName)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    // the windows open now take no input and do not close, so no second command starts; the
    // progress and the question take it
    BusyGuard guard(BusyGuard::openWindows());
    // Created after the guard took its list of windows, so it is not among them and its cancel
    // button works.
    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("readProgress"));
    progress.setWindowTitle(ImportReadText::Title);
    progress.setLabelText(ImportReadText::Reading.arg(shown));
    progress.setAccessibleName(ImportReadText::Title);
    auto *cancel = new QPushButton(ImportReadText::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    cancel->setDefault(false);
    progress.setCancelButton(cancel);
    progress.setRange(0, 0);   // no count to show: the reader says nothing until it is done
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setWindowModality(Qt::ApplicationModal);
    // Keeps QProgressDialog from showing itself by its own timing; the timer below decides alone.
    // A reading done in 200 ms never shows the dialog, one that takes a second shows it after 300
    // ms.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    // shown only for a reading that takes long enough to be seen
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &progress, &QWidget::show);
    showLater.start(300);
    // Cancelling only tells the reader to stop; open() still has to return before this function
    // goes on.
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [book] { book->cancel(); });
    // The answer decides whether the reader goes on waiting. The time is cut to whole seconds, so
    // 61500 ms is shown as 61, and the question belongs to the progress dialog only if that is on
    // screen.
    const bool read = book->open(fileName, [&](qint64 elapsedMs) {
        return Services::ask(WorkbookText::GoOnWaiting.arg(shown, QString::number(elapsedMs / 1000)),
                             QStringLiteral("询问"), progress.isVisible() ? &progress : parent);
    });
    // Stopped before hiding, or a timer still running could bring the dialog back while the error
    // message is open.
    showLater.stop();
    progress.hide();
    // A reading the operator ended is no error, so only other failures get a message.
    if (!read && !book->wasStopped())
        Services::error(book->errorString(), parent);
    return read;
}

bool OpenImportTemplates(ImportLayout::Import import, QWidget *parent)
{
    const QString folder = AppPaths::inPrograms(ImportLayout::TemplateFolder);
    // The tests run in order and the first that fails supplies the message. openFolder() is
    // reached only when both the folder and this import's template exist, and an empty text means
    // that it succeeded.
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
