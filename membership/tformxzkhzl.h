#pragma once
#include "app/helpers/trecordeditor.h"

namespace Ui {
class TFormxzkhzl;
}

// The member editor: a new member gets the next member number, drawn afresh at save when
// another desk took it meanwhile; a changed member keeps its number and its totals.
class TFormxzkhzl : public TRecordEditor
{
    Q_OBJECT
public:
    explicit TFormxzkhzl(QWidget *parent = nullptr);
    ~TFormxzkhzl() override;

    static inline const QString BadBirthday =
        QStringLiteral("生日格式输入有错误格式为,长度应为5：08-20表示8月20号生日");

protected:
    void prepareForm(Mode mode) override;
    void clearForNext() override;
    bool beforeWrite() override;
    void adjustValues(QVariantMap &values, bool insert) override;

private:
    bool proposeNumber();

    Ui::TFormxzkhzl *ui;
};
