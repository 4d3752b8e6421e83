#pragma once
#include "app/helpers/trecordeditor.h"

namespace Ui {
class TFormxzgysy;
}

// The new-term dialog: adds a common term to a process name; stays open for the next one.
class TFormxzgysy : public TRecordEditor
{
    Q_OBJECT
public:
    explicit TFormxzgysy(QWidget *parent = nullptr);
    ~TFormxzgysy() override;

    // The process names to choose from (nothing chosen), fields empty, today's date.
    void prepareNew(const QStringList &processNames);

protected:
    bool beforeWrite() override;
    void adjustValues(QVariantMap &values, bool insert) override;
    void clearForNext() override;

private:
    Ui::TFormxzgysy *ui;
    QString m_process;   // chosen at the last save; stays chosen for the next term
};
