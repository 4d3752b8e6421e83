#pragma once
#include <QDialog>
#include <QImage>

class QStandardItemModel;
namespace Ui {
class TFormqttp;
}

// The pictures of one material: list, show, add from a file, rename, delete, save to a
// file and open the large preview.
class TFormqttp : public QDialog
{
    Q_OBJECT
public:
    explicit TFormqttp(QWidget *parent = nullptr);
    ~TFormqttp() override;

    Ui::TFormqttp *ui;
    QStandardItemModel *model() const { return m_model; }
    // The material whose pictures are shown (the hidden field editcp).
    void setMaterialCode(const QString &clbh);

public slots:
    void reload();
    void choosePicture();
    void showRow(int row);
    void addPicture();
    void deletePicture();
    void renamePicture();
    void download();
    void preview();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int currentIid() const;
    void setShown(const QByteArray &data);

    QStandardItemModel *m_model;
    QByteArray m_shown;   // data of the picture in Image1
};
