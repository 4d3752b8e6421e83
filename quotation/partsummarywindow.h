#pragma once
#include "app/helpers/tlistgrid.h"
#include "core/quotation/partquotehistory.h"
#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QStatusBar;

// Base of the two summary windows of a product's quotation: the price-basis label, the list
// grid on the summary's select, four status panels (caption, total, caption, total), the
// export and "返回".
class TPartSummaryWindow : public QDialog
{
    Q_OBJECT
public:
    QString panelText(int panel) const;   // 1 … 4

protected:
    struct Controls {
        QLabel *lts;
        QPushButton *exportButton, *closeButton;
        TListGrid *grid;
        QStatusBar *status;
    };
    using Compute = bool (PartQuoteHistory::*)(const QString &, const QString &, PartQuoteSummary *);

    explicit TPartSummaryWindow(QWidget *parent);
    void setControls(const Controls &c, const QString &firstCaption, const QString &secondCaption);
    // The grid's columns, titled for the basis.
    virtual QList<TGridColumn> columns(bool outside) const = 0;
    // Label, titles, rows and totals of the summary; false (said) when the grid cannot read it.
    bool present(const PartQuoteSummary &s);

    // The whole button event: the summary of the product at the basis; nothing to sum is
    // said and no window opens.
    template <class W>
    static void showSummary(QWidget *parent, Compute compute, const QString &cpbh, const QString &basis)
    {
        PartQuoteSummary s;
        if (!summarize(parent, compute, cpbh, basis, &s))
            return;
        W w(parent);
        if (w.present(s))
            w.showModal();
    }

private:
    static bool summarize(QWidget *parent, Compute compute, const QString &cpbh, const QString &basis,
                          PartQuoteSummary *out);
    void showModal();

    Controls m_c{};
    QList<QLabel *> m_panels;
};
