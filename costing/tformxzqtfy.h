#pragma once
#include "core/costing/coststore.h"
#include <QDialog>

namespace Ui {
class TFormxzqtfy;
class TFormxzfymc;
}

// "编辑其它费用": adds other-cost lines to the current product, one per "保存", and stays open
// for the next; the names come from the item list, or are typed.
class TFormxzqtfy : public QDialog
{
    Q_OBJECT
public:
    explicit TFormxzqtfy(QWidget *parent = nullptr);
    ~TFormxzqtfy() override;
    void setProduct(const CostProduct &product) { m_product = product; }

signals:
    void saved(int iid);

public slots:
    void iniClick();       // emptied for the next line
    void BitBtn1Click();   // "添加费用项目"
    void BitBtn2Click();   // "保存"

private:
    void fillNames();

    Ui::TFormxzqtfy *ui;
    CostProduct m_product;
};

// "添加费用项目": the names offered for other costs.
class TFormxzfymc : public QDialog
{
    Q_OBJECT
public:
    explicit TFormxzfymc(QWidget *parent = nullptr);
    ~TFormxzfymc() override;

public slots:
    void BitBtn1Click();   // "保存"
    void BitBtn2Click();   // "删除"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();

    Ui::TFormxzfymc *ui;
};
