#pragma once
#include "app/helpers/trecordeditor.h"

class QSqlRecord;
class TCategoryBrowser;
struct TCategorySelection;
namespace Ui {
class TFormxzddkh;
}

// The customer editor: enters new customers under the category chosen by its opener, or
// changes one customer; saves by customer code.
class TFormxzddkh : public TRecordEditor
{
    Q_OBJECT
public:
    explicit TFormxzddkh(QWidget *parent = nullptr);
    ~TFormxzddkh() override;

    // A change shows the category only when the opener asks (the pick dialog does).
    void setCategoryShownOnEdit(bool shown) { m_categoryShownOnEdit = shown; }

    // Runs the editor modally for the opener's browser: a new customer under the selected
    // category (no row), or a change of `row`; every save re-reads the browser's list.
    static void run(QWidget *opener, TCategoryBrowser *browser, const TCategorySelection &s, const QSqlRecord *row,
                    bool categoryShownOnEdit);

protected:
    void prepareForm(Mode mode) override;
    bool beforeWrite() override;
    void adjustValues(QVariantMap &values, bool insert) override;
    std::unique_ptr<RecordStore> openStore() override;

private:
    static SaveRules rules(Mode mode);

    Ui::TFormxzddkh *ui;
    bool m_categoryShownOnEdit = false;
};
