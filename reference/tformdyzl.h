#pragma once
#include "core/files/importlayout.h"
#include "core/reference/referenceimport.h"
#include <QDialog>

namespace Ui {
class TFormdyzl;
}

// The reference list import: materials, processes, purchased parts, special-steel prices and
// process terms from workbooks laid out as the templates in the folder "导入模板" show.
class TFormdyzl : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdyzl(QWidget *parent = nullptr);
    ~TFormdyzl() override;

    // The question asked before an import of the list.
    static QString question(ReferenceImport::List list);

public slots:
    void importList(ReferenceImport::List list);
    void openTemplates(ImportLayout::Import sheet);

private:
    Ui::TFormdyzl *ui;
};
