#pragma once
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/tlistgrid.h"
#include "core/costing/coststore.h"
#include "core/lists/listquery.h"
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariantMap>

class QLineEdit;
class QPushButton;

// What the material and process pickers share: the price list's category tree, the list of
// the category clicked with its tick column, each tick written to the price table at once,
// every category click clearing the ticks of the whole table first, "选择" and "取消". The
// list shown when a pick closes comes back at the next opening, ticks and all.
class TPricePicker : public QDialog
{
    Q_OBJECT
public:
    ~TPricePicker() override;

    // The current product, shown above the list.
    void setProduct(const QString &cpbh, const QString &cpmc);
    // The ticked rows of the list as it stands, from first to last, with the columns a cost
    // line takes from them; none, with the error filled in, when they cannot be read.
    QList<QVariantMap> pickedRows(DbError *error) const;

protected:
    struct Setup {
        PriceList priceList;
        QString categoryTable;
        TListSource source;
        QList<TGridColumn> columns;
        QStringList picked;   // columns a cost line takes
        int *lastNode;        // the category listed by the last click; -1: none
    };
    // The controls both pickers' forms hold.
    struct Controls {
        TCategoryTree *tree;
        TListGrid *grid;
        QPushButton *ok, *cancel;   // "选择", "取消"
        QLineEdit *productCode, *productName;
        TCategoryBrowser::NodeLabels nodeLabels;
    };
    explicit TPricePicker(QWidget *parent = nullptr);
    // After setupUi: wires the form's controls (the same names in both pickers' forms).
    template <class Form>
    void init(const Setup &setup, Form *ui)
    {
        init(setup, Controls{ui->tree1,
                             ui->dbgrid1,
                             ui->BitBtn2,
                             ui->BitBtn3,
                             ui->Edit8,
                             ui->Edit1,
                             {ui->lblNodeCaption, ui->lblNodeIndex, ui->lblParentCaption, ui->lblParentIndex}});
    }
    void init(const Setup &setup, const Controls &controls);
    void showEvent(QShowEvent *event) override;

private:
    bool clearTicks();
    void tickToggled(int row, const QString &field, bool checked);

    Setup m_setup;
    Controls m_controls{};
    TCategoryBrowser *m_browser = nullptr;
    TListGrid *m_grid = nullptr;
    bool m_shown = false;
};
