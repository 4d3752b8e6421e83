#pragma once
#include <QDialog>

namespace Ui {
class TFormxzddwj;
}

// Chooses a file to attach to a part, with its title and description.
class TFormxzddwj : public QDialog
{
    Q_OBJECT
public:
    explicit TFormxzddwj(QWidget *parent = nullptr);
    ~TFormxzddwj() override;

    void prepare(const QString &cpbh, const QString &partName);
    QString path() const;          // the chosen file's full path
    QString title() const;         // "文件名"
    QString description() const;   // "文件说明"

public slots:
    void BitBtn1Click();   // "选择文件"

private:
    Ui::TFormxzddwj *ui;
};
