#pragma once
#include <QDialog>

namespace Ui {
class TFormdrwgj;
}

// The import of products' purchased-part lines from a workbook: each row names its product
// in column K and replaces that product's lines with the same name and code.
class TFormdrwgj : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdrwgj(QWidget *parent = nullptr);
    ~TFormdrwgj() override;

public slots:
    void ImportProductPurchasedParts();   // "导入外购件"

private:
    Ui::TFormdrwgj *ui;
};
