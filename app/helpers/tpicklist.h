#pragma once
#include "core/lists/listquery.h"
#include <QObject>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QDialog;
class QLineEdit;
class TListGrid;

// A plain pick list over one table, for a dialog that owns a search field, a search button,
// a grid and "确定"/"取消": the dialog opens in the grid; the search lists the rows; a
// double-click, Enter on the grid or "确定" accepts the dialog on the current row, and
// nothing is accepted without one. The opener's way in is pickOne(): the rows matching what
// was typed, no dialog when there are none or one.
class TPickList : public QObject
{
    Q_OBJECT
public:
    struct Options {
        TListSource list;                   // its columns: every field the opener reads, iid first
        TListGrid *grid = nullptr;          // the owner's controls; the grid is required, the rest
        QLineEdit *searchField = nullptr;   // may be null
        QAbstractButton *searchButton = nullptr;
        QAbstractButton *okButton = nullptr;
        QAbstractButton *cancelButton = nullptr;
    };
    enum class Outcome {
        Failed,      // the list could not be read (the message was shown)
        NoMatch,     // nothing matches the text
        Chosen,      // one row matched, or the operator chose one
        Cancelled,   // the operator closed the dialog without a choice
    };

    TPickList(QDialog *owner, const Options &options);

    TListGrid *grid() const { return m_grid; }
    bool searchFor(const QString &text);   // false after showing why
    // The rows matching `text`: none, one (taken without showing the dialog) or more (the
    // dialog is shown and the operator chooses).
    Outcome pickOne(const QString &text);
    bool hasCurrentRow() const;
    QVariant currentValue(const QString &field) const;

public slots:
    void search();    // the search field's text
    void accept();    // on the current row only
    void refresh();   // the last statement again

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDialog *m_owner;
    Options m_options;
    TListGrid *m_grid;
};
