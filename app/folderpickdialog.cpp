/*
 * Lets the operator browse to a folder, with one tree model feeding the folder list and a second
 * model feeding the .mdb file list. The tree's current index is the only record of the chosen
 * folder: folder() reads it, and setFolder() changes it for the drive box, for a newly made folder
 * and for the home folder at the start. Each change ends in folderChosen(), which points the file
 * list at the folder and moves the drive box to the volume that holds it.
 */
#include "app/folderpickdialog.h"
#include "app/helpers/services.h"
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

FolderPickDialog::FolderPickDialog(const QString &title, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(title);
    m_drives = new QComboBox(this);
    m_drives->setObjectName(QStringLiteral("DriveComboBox1"));
    m_drives->setAccessibleName(QStringLiteral("驱动器"));
    // The item text is the native path and the item data the path as Qt gives it, because
    // setFolder() and the lookup in folderChosen() work on the data. findData() below zero means
    // the root is not listed yet, so a volume reported twice gets one entry.
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && m_drives->findData(v.rootPath()) < 0)
            m_drives->addItem(QDir::toNativeSeparators(v.rootPath()), v.rootPath());

    m_folderModel = new QFileSystemModel(this);
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folderModel->setRootPath(QDir::rootPath());
    m_folders = new QTreeView(this);
    m_folders->setObjectName(QStringLiteral("DirectoryListBox1"));
    m_folders->setAccessibleName(QStringLiteral("文件夹"));
    m_folders->setModel(m_folderModel);
    for (int c = 1; c < m_folderModel->columnCount(); ++c)
        m_folders->hideColumn(c);
    m_folders->header()->hide();

    m_fileModel = new QFileSystemModel(this);
    m_fileModel->setFilter(QDir::Files);
    m_fileModel->setNameFilters({QStringLiteral("*.mdb")});
    // Files that do not match *.mdb are hidden; left at its default, the model would list them
    // greyed out.
    m_fileModel->setNameFilterDisables(false);
    m_files = new QListView(this);
    m_files->setObjectName(QStringLiteral("FileListBox1"));
    m_files->setAccessibleName(QStringLiteral("数据库文件"));
    m_files->setModel(m_fileModel);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *create = new QPushButton(QStringLiteral("新建文件夹"), this);
    create->setObjectName(QStringLiteral("BitBtn1"));
    m_ok = new QPushButton(QStringLiteral("确定&Y"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn2"));
    // In a dialog, buttons are auto-default, so Enter in a list would press one of them; this
    // turns that off.
    for (QPushButton *b : {create, m_ok})
        b->setAutoDefault(false);

    auto *lists = new QHBoxLayout;
    lists->addWidget(m_folders, 1);
    lists->addWidget(m_files, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(create);
    buttons->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_drives);
    layout->addLayout(lists);
    layout->addLayout(buttons);

    // activated comes only from a choice made by the user, so the setCurrentIndex() in
    // folderChosen() does not lead back into driveChosen() and throw the tree to the drive's root.
    connect(m_drives, &QComboBox::activated, this, &FolderPickDialog::driveChosen);
    connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this, &FolderPickDialog::folderChosen);
    connect(create, &QPushButton::clicked, this, &FolderPickDialog::newFolder);
    // Runs last because it uses both models and both views.
    setFolder(QDir::homePath());
}

QString FolderPickDialog::folder() const
{
    // Without a current index, the root path stands in, so callers get a non-empty path.
    const QModelIndex i = m_folders->currentIndex();
    return i.isValid() ? m_folderModel->filePath(i) : QDir::rootPath();
}

void FolderPickDialog::setFolder(const QString &path)
{
    QDir dir(path);
    while (!dir.exists() && dir.cdUp()) {
    }
    const QModelIndex i = m_folderModel->index(dir.absolutePath());
    m_folders->setCurrentIndex(i);
    m_folders->scrollTo(i);
    // Called directly as well, since currentChanged stays silent when the index is the one already
    // current.
    folderChosen();
}

QString FolderPickDialog::asChosen(const QString &folder)
{
    const QString text = QDir::toNativeSeparators(folder);
    // "D:\" becomes "D:", while a lone "/" is kept by the length test. Longer text that ends in a
    // separator is also cut to two characters, so pass other folders without a trailing separator.
    if (text.size() > 1 && text.endsWith(QDir::separator()))
        return text.left(2);
    return text;
}

void FolderPickDialog::driveChosen(int index) { setFolder(m_drives->itemData(index).toString()); }

void FolderPickDialog::folderChosen()
{
    const QString f = folder();
    // setRootPath() returns the index of the folder it was given, and that index limits the view
    // to this folder's files.
    m_files->setRootIndex(m_fileModel->setRootPath(f));
    // the drive box follows the folder: the volume that holds it
    const int drive = m_drives->findData(QStorageInfo(f).rootPath());
    // A volume that is not in the box, such as one mounted after the dialog was built, gives -1
    // and the box keeps its entry.
    if (drive >= 0)
        m_drives->setCurrentIndex(drive);
}

void FolderPickDialog::newFolder()
{
    QInputDialog ask(this);
    ask.setWindowTitle(QStringLiteral("新建文件夹"));
    ask.setLabelText(QStringLiteral("新文件夹名称："));
    ask.setObjectName(QStringLiteral("NewFolderInput"));
    if (Services::execDialog(&ask) != QDialog::Accepted)
        return;
    const QString name = ask.textValue().trimmed();
    if (name.isEmpty())
        return;
    const QDir here(folder());
    // Separators are refused before mkdir() runs, so the new folder can only land directly in the
    // shown one. mkdir() itself returns false for a name that already exists.
    if (name.contains(QLatin1Char('/')) || name.contains(QDir::separator()) || !here.mkdir(name)) {
        Services::notice(QStringLiteral("文件夹 %1 无法建立（名称不对、已经存在或没有写入权限）。")
                             .arg(QDir::toNativeSeparators(here.filePath(name))),
                         QStringLiteral("提示"), this);
        return;
    }
    // Makes the new folder current, so folder() returns it from here on.
    setFolder(here.filePath(name));
}
