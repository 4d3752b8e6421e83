#pragma once
#include <QDialog>
#include <QVariantMap>

namespace Ui {
class TFormxgljsl;
}

// Changes the quantity of a part; its material line totals follow.
class TFormxgljsl : public QDialog
{
    Q_OBJECT
public:
    explicit TFormxgljsl(QWidget *parent = nullptr);
    ~TFormxgljsl() override;

    // `part`: a row of the parts list (djh, ljbh, ljmc, zsl).
    void prepare(const QString &cpbh, const QString &cpmc, const QVariantMap &part);

signals:
    void saved();

public slots:
    void ChangePartQuantity();   // "保存"

private:
    Ui::TFormxgljsl *ui;
};
