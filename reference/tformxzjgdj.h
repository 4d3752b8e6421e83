#pragma once
#include "app/helpers/trecordeditor.h"
#include <QSqlRecord>

namespace Ui {
class TFormxzjgdj;
}

// The process editor: enters a new machining process with its unit price under the category
// chosen in the price list, or changes the list's current process.
class TFormxzjgdj : public TRecordEditor
{
    Q_OBJECT
public:
    explicit TFormxzjgdj(QWidget *parent = nullptr);
    ~TFormxzjgdj() override;

    // The base's, then the yes/no lists as a new process has them.
    void prepareNew();
    // The base's, then the yes/no lists from the row's flags, their rules and hint taking
    // effect on the form.
    void prepareEdit(const QSqlRecord &row);

    // The note a process with these yes/no texts ("是", "否" or none) is priced by; empty
    // when none of them holds.
    static QString priceHint(const QString &byWeight, const QString &heat, const QString &surface);
    static inline const QString NameTaken = QStringLiteral("已有名为“%1”的工序，不能改成这个名称！");

public slots:
    void loadUnits();   // "ini"
    void writeHint();   // "com"

protected:
    void prepareForm(Mode mode) override;
    bool beforeWrite() override;
    void adjustValues(QVariantMap &values, bool insert) override;
    void clearForNext() override;

private:
    void setYesNo(class QComboBox *list, const QString &text);

    Ui::TFormxzjgdj *ui;
    int m_editIid = 0;
    QString m_loadedName;   // to tell a rename
};
