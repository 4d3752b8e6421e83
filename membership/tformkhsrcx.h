#pragma once
#include <QWidget>

namespace Ui {
class TFormkhsrcx;
}

// The members born on a given day, so that greetings can be sent to them.
class TFormkhsrcx : public QWidget
{
    Q_OBJECT
public:
    explicit TFormkhsrcx(QWidget *parent = nullptr);
    ~TFormkhsrcx() override;

    static inline const QString NoBirthday = QStringLiteral("请输入生日日期格式如：08-10");
    static inline const QString BadBirthday = QStringLiteral("请输入生日格式不对");
    static inline const QString NoneFound = QStringLiteral("没有查询到您需要的数据！");

public slots:
    void search();       // "查询"
    void exportList();   // "导出Excel"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::TFormkhsrcx *ui;
};
