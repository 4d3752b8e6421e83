#pragma once
#include "app/folderpickdialog.h"

// Chooses the folder a backup goes to.
class Tqdljfm : public FolderPickDialog
{
    Q_OBJECT
public:
    explicit Tqdljfm(QWidget *parent = nullptr);
    // What goes into the backup window's folder field once the dialog closed with Yes.
    QString chosen() const { return m_chosen; }

private:
    void confirm();   // BitBtn2
    QString m_chosen;
};
