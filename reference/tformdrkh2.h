#pragma once
#include "app/helpers/tcategorytree.h"
#include <QDialog>

namespace Ui {
class TFormdrkh2;
}

// Imports customers from the first sheet of a workbook into the category chosen in the
// customers window; an existing code updates that customer.
class TFormdrkh2 : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdrkh2(QWidget *parent = nullptr);
    ~TFormdrkh2() override;

    // The category new customers are filed under, as the customers window's tree chose it;
    // the node labels show it.
    void setCategory(const TCategorySelection &category);

public slots:
    void importCustomers();   // "导入客户资料"
    void openTemplates();     // "客户资料导入格式"

private:
    Ui::TFormdrkh2 *ui;
    TCategorySelection m_category;
};
