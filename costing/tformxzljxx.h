#pragma once
#include <QDialog>

namespace Ui {
class TFormxzljxx;
}

// The part editor: adds parts to a product, one after another.
class TFormxzljxx : public QDialog
{
    Q_OBJECT
public:
    explicit TFormxzljxx(QWidget *parent = nullptr);
    ~TFormxzljxx() override;

    void prepareNew(const QString &cpbh, const QString &cpmc, const QStringList &planners);

signals:
    void saved();

public slots:
    void BitBtn1Click();   // "保存"
    void BitBtn4Click();   // find a part to take over
    void BitBtn8Click();   // "自动编号"

private:
    void chooseFile(class QLineEdit *field);

    Ui::TFormxzljxx *ui;
};
