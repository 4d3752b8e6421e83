#pragma once
#include "app/folderpickdialog.h"

// Chooses the folder the program backs up into when it ends.
class TFormqdlj2 : public FolderPickDialog
{
    Q_OBJECT
public:
    explicit TFormqdlj2(QWidget *parent = nullptr);
    QString chosen() const { return asChosen(folder()); }
};
