#pragma once
#include "core/files/importtext.h"
#include <QDialog>

namespace Ui {
class TFormdrgys8;
}

// The term import: reads process names and terms from the first sheet of a workbook.
class TFormdrgys8 : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdrgys8(QWidget *parent = nullptr);
    ~TFormdrgys8() override;

signals:
    void imported();   // rows were written; the list reruns its statement

public slots:
    void ImportProcessTerms();   // "导入工艺术语"
    void openTemplates();        // the "工艺术语导入格式" link

private:
    Ui::TFormdrgys8 *ui;
};
