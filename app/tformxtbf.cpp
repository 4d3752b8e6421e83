/*
 * Drives the manual backup, the restore and the backup at program end. Typed folders pass through
 * folderOf() and are checked, also against the data folder, before backupShowingProgress() runs
 * the copy for both the page and AutoBackup(). The radio buttons decide which fields are enabled
 * and whether backup() or restore() will go ahead. A restore hands the file to DatabaseBackup and
 * then reopens the connections. The automatic folder is kept in Global->strautopath, which the
 * page edits and AutoBackup() reads.
 */
#include "app/tformxtbf.h"
#include "ui_tformxtbf.h"
#include "app/helpers/services.h"
#include "app/helpers/upgradeprogress.h"
#include "app/tformqdlj2.h"
#include "app/tqdljfm.h"
#include "core/data/apppaths.h"
#include "core/files/databasebackup.h"
#include "core/data/session.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>

namespace {
const QString Title = QStringLiteral("提示");

QString defaultFolder() { return QDir::toNativeSeparators(AppPaths::inPrograms(QStringLiteral("backup"))); }

// A typed folder name stands beside the program, as it did when the program's folder was the
// current one.
QString folderOf(const QString &typed)
{
    // An absolute path comes back with its separators converted, while "daily" becomes
    // AppPaths::inPrograms("daily"). Blank text is not refused here, so backup() tests for it
    // before calling.
    const QString t = QDir::fromNativeSeparators(typed.trimmed());
    return QDir::isAbsolutePath(t) ? t : AppPaths::inPrograms(t);
}

// A backup page by page under a progress window with 取消; the windows repaint between two
// steps, and no other input reaches them meanwhile.
DatabaseBackup::Result backupShowingProgress(const QString &folder, QWidget *parent)
{
    // The null cancel text keeps the dialog from making a button of its own; the named one is set
    // below.
    QProgressDialog progress(QStringLiteral("正在把数据备份到 %1 …").arg(QDir::toNativeSeparators(folder)), QString(),
                             0, 1000, parent);
    progress.setObjectName(QStringLiteral("backupProgress"));
    progress.setWindowTitle(Title);
    progress.setWindowModality(Qt::ApplicationModal);
    auto *bar = new QProgressBar(&progress);
    bar->setAccessibleName(QStringLiteral("备份进度"));
    progress.setBar(bar);
    auto *cancel = new QPushButton(QStringLiteral("取消"), &progress);
    cancel->setObjectName(QStringLiteral("backupCancel"));
    cancel->setAutoDefault(false);
    progress.setCancelButton(cancel);
    // Progress can reach the maximum before backup() returns. Automatic reset or closing would
    // then end the window early, so it is closed explicitly after the call.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The window is held back at first, so a short backup does not flash it on the screen.
    progress.setMinimumDuration(300);
    const DatabaseBackup::Result r = DatabaseBackup::backup(folder, [&progress](qint64 done, qint64 total) {
        // The dialog counts in int while the backup reports qint64, so both numbers are capped
        // before the cast. With a total of 800 and 200 done, the bar stands at 200 of 800. The
        // maximum is set first because the value is limited by it.
        progress.setMaximum(static_cast<int>(std::min<qint64>(total, 1000000)));
        progress.setValue(static_cast<int>(std::min<qint64>(done, progress.maximum())));
        QCoreApplication::processEvents();   // the windows repaint between two steps
        return !progress.wasCanceled();
    });
    progress.close();
    return r;
}

void say(const QString &text, QWidget *parent) { Services::notice(text, Title, parent); }

// One of our messages with the cause under it and the driver's text hidden.
void failed(const QString &text, const QString &cause, const QString &details, QWidget *parent)
{
    Services::detailed(text + QLatin1Char('\n') + cause, details, parent, Title, QMessageBox::Information);
}
}

TFormxtbf::TFormxtbf(QWidget *parent) : QWidget(parent), ui(new Ui::TFormxtbf)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->Edit1->installEventFilter(this);
    for (QPushButton *b : {ui->spb1, ui->BitBtn1})
        connect(b, &QPushButton::clicked, this, &TFormxtbf::backup);
    for (QPushButton *b : {ui->spb2, ui->BitBtn2})
        connect(b, &QPushButton::clicked, this, &TFormxtbf::restore);
    for (QPushButton *b : {ui->spSkinButton3, ui->BitBtn3})
        connect(b, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormxtbf::chooseBackupFolder);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormxtbf::chooseRestoreFile);
    connect(ui->BitBtn151, &QPushButton::clicked, this, &TFormxtbf::chooseAutoFolder);
    for (QRadioButton *r : {ui->RadioButton1, ui->RadioButton2, ui->rb3})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // A change of choice also emits toggled from the button that goes off; ignoring that
            // one runs kindChosen() once per change.
            if (on)
                kindChosen();
        });
    // The signal belongs to the application, which outlives the page. Passing the page as context
    // ends the connection when the page is deleted.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

TFormxtbf::~TFormxtbf() { delete ui; }

void TFormxtbf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    ui->Edit1->setText(defaultFolder());
    // Case and outer blanks do not count, so " admin " is taken as ADMIN. focusMoved() relies on
    // this flag later.
    m_admin = CurrentOperatorCode.trimmed().toUpper() == QLatin1String("ADMIN");
    // The widgets are of different classes, and the casts give the braced list the single element
    // type it needs.
    for (QWidget *w : {static_cast<QWidget *>(ui->spb2), static_cast<QWidget *>(ui->rb3),
                       static_cast<QWidget *>(ui->Edit2), static_cast<QWidget *>(ui->BitBtn5)})
        w->setVisible(m_admin);
    ui->LabelServer->setVisible(DatabaseBackup::serverOnServer());
    // With no folder stored yet, the default is stored and saved at once, so AutoBackup() has a
    // target even if the field is left untouched.
    if (Global->strautopath.isEmpty())
        Global->strautopath = defaultFolder();
    ui->Edit213->setText(Global->strautopath);
    saveSettings();
}

void TFormxtbf::closeEvent(QCloseEvent *event)
{
    // an emptied field keeps the stored folder
    if (!ui->Edit213->text().trimmed().isEmpty()) {
        // This catches a folder typed by hand; one picked in the dialog is already stored by
        // chooseAutoFolder().
        Global->strautopath = ui->Edit213->text().trimmed();
        saveSettings();
    }
    QWidget::closeEvent(event);
}

void TFormxtbf::saveSettings()
{
    if (!Global->SaveSettings())
        Services::error(QStringLiteral("设置没有保存：无法写入设置文件 %1").arg(Global->IniPath), this);
}

bool TFormxtbf::eventFilter(QObject *watched, QEvent *event)
{
    // the folder field takes letters, digits and Backspace; other characters are dropped
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Control characters are not printable and so pass. A colon or backslash beeps, which
        // means that a full path comes in through the folder dialog, whose setText() sends no key
        // press.
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isLetterOrNumber()) {
            QApplication::beep();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormxtbf::kindChosen()
{
    // The default folder is put back into the locked field, so backup() can read Edit1 for either
    // kind of backup.
    if (ui->RadioButton1->isChecked()) {
        ui->Edit1->setText(defaultFolder());
        ui->Edit1->setEnabled(false);
        ui->Edit2->setEnabled(false);
        ui->BitBtn4->setEnabled(false);
    } else if (ui->RadioButton2->isChecked()) {
        ui->Edit1->setEnabled(true);
        ui->BitBtn4->setEnabled(true);
        ui->Edit2->setEnabled(false);
        ui->Edit1->setFocus();
    } else {
        ui->Edit2->setEnabled(true);
        ui->Edit2->setFocus();
        ui->Edit1->setEnabled(false);
    }
}

void TFormxtbf::focusMoved(QWidget *now)
{
    // The button counts as well as the field: clicking it can move the focus there, and it would
    // otherwise vanish under the click. Until the first show has settled m_admin, nothing is
    // changed.
    if (m_admin && m_shown)
        ui->BitBtn5->setVisible(now == ui->Edit2 || now == ui->BitBtn5);
}

void TFormxtbf::backup()
{
    if (ui->rb3->isChecked()) {
        Services::info(QStringLiteral("请您先选择备份路径！"), this);
        return;
    }
    const QString typed = ui->Edit1->text().trimmed();
    const QString folder = typed.isEmpty() ? QString() : folderOf(typed);
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        QDir().mkdir(folder);   // one level; a missing parent stays missing
    // The result of mkdir() is not read, because this test covers its failure and also catches a
    // plain file of that name.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        say(QStringLiteral("路径不存在，不能备份！"), this);
        return;
    }
    // A backup aimed at the data folder would share a place with the live files, so it is refused
    // before anything starts.
    if (DatabaseBackup::isDataFolder(folder)) {
        say(QStringLiteral("备份路径不对，不能备份！"), this);
        return;
    }
    const DatabaseBackup::Result r = backupShowingProgress(folder, this);
    // Tested before ok, so a stop by the operator is told in its own words and not as an error.
    // The page stays open for another try.
    if (r.stopped) {
        say(r.message, this);
        return;
    }
    if (!r.ok) {
        failed(QStringLiteral("数据备份出错，请确定退出了所有应用程序！"), r.message, r.details, this);
        return;
    }
    say(QStringLiteral("数据备份完毕"), this);
    close();
}

void TFormxtbf::restore()
{
    const QString file = ui->Edit2->text().trimmed();
    if (!ui->rb3->isChecked() || file.isEmpty()) {
        Services::info(QStringLiteral("请您先选择需恢复的源数据路径！"), this);
        return;
    }
    if (Services::message(this, QMessageBox::Question, Title,
                          QStringLiteral("您确定要恢复数据吗?数据如果被恢复,则原有的数据将被覆盖,且不可重新恢复!"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const QString path = folderOf(file);
    // Checked only after the question, but before the restore starts, so a wrong path changes
    // nothing.
    if (!QFileInfo(path).isFile()) {
        say(QStringLiteral("以前备份的路径或文件找不到,不能恢复！"), this);
        return;
    }
    // Canonical paths also recognise a live file reached through a link or "..". The chosen file
    // is known to exist, so its canonical path is not empty and cannot match a live file that is
    // missing, whose path would be empty.
    for (const DatabaseBackup::File &f : DatabaseBackup::files())
        if (QFileInfo(path).canonicalFilePath() == QFileInfo(f.live).canonicalFilePath()) {
            say(QStringLiteral("以前备份的路径或文件不对，不能备份！"), this);
            return;
        }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DatabaseBackup::Result r = DatabaseBackup::restore(path);
    // Restored before any message, so no box comes up under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        failed(QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!"), r.message,
               r.details, nullptr);
        return;
    }
    // an older backup is brought up to date as the connections open, its upgrade on a thread
    // of its own with the window that says how far it has got, as at the login
    QString error;
    const auto upgrade = [this](const Tdbhouse::SchemaWork &work) { return TUpgradeProgress::run(this, work); };
    // The local connection comes first; openServer() is called only if that worked and
    // serverOnServer() is false. The data is already restored by now, so a failure here is told as
    // a reopening problem, with its cause in error.
    if (!dbhouse->openLocal(&error)
        || (!DatabaseBackup::serverOnServer() && !dbhouse->openServer(Global->server_name, &error, upgrade))) {
        Services::detailed(QStringLiteral("数据已经恢复，但数据库无法重新打开，请退出本系统后再登录。"), error, this, Title);
        return;
    }
    // a mended backup says what was mended
    say(QStringLiteral("数据已经恢复!") + (r.message.isEmpty() ? QString() : QLatin1Char('\n') + r.message), this);
    close();
}

void TFormxtbf::chooseBackupFolder()
{
    Tqdljfm dialog(this);
    dialog.setFolder(folderOf(ui->Edit1->text()));
    if (Services::execDialog(&dialog) == QDialog::Accepted)
        ui->Edit1->setText(dialog.chosen());
}

void TFormxtbf::chooseRestoreFile()
{
    const QString file = Services::openFileName(this, QStringLiteral("选择需恢复的备份文件"), defaultFolder(),
                                                QStringLiteral("数据库文件 (*.mdb);;mdb文件 (*.mdb)"));
    // An empty name, as after a cancelled choice, leaves the field as it was.
    if (!file.isEmpty())
        ui->Edit2->setText(QDir::toNativeSeparators(file));
}

void TFormxtbf::chooseAutoFolder()
{
    TFormqdlj2 dialog(this);
    dialog.setFolder(folderOf(ui->Edit213->text()));
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return;
    ui->Edit213->setText(dialog.chosen());
    // Stored at once, without waiting for the page to close.
    Global->strautopath = dialog.chosen();
    saveSettings();
}

QString AutoBackup(QWidget *parent)
{
    // With no settings object or no folder set, the program ends without a backup and without a
    // message.
    if (!Global || Global->strautopath.trimmed().isEmpty())
        return {};
    // The same rule as on the page, so a relative name stored there means the same folder at exit.
    const QString folder = folderOf(Global->strautopath);
    const QString where = QDir::toNativeSeparators(folder);
    const QString what = QStringLiteral("退出时的自动备份没有完成：");
    if (!QFileInfo(folder).isDir()) {
        Services::notice(what + QStringLiteral("自动备份目录 %1 不存在，也无法建立。").arg(where), Title, parent,
                         QMessageBox::Warning);
        return {};
    }
    if (DatabaseBackup::isDataFolder(folder)) {
        Services::notice(what + QStringLiteral("自动备份目录不能是程序的数据文件夹。"), Title, parent, QMessageBox::Warning);
        return {};
    }
    // the backup there still holds what the databases hold: a copy would be the same
    if (DatabaseBackup::isCurrent(folder))
        return QStringLiteral("数据自上次备份以来没有变化，%1 中的备份仍是最新的，本次退出不再备份。").arg(where);
    const DatabaseBackup::Result r = backupShowingProgress(folder, parent);
    if (r.stopped)   // the operator's own choice: the earlier backup stays
        return r.message;
    if (!r.ok)
        Services::detailed(what + r.message, r.details, parent, Title, QMessageBox::Warning);
    return {};
}
