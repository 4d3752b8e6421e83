#pragma once
#include <QDialog>

namespace Ui {
class TFormdxts;
}

// Asks for the text of a message to members, and for a batch how many of the listed
// members it goes to.
class TFormdxts : public QDialog
{
    Q_OBJECT
public:
    explicit TFormdxts(QWidget *parent = nullptr);
    ~TFormdxts() override;

    static constexpr int MaxTextLength = 600;
    static constexpr int AllMembers = 90000;

    // One member: who it goes to, and the default text.
    void prepareSingle(const QString &card, const QString &name, const QString &text);
    // Several members: the default text, and the count box shown.
    void prepareBatch(const QString &text);

    // After "确定": the typed text; empty after "取消".
    QString text() const;
    // How many listed members a batch goes to: the typed count (empty: 1) or all of them.
    int count() const;

private:
    void limitText();
    void updateCountField();

    Ui::TFormdxts *ui;
};
