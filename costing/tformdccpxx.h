#pragma once
#include <QDialog>
#include <QVariantMap>

namespace Ui {
class TFormdccpxx;
}

// The product pick dialog of the copies from a similar product: every product, or those
// whose code or name contains the typed text; "确定" hands the current one back.
class TFormdccpxx : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdccpxx(QWidget *parent = nullptr);
    ~TFormdccpxx() override;

    // Lists the products (all for an empty text); false when the read failed (said).
    bool offer(const QString &text = QString());
    // The chosen product's djh, cpbh, cpmc, cplb, ddbh, khmc; valid after accept.
    QVariantMap chosen() const { return m_chosen; }

public slots:
    void BitBtn3Click();   // "查询"
    void choose();         // "确定"

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TFormdccpxx *ui;
    QVariantMap m_chosen;
};
