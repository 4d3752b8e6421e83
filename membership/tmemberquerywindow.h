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
class QPushButton;
class QStatusBar;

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
    void search();       // "查询"
    void exportList();   // "导出Excel"

protected:
    // The window's own controls; all required but the ones that say null.
    struct Options {
        QLineEdit *nameField = nullptr;   // null: none
        QLineEdit *fromField = nullptr;   // the range and their ">>>" buttons
        QPushButton *fromButton = nullptr;
        QLineEdit *toField = nullptr;
        QPushButton *toButton = nullptr;
        QComboBox *staffField = nullptr;   // an editable box of staff names; null: none
        QPushButton *searchButton = nullptr, *exportButton = nullptr, *closeButton = nullptr;
        TListGrid *grid = nullptr;
        QStatusBar *statusBar = nullptr;   // null: no totals
        QStringList totalCaptions;         // one per total, in the statement's order
        bool datesRequired = false;        // "消费日期不能为空！" when one is empty
        QueryFn query;
    };

    // The controls the detail, points and staff windows share by name: Edit2 and Edit3
    // with BitBtn4 and BitBtn5, the staff box ComboBox1, BitBtn1 "查询", BitBtn2 "导出Excel",
    // BitBtn3 "返回", the grid DBGrid1.
    template <class Form>
    static Options staffBoxControls(Form *ui)
    {
        Options o;
        o.fromField = ui->Edit2;
        o.fromButton = ui->BitBtn4;
        o.toField = ui->Edit3;
        o.toButton = ui->BitBtn5;
        o.staffField = ui->ComboBox1;
        o.searchButton = ui->BitBtn1;
        o.exportButton = ui->BitBtn2;
        o.closeButton = ui->BitBtn3;
        o.grid = ui->DBGrid1;
        return o;
    }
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
