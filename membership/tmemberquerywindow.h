#pragma once
#include "app/helpers/tlistgrid.h"
#include "core/membership/memberqueries.h"
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

// Base of the consumption, points and staff statistics windows: a date range that opens on
// the last 30 days with its ">>>" buttons, an optional name-or-card field and staff box, a
// query that lists into the grid and writes its totals into the status bar, export and close.
// A window states its controls, its query and its totals' captions; nothing is listed before
// the first "查询".
class TMemberQueryWindow : public QWidget
{
    Q_OBJECT
public:
    using QueryFn = std::function<MemberQueries::Query(const QSqlDatabase &, const MemberQueries::Filter &)>;

public slots:
    void search();        // "查询"
    void exportList();    // "导出Excel"

protected:
    struct Options {
        QString nameField;                  // a QLineEdit; empty: none
        QString fromField, fromButton;      // the range and their ">>>" buttons
        QString toField, toButton;
        QString staffField;                 // an editable QComboBox of staff names; empty: none
        QString searchButton, exportButton, closeButton;
        QString grid = QStringLiteral("DBGrid1");
        QString statusBar;                  // empty: no totals
        QStringList totalCaptions;          // one per total, in the statement's order
        bool datesRequired = false;         // "消费日期不能为空！" when one is empty
        QueryFn query;
    };

    // The names the detail, points and staff windows give their controls: Edit2 and Edit3
    // with BitBtn4 and BitBtn5, the staff box ComboBox1, BitBtn1 "查询", BitBtn2 "导出Excel",
    // BitBtn3 "返回".
    static Options staffBoxControls();
    // The columns a consumption or exchange row starts with: name, card, day, time, kind.
    static QList<TGridColumn> recordColumns();

    explicit TMemberQueryWindow(QWidget *parent = nullptr);
    // After setupUi and the grid's columns.
    void setOptions(const Options &options);
    TListGrid *grid() const { return m_grid; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void firstShow();
    bool readDate(QLineEdit *field, QDate *date);
    void showTotals(const QList<double> &values);

    Options m_options;
    TListGrid *m_grid = nullptr;
    QLineEdit *m_name = nullptr, *m_from = nullptr, *m_to = nullptr;
    QComboBox *m_staff = nullptr;
    QList<QLabel *> m_totals;
    bool m_shown = false;
};

namespace MemberQueryText {
inline const QString NoDate = QStringLiteral("消费日期不能为空！");
}
