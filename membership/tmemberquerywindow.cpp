/*
 * Runs the shared life of the query windows. setOptions wires a subclass's controls, the first
 * show fills in the dates and staff names, and search() turns the fields into a filter, lists the
 * rows and then reads the totals. A subclass has to call setOptions in its constructor, because
 * the event handlers and slots use the grid and date fields without a null check.
 */
#include "membership/tmemberquerywindow.h"
#include "app/helpers/accessiblenames.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "app/helpers/tdatebutton.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/appconst.h"
#include "core/data/clock.h"
#include "core/reference/staffstore.h"
#include "core/data/numbertext.h"
#include "core/data/tdbhouse.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

TMemberQueryWindow::TMemberQueryWindow(QWidget *parent) : QWidget(parent) {}

QList<TGridColumn> TMemberQueryWindow::recordColumns()
{
    return {
        {.field = QStringLiteral("khxm"), .caption = QStringLiteral("客户姓名"), .width = 90},
        {.field = QStringLiteral("khkh"), .caption = QStringLiteral("客户卡号"), .width = 90},
        {.field = QStringLiteral("rq"), .caption = QStringLiteral("日期"), .width = 90, .kind = TGridKind::Date},
        {.field = QStringLiteral("sj"), .caption = QStringLiteral("时间"), .width = 70},
        {.field = QStringLiteral("czlx"), .caption = QStringLiteral("操作类型"), .width = 80},
    };
}

// A missing required control ends the program at once, so later code can rely on these pointers.
// Call it once per window: a second call would add the status labels and button connections again.
void TMemberQueryWindow::setOptions(const Options &o)
{
    m_options = o;
    if (!o.grid || !o.fromField || !o.fromButton || !o.toField || !o.toButton || !o.searchButton || !o.exportButton
        || !o.closeButton)
        qFatal("%s: a query window without one of its required controls", qPrintable(objectName()));
    m_grid = o.grid;
    m_name = o.nameField;
    m_from = o.fromField;
    m_to = o.toField;
    m_staff = o.staffField;
    NameComboTexts(this);
    new TDateButton(m_from, o.fromButton, m_to);
    new TDateButton(m_to, o.toButton);
    if (QStatusBar *status = o.statusBar) {
        for (int i = 0; i < o.totalCaptions.size(); ++i) {
            status->addWidget(new QLabel(o.totalCaptions[i], status));
            auto *value = new QLabel(status);
            // Numbered from 1: in a status bar named sb1 the value labels are sb1Total1, sb1Total2
            // and so on.
            value->setObjectName(status->objectName() + QStringLiteral("Total%1").arg(i + 1));
            value->setMinimumWidth(100);
            m_totals << value;
            status->addWidget(value);
        }
    }
    connect(o.searchButton, &QPushButton::clicked, this, &TMemberQueryWindow::search);
    connect(o.exportButton, &QPushButton::clicked, this, &TMemberQueryWindow::exportList);
    connect(o.closeButton, &QPushButton::clicked, this, &QWidget::close);
}

// A widget can get several show events in its life. The flag lets only the first one set the
// defaults, so later ones do not overwrite what the user typed.
void TMemberQueryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

// Only the grid is cleared. The filter fields and m_shown stay, so the same window shown again
// keeps its last filter.
void TMemberQueryWindow::closeEvent(QCloseEvent *event)
{
    m_grid->clear();
    QWidget::closeEvent(event);
}

void TMemberQueryWindow::firstShow()
{
    const QDate today = Clock::today();
    // On 31 March the range opens as 1 March to 31 March.
    m_from->setText(today.addDays(-30).toString(AppConst::DateFormat));
    m_to->setText(today.toString(AppConst::DateFormat));
    if (m_name)
        m_name->clear();
    if (m_staff) {
        StaffStore staff(dbhouse->adoacccon());
        const QStringList names = staff.names();
        if (staff.lastDbError().isError())
            DbFailure::show(QStringLiteral("读取员工名单"), staff.lastDbError(), this);
        m_staff->clear();
        m_staff->addItems(names);
        // Adding items to an empty combo box selects the first one. Without this reset the first
        // search would be limited to that employee.
        m_staff->setCurrentIndex(-1);
        m_staff->setEditText(QString());
    }
}

// A blank field succeeds with a null date, meaning no limit was entered. Text that does not parse
// is reported, gets the focus and returns false, which ends the search.
bool TMemberQueryWindow::readDate(QLineEdit *field, QDate *date)
{
    const QString text = field->text().trimmed();
    *date = QDate();
    if (text.isEmpty())
        return true;
    *date = QDate::fromString(text, AppConst::DateFormat);
    if (date->isValid())
        return true;
    // named as its label names it
    QString caption = field->accessibleName();
    // The label whose buddy is this field gives the name used in the message; the accessible name
    // serves when there is none.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->buddy() == field)
            caption = l->text().trimmed();
    Services::error(QStringLiteral("“%1”不是有效的日期：%2").arg(caption, text), this);
    field->setFocus();
    return false;
}

void TMemberQueryWindow::search()
{
    if (m_options.datesRequired && (m_from->text().trimmed().isEmpty() || m_to->text().trimmed().isEmpty())) {
        Services::info(MemberQueryText::NoDate, this);
        return;
    }
    MemberQueries::Filter f;
    // The || stops at the first bad date, so the user gets one message at a time.
    if (!readDate(m_from, &f.from) || !readDate(m_to, &f.to))
        return;
    if (m_name)
        f.nameOrCard = m_name->text().trimmed();
    if (m_staff)
        f.staff = m_staff->currentText().trimmed();
    QSqlDatabase db = dbhouse->adoacccon();
    const MemberQueries::Query q = m_options.query(db, f);
    // When the listing fails, the totals are blanked so that sums from an earlier search do not
    // stay on screen, and the totals statement is not run.
    if (!m_grid->setQuery(db, q.list.sql, q.list.values)) {
        DbFailure::show(QStringLiteral("查询"), m_grid->lastDbError(), this);
        showTotals({});
        return;
    }
    // Without a status bar there are no value labels, so the totals statement is skipped.
    if (q.totals.sql.isEmpty() || m_totals.isEmpty())
        return;
    QList<double> values;
    DbError error;
    if (!MemberQueries::readTotals(db, q.totals, &values, &error)) {
        DbFailure::show(QStringLiteral("合计"), error, this);
        showTotals({});
        return;
    }
    showTotals(values);
}

// Labels beyond the end of the list are blanked, so an empty list clears them all.
void TMemberQueryWindow::showTotals(const QList<double> &values)
{
    for (int i = 0; i < m_totals.size(); ++i)
        m_totals[i]->setText(i < values.size() ? NumberText(values[i]) : QString());
}

void TMemberQueryWindow::exportList()
{
    // Does nothing before the first search or when the search found no rows.
    if (m_grid->isOpen() && m_grid->rowCount() > 0)
        ExportGridToExcel(m_grid);
}
