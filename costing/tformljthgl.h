#pragma once
#include <QDialog>
#include <QVariantMap>

namespace Ui {
class TFormljthgl;
}

// The drawings of a product's parts: lists them per part, adds a file as a stored copy in the
// product's drawings folder, opens a file or the folder, deletes a file.
class TFormljthgl : public QDialog
{
    Q_OBJECT
public:
    explicit TFormljthgl(QWidget *parent = nullptr);
    ~TFormljthgl() override;

    // `product`: cpbh, cpmc, khmc; `part`: a row of the parts list.
    void prepare(const QVariantMap &product, const QVariantMap &part);

public slots:
    void DBGridEh1CellClick();   // another part
    void AddPartDrawing();       // "添加文件"
    void DeletePartDrawing();    // "删除文件"
    void BitBtn3Click();         // "打开文件"
    void BitBtn4Click();         // "打开文件所在目录"

private:
    void showPart(const QVariantMap &part);
    void loadDrawings();
    bool hasDrawing() const;

    Ui::TFormljthgl *ui;
};
