#pragma once
#include <QWidget>

// The backup into the automatic backup folder when the program ends, page by page under a
// progress window; a failure is told. Skipped when the backup there is still current. The
// line for the status bar, when there is one (skipped, or stopped by the operator).
QString AutoBackup(QWidget *parent);

namespace Ui {
class TFormxtbf;
}

// Backup of the databases into a folder, restore of a backup for the administrator, and the
// folder the program backs up into when it ends.
class TFormxtbf : public QWidget
{
    Q_OBJECT
public:
    explicit TFormxtbf(QWidget *parent = nullptr);
    ~TFormxtbf() override;

public slots:
    void backup();               // spb1, BitBtn1
    void restore();              // spb2, BitBtn2
    void chooseBackupFolder();   // BitBtn4
    void chooseRestoreFile();    // BitBtn5
    void chooseAutoFolder();     // BitBtn151

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void kindChosen();
    void focusMoved(QWidget *now);
    void saveSettings();

    Ui::TFormxtbf *ui;
    bool m_shown = false;
    bool m_admin = false;
};
