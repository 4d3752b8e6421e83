/*
 * Lets the operator pick one date in a modal calendar and writes it as text into a line edit. The
 * calendar holds the date: refreshParts copies it into the year, month and day labels, and the
 * four step buttons change it through moveMonths. pickInto runs a picker from creation to result,
 * and attachButton ties pickInto to a button that appears with its field's focus. An event filter
 * on the calendar and the push buttons handles Enter, which goes from the calendar to OKBtn and
 * from there accepts.
 */
#include "app/helpers/tbrdateform.h"
#include "core/data/appconst.h"
#include "app/helpers/services.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TBrDateForm::TBrDateForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("BrDateForm"));
    setWindowTitle(QStringLiteral("选择日期"));
    // a dialog border without title-bar buttons
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *top = new QHBoxLayout;
    // value is a reference to the member pointer, so each call below also sets nf, yf or rq.
    auto part = [&](const char *name, const QString &unit, QLabel *&value, const char *unitName) {
        value = new QLabel(this);
        value->setObjectName(QLatin1String(name));
        auto *u = new QLabel(unit, this);
        u->setObjectName(QLatin1String(unitName));
        top->addWidget(value);
        top->addWidget(u);
    };
    part("nf", QStringLiteral("年"), nf, "Label1");
    part("yf", QStringLiteral("月"), yf, "Label3");
    part("rq", QStringLiteral("日"), rq, "Label5");
    top->addStretch();

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setFirstDayOfWeek(Qt::Sunday);
    // Set before selectionChanged is connected, so the labels get this first date from the
    // refreshParts call at the end.
    Calendar->setSelectedDate(Services::today());
    Calendar->setAccessibleName(QStringLiteral("日期"));

    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // A push button in a QDialog is auto-default unless told otherwise, and the dialog could
        // then click it on an Enter pressed elsewhere.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *prioryear = button("prioryear", QStringLiteral("上年&P"));
    QPushButton *nextyear = button("nextyear", QStringLiteral("下年&N"));
    QPushButton *PrevMonthBtn = button("PrevMonthBtn", QStringLiteral("上月&S"));
    QPushButton *NextMonthBtn = button("NextMonthBtn", QStringLiteral("下月&X"));
    OKBtn = button("OKBtn", QStringLiteral("确定&Y"));
    cancelBtn = button("cancelBtn", QStringLiteral("关闭&C "));

    auto *nav = new QHBoxLayout;
    nav->addWidget(prioryear);
    nav->addWidget(PrevMonthBtn);
    nav->addWidget(NextMonthBtn);
    nav->addWidget(nextyear);
    auto *ok = new QHBoxLayout;
    ok->addStretch();
    ok->addWidget(OKBtn);
    ok->addWidget(cancelBtn);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Calendar);
    lay->addLayout(nav);
    lay->addLayout(ok);

    connect(prioryear, &QPushButton::clicked, this, [this] { moveMonths(-12); });
    connect(nextyear, &QPushButton::clicked, this, [this] { moveMonths(12); });
    connect(PrevMonthBtn, &QPushButton::clicked, this, [this] { moveMonths(-1); });
    connect(NextMonthBtn, &QPushButton::clicked, this, [this] { moveMonths(1); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TBrDateForm::refreshParts);
    // Enter is taken by the filter below, so this comes from a double-click
    connect(Calendar, &QCalendarWidget::activated, OKBtn, &QPushButton::click);

    // Key presses go to the widget that has the focus, which can be one of the calendar's inner
    // widgets, so these need the filter as well.
    Calendar->installEventFilter(this);
    for (QWidget *w : Calendar->findChildren<QWidget *>())
        w->installEventFilter(this);
    // no button is a default one, so Enter reaches the focused button through this filter
    for (QPushButton *b : {prioryear, nextyear, PrevMonthBtn, NextMonthBtn, OKBtn, cancelBtn})
        b->installEventFilter(this);
    refreshParts();
}

QDate TBrDateForm::GetPickedDate() const { return Calendar->selectedDate(); }

// The picker opens at today, whatever the field holds. A cancel changes neither the text nor the
// focus.
bool TBrDateForm::pickInto(QWidget *owner, QLineEdit *field, QWidget *next)
{
    TBrDateForm picker(owner);
    if (Services::execDialog(&picker) != QDialog::Accepted)
        return false;
    field->setText(picker.GetPickedDate().toString(AppConst::DateFormat));
    if (next)
        next->setFocus();
    return true;
}

namespace {
// Shows the button when the field gains the focus and hides it when the focus goes elsewhere. Qt
// has already set the new focus widget when FocusOut arrives, so a click that moves the focus to
// the button finds it there and leaves it visible. The field is the parent and deletes this
// object.
class DateButtonShower : public QObject
{
public:
    DateButtonShower(QLineEdit *field, QAbstractButton *button) : QObject(field), m_button(button) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_button->show();
        else if (event->type() == QEvent::FocusOut && QApplication::focusWidget() != m_button)
            m_button->hide();
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractButton *m_button;
};
}

// The field is the context of the connection, so the connection ends with it. The button is hidden
// after a cancel too, since pickInto's result is not looked at.
void TBrDateForm::attachButton(QLineEdit *field, QAbstractButton *button, QWidget *next)
{
    button->hide();
    field->installEventFilter(new DateButtonShower(field, button));
    QObject::connect(button, &QAbstractButton::clicked, field, [field, button, next] {
        pickInto(button->window(), field, next);
        button->hide();
    });
}

// Returning true keeps Enter from the watched widget. On a push button Enter clicks that button,
// so on NextMonthBtn it steps a month; on another watched widget it moves the focus to OKBtn.
// Other keys pass on.
bool TBrDateForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (auto *b = qobject_cast<QPushButton *>(watched))
                b->click();   // Enter, Enter from the calendar picks the date
            else
                OKBtn->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBrDateForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // With the focus on the calendar, the arrow keys move the date at once.
    Calendar->setFocus();
}

bool TBrDateForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        refreshParts();
    return QDialog::event(e);
}

void TBrDateForm::refreshParts()
{
    const QDate d = Calendar->selectedDate();
    nf->setText(QString::number(d.year()));
    yf->setText(QString::number(d.month()));
    rq->setText(QString::number(d.day()));
}

// Counts from the selected date, not from the page on show. addMonths shortens the day where a
// month is too short: 31 January plus 1 gives 28 or 29 February, and a further step keeps that 28
// or 29 in March. The new selection fires selectionChanged, which updates the labels.
void TBrDateForm::moveMonths(int months)
{
    const QDate d = Calendar->selectedDate().addMonths(months);
    Calendar->setSelectedDate(d);
    Calendar->setCurrentPage(d.year(), d.month());
}
