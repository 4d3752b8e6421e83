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
    void prepare(const QStringList &processNames);

signals:
    void saved();   // a term was added; the list reruns its statement

public slots:
    void save();    // "保存"

private:
    Ui::TFormxzgysy *ui;
};
