#pragma once
#include "app/helpers/trecordeditor.h"

namespace Ui {
class TFormxzyg;
}

// The staff editor: enters new employees one after another (the trade and workshop stay for
// the next one of the same workshop), or changes the staff list's current employee.
class TFormxzyg : public TRecordEditor
{
    Q_OBJECT
public:
    explicit TFormxzyg(QWidget *parent = nullptr);
    ~TFormxzyg() override;

protected:
    void prepareForm(Mode mode) override;
    void clearForNext() override;
    bool beforeWrite() override;
    void adjustValues(QVariantMap &values, bool insert) override;

private:
    void setRules(Mode mode);

    Ui::TFormxzyg *ui;
    QString m_trade, m_workshop;   // of the last insert, for the next employee
    bool m_renamed = false;
};
