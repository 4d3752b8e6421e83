#pragma once
#include <QWidget>

namespace Ui {
class TFormgysygl;
}
class QLabel;

// The process terms: the workshop's common wordings per process name, listed by process,
// added, deleted, exported and imported from a workbook.
class TFormgysygl : public QWidget
{
    Q_OBJECT
public:
    explicit TFormgysygl(QWidget *parent = nullptr);
    ~TFormgysygl() override;

public slots:
    void search();        // "查询"
    void newTerm();       // "新增"
    void deleteTerm();    // "删除"
    void exportList();    // "导出Excel"
    void importTerms();   // "导入记录"
    void refreshList();   // the current statement again, after a save or an import

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::TFormgysygl *ui;
    QLabel *m_count;
    bool m_shown = false;
};
