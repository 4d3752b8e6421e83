#pragma once
#include "reference/tformdcwgjxx.h"
#include <QDialog>

class TCategoryBrowser;
struct TCategorySelection;
class QSqlRecord;
namespace Ui {
class TFormdcwgxx;
}

// The purchased-part lookup: the parts beside their category tree, a search on code, name
// and mnemonic; "选择" (or a double-click, or Enter on a row) hands the current part back to
// the opener. The opener may offer "新增", "修改" and "返回" to enter and change parts.
class TFormdcwgxx : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdcwgxx(QWidget *parent = nullptr);
    ~TFormdcwgxx() override;

    // "新增", "修改" and "返回": hidden unless the opener lets the operator change parts.
    void setEditButtonsVisible(bool visible);
    // The part chosen; valid after the dialog was accepted.
    TPurchasedPartChoice chosen() const { return m_chosen; }
    TCategoryBrowser *browser() const { return m_browser; }

public slots:
    void choose();   // "选择"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openEditor(const TCategorySelection &s, const QSqlRecord *row);   // none: a new part

    Ui::TFormdcwgxx *ui;
    TCategoryBrowser *m_browser;
    TPurchasedPartChoice m_chosen;
};
