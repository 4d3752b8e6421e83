#pragma once
#include <QWidget>

namespace Ui {
class TFormxtcsh;
}

// Empties the business tables so the workshop can start again from blank lists.
class TFormxtcsh : public QWidget
{
    Q_OBJECT
public:
    explicit TFormxtcsh(QWidget *parent = nullptr);
    ~TFormxtcsh() override;

public slots:
    void initialise();   // spSkinButton1

private:
    Ui::TFormxtcsh *ui;
};
