#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for the new caption of a category.
class TFormxgt : public QDialog
{
    Q_OBJECT
public:
    explicit TFormxgt(QWidget *parent = nullptr);
    QLineEdit *Edit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};
