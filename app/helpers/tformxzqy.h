#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the name of a new category beside or under the selected one.
class TFormxzqy : public QDialog
{
    Q_OBJECT
public:
    explicit TFormxzqy(QWidget *parent = nullptr);
    QLineEdit *Edit1;
    QLabel *lblNodeCaption;
    QLabel *lblParentCaption;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};
