#pragma once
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

namespace ImportText {
// rows the database refused: how many were written, how many not, then one line per row
inline const QString RowsFailed = QStringLiteral("导入完成：%1条已写入，%2行未能写入：\n%3");
inline const QString RowFailed = QStringLiteral("第%1行：%2");
}
