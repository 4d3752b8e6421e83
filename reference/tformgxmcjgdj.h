#pragma once
#include <QWidget>

namespace Ui {
class TFormgxmcjgdj;
}
class QSqlRecord;
class TCategoryBrowser;
struct TCategorySelection;

// The process price list: machining processes and their unit prices beside the process
// category tree; opens the process editor.
class TFormgxmcjgdj : public QWidget
{
    Q_OBJECT
public:
    explicit TFormgxmcjgdj(QWidget *parent = nullptr);
    ~TFormgxmcjgdj() override;

private:
    void openEditor(const TCategorySelection &s, const QSqlRecord *row);

    Ui::TFormgxmcjgdj *ui;
    TCategoryBrowser *m_browser;
};
