#pragma once
#include <QWidget>

class TCategoryBrowser;
struct TCategorySelection;
class QSqlRecord;
namespace Ui {
class TFormycljgdy;
}

// The material price list: raw materials and their prices beside the material category
// tree; opens the material editor and the material pictures.
class TFormycljgdy : public QWidget
{
    Q_OBJECT
public:
    explicit TFormycljgdy(QWidget *parent = nullptr);
    ~TFormycljgdy() override;
    TCategoryBrowser *browser() const { return m_browser; }

public slots:
    void pictures();        // "图片管理"
    void setWeightMode();   // hidden BitBtn10

private:
    void openEditor(const TCategorySelection &s, const QSqlRecord *row);   // none: a new material

    Ui::TFormycljgdy *ui;
    TCategoryBrowser *m_browser;
};
