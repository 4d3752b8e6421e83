#pragma once
#include "costing/tproductlineswindow.h"

namespace Ui {
class TFormplgl;
}

// The auxiliary materials of a quotation's product, with their total: lines entered,
// changed, deleted and exported.
class TFormplgl : public TProductLinesWindow
{
    Q_OBJECT
public:
    explicit TFormplgl(QWidget *parent = nullptr);
    ~TFormplgl() override;

    // What the opener does: the window on the quotation's document number, shown modally;
    // refused (with a message) without one, since every product would then share one list.
    static void openFor(QWidget *parent, const QString &customer, const QString &cpbh, const QString &cpmc,
                        const QString &djh);
    inline static const QString NoDocument = QStringLiteral("没有单据号，不能管理辅料！请先保存报价单。");

protected:
    std::unique_ptr<TProductLineEditor> makeEditor(bool newLines) override;
    void exportGrid(TListGrid *grid) override;

private:
    Ui::TFormplgl *ui;
};
