#pragma once
#include "app/helpers/tpicklist.h"
#include <QDialog>
#include <QString>

class TListGrid;
namespace Ui {
class TFormdcwgjxx;
}

// A purchased part a lookup or pick list hands back to its opener.
struct TPurchasedPartChoice {
    int iid = 0;
    QString wlbh, wlmc, xh, gg, dw, gysmc;
    double dj = 0;
    // The grid's current row (empty when it has none).
    static TPurchasedPartChoice fromGrid(const TListGrid *grid);
};

// The purchased-part pick list: the parts whose code, name or mnemonic contain what a line
// editor's code field holds, for the operator to choose one when there is more than one.
class TFormdcwgjxx : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdcwgjxx(QWidget *parent = nullptr);
    ~TFormdcwgjxx() override;

    // The parts matching `typed`: none (the opener says so), one (taken at once) or more
    // (the dialog is shown); the part is then chosen().
    TPickList::Outcome pickOne(const QString &typed);
    TPurchasedPartChoice chosen() const;
    TPickList *pickList() const { return m_pick; }

private:
    Ui::TFormdcwgjxx *ui;
    TPickList *m_pick;
};
