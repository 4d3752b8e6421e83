#pragma once
#include <QWidget>

class QTimer;
namespace Ui {
class TFormzxbz;
}

// The support page: product title, the supplier's contacts and links, and the upgrade button.
class TFormzxbz : public QWidget
{
    Q_OBJECT
public:
    explicit TFormzxbz(QWidget *parent = nullptr);
    ~TFormzxbz() override;

    // Pauses of the upgrade display, in ms (tests shorten them).
    static inline int upgradePauses[4] = {2000, 1000, 700, 500};

public slots:
    void BitBtn6Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void upgradeStep(int step);

    Ui::TFormzxbz *ui;
};
