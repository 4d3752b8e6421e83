#pragma once
#include <QWidget>

class QLabel;
class TListGrid;
namespace Ui {
class TFormygcx;
}

// The staff list: search by name, mnemonic and contact, add, change, delete and export.
class TFormygcx : public QWidget
{
    Q_OBJECT
public:
    explicit TFormygcx(QWidget *parent = nullptr);
    ~TFormygcx() override;

public slots:
    void search();        // BitBtn1, also "查询"
    void newStaff();      // "新增"
    void editStaff();     // "修改"
    void deleteStaff();   // "删除"
    void exportList();    // "导出Excel"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool hasRows() const;
    // Runs the list's statement again and writes the count.
    void reopen();
    // Runs the current search again and puts the cursor on the row (its iid), else on
    // the last row.
    void reloadAt(int iid);

    Ui::TFormygcx *ui;
    QLabel *m_count = nullptr;
    bool m_shown = false;
};
