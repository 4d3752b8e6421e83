#pragma once
#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QListView;
class QPushButton;
class QTreeView;

// The folder dialogs of the backup window: a drive box, the folders of the chosen drive, the
// database files of the chosen folder and "新建文件夹".
class FolderPickDialog : public QDialog
{
    Q_OBJECT
public:
    FolderPickDialog(const QString &title, QWidget *parent = nullptr);

    // The folder shown in the folder list.
    QString folder() const;
    void setFolder(const QString &path);
    // The folder as the backup window takes it: a drive's root folder is cut to the drive
    // letter and colon.
    static QString asChosen(const QString &folder);

public slots:
    void newFolder();   // BitBtn1

protected:
    QPushButton *m_ok;   // BitBtn2, closes with Yes

private:
    void driveChosen(int index);
    void folderChosen();

    QComboBox *m_drives;
    QTreeView *m_folders;
    QListView *m_files;
    QFileSystemModel *m_folderModel;
    QFileSystemModel *m_fileModel;
};
