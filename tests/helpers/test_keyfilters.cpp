/*
 * Feeds single characters to two key filters, both directly and through line edits, and then works
 * a date dialog as a user would. A filter takes its character by reference and turns a refused one
 * into a null character. The picker tests queue a closure in ui.dialogs before they call pickInto,
 * because the closure has to operate the dialog and hand back its result while that call is still
 * running. The remaining test drives a TBrDateForm directly, without the responder.
 */
#include "app/helpers/keyfilters.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "scriptedresponder.h"
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
// A window with a date field and the field after it, and the responder that answers the
// picker it opens.
struct DateCaller {
    ScriptedResponder ui;
    // Owns both line edits as their parent, so the raw pointers below are valid just as long as
    // this widget lives.
    QWidget owner;
    QLineEdit *field;
    QLineEdit *next;
    explicit DateCaller(const QString &text)
    {
        Services::setResponder(&ui);
        field = new QLineEdit(text, &owner);
        next = new QLineEdit(&owner);
        owner.show();
    }
    // The destructor body runs before the members are destroyed, so Services drops its pointer to
    // ui while ui still exists.
    ~DateCaller() { Services::setResponder(nullptr); }
};
}

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestKeyFilters : public QObject
{
    Q_OBJECT
private slots:
    void filterChars_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("digit");
        QTest::newRow("digit") << QChar('7') << true << true;
        QTest::newRow("minus") << QChar('-') << true << true;
        QTest::newRow("point") << QChar('.') << true << true;
        QTest::newRow("backspace") << QChar(8) << true << true;
        // The one row on which the two filters disagree: the digit filter lets Escape by, the
        // numeric filter does not.
        QTest::newRow("escape") << QChar(27) << false << true;
        QTest::newRow("letter") << QChar('a') << false << false;
        QTest::newRow("blank") << QChar(' ') << false << false;
        QTest::newRow("enter") << QChar(13) << false << false;
        QTest::newRow("comma") << QChar(',') << false << false;
    }
    void filterChars()
    {
        QFETCH(QChar, key);
        QFETCH(bool, numeric);
        QFETCH(bool, digit);
        // Each filter gets its own copy, since a refusal by the first would otherwise hand a null
        // character to the second.
        QChar n = key, d = key;
        NumericKeyFilter(n);
        DigitKeyFilter(d);
        QCOMPARE(!n.isNull(), numeric);
        QCOMPARE(!d.isNull(), digit);
    }

    // Typed as a user would: only the allowed characters reach the field, in any order.
    void typingIntoNumberField()
    {
        QLineEdit field;
        KeyFilter::installNumeric(&field);
        field.show();
        // Characters are judged singly, not as a number: a, the blank and x drop out, while the
        // second minus and the second point stay, which leaves "12-.-3.".
        QTest::keyClicks(&field, QStringLiteral("1a2 -.x-3."));
        QCOMPARE(field.text(), QStringLiteral("12-.-3."));
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.text(), QStringLiteral("12-.-3"));
        // editing keys that type nothing still work
        QTest::keyClick(&field, Qt::Key_Home);
        QTest::keyClick(&field, Qt::Key_Delete);
        QCOMPARE(field.text(), QStringLiteral("2-.-3"));
    }

    void escapePassesOnlyTheDigitFilter()
    {
        // QDialog rejects itself when an Escape reaches it from a child that did not consume the
        // key, so the visibility of each dialog shows whether its filter let the key through.
        QDialog numericDialog, digitDialog;
        auto *n = new QLineEdit(&numericDialog);
        auto *d = new QLineEdit(&digitDialog);
        KeyFilter::installNumeric(n);
        KeyFilter::installDigit(d);
        numericDialog.show();
        digitDialog.show();
        n->setFocus();
        QTest::keyClick(n, Qt::Key_Escape);
        QVERIFY(numericDialog.isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(!digitDialog.isVisible());
        QCOMPARE(digitDialog.result(), int(QDialog::Rejected));
    }

    void pickerWritesPickedDate()
    {
        DateCaller caller(QStringLiteral("old"));
        // Binds the four members of DateCaller by position, so reordering or adding members there
        // breaks this line.
        auto &[ui, owner, field, next] = caller;
        QString shownParts;
        ui.dialogs << [&shownParts](QDialog *d) {
            auto *cal = d->findChild<QCalendarWidget *>(QStringLiteral("Calendar"));
            cal->setSelectedDate(QDate(2024, 3, 3));
            // Read after the date was set, so the labels must have followed the calendar. They
            // show the month and day unpadded, 2024|3|3|, while the field receives 2024-03-03.
            for (const char *part : {"nf", "yf", "rq"})
                shownParts += d->findChild<QLabel *>(QLatin1String(part))->text() + QLatin1Char('|');
            d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            return d->result();
        };
        QVERIFY(TBrDateForm::pickInto(&owner, field, next));
        QCOMPARE(field->text(), QStringLiteral("2024-03-03"));
        QCOMPARE(shownParts, QStringLiteral("2024|3|3|"));

        // closed with "关闭&C ": the field stays as it was
        ui.dialogs << [](QDialog *d) {
            auto *close = d->findChild<QPushButton *>(QStringLiteral("cancelBtn"));
            if (close->text() != QStringLiteral("关闭&C "))
                return -1;
            close->click();
            return d->result();
        };
        QVERIFY(!TBrDateForm::pickInto(&owner, field, next));
        QCOMPARE(field->text(), QStringLiteral("2024-03-03"));
        QVERIFY(ui.unexpected.isEmpty());
    }

    // Enter, Enter from the calendar picks the date; so does a double-click on a day. The
    // buttons stay out of the default-button game.
    void pickerEnterAndDoubleClick_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Enter, Enter") << false;
        QTest::newRow("double-click") << true;
    }
    void pickerEnterAndDoubleClick()
    {
        QFETCH(bool, doubleClick);
        DateCaller caller(QStringLiteral("2023-12-31"));
        auto &[ui, owner, field, next] = caller;
        // The bare return in QVERIFY does not fit a closure that returns int, so the finding is
        // carried out in this flag and verified after pickInto.
        bool noDefault = true;
        ui.dialogs << [&](QDialog *d) {
            for (QPushButton *b : d->findChildren<QPushButton *>())
                noDefault = noDefault && !b->autoDefault() && !b->isDefault();
            auto *cal = d->findChild<QCalendarWidget *>(QStringLiteral("Calendar"));
            cal->setSelectedDate(QDate(2024, 3, 3));
            d->activateWindow();
            // Without an active window there may be no focus widget, and the key clicks below
            // would have no target.
            if (!QTest::qWaitForWindowActive(d))
                return -1;
            cal->setFocus();
            if (doubleClick) {
                auto *view = cal->findChild<QTableView *>();
                // The current index of the inner table is the cell of the selected day. visualRect
                // gives viewport coordinates, which is why the double-click goes to the viewport.
                const QRect cell = view->visualRect(view->currentIndex());
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            } else {
                // The first Return only moves the focus to OKBtn and the second presses it, so the
                // focus widget has to be asked for again each time.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            return d->result();
        };
        QVERIFY(TBrDateForm::pickInto(&owner, field, next));
        QCOMPARE(field->text(), QStringLiteral("2024-03-03"));
        QVERIFY(noDefault);
        QVERIFY(ui.unexpected.isEmpty());
    }

    void pickerButtonsAndKeys()
    {
        TBrDateForm picker;
        picker.setWindowTitle(picker.windowTitle());
        QCOMPARE(picker.windowTitle(), QStringLiteral("选择日期"));
        auto *cal = picker.findChild<QCalendarWidget *>(QStringLiteral("Calendar"));
        QCOMPARE(cal->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(cal->selectedDate(), QDate::currentDate());
        // The 31st is chosen to show the day being cut to the month's length: 2024-01-31 goes to
        // 02-29, a year back to 2023-02-28, a year on to 2024-02-28, a month back to 01-28. Each
        // step starts from the date last reached, so the lost days do not return.
        cal->setSelectedDate(QDate(2024, 1, 31));
        auto click = [&](const char *name) { picker.findChild<QPushButton *>(QLatin1String(name))->click(); };
        click("NextMonthBtn");
        QCOMPARE(picker.GetPickedDate(), QDate(2024, 2, 29));
        click("prioryear");
        QCOMPARE(picker.GetPickedDate(), QDate(2023, 2, 28));
        click("nextyear");
        click("PrevMonthBtn");
        QCOMPARE(picker.GetPickedDate(), QDate(2024, 1, 28));
        // The element type is deduced from the first entry alone, so that one must spell out
        // std::pair; the braced ones after it convert to it.
        for (auto [name, caption] : {std::pair{"prioryear", "上年&P"},
                                     {"nextyear", "下年&N"},
                                     {"PrevMonthBtn", "上月&S"},
                                     {"NextMonthBtn", "下月&X"},
                                     {"OKBtn", "确定&Y"}})
            QCOMPARE(picker.findChild<QPushButton *>(QLatin1String(name))->text(), QString::fromUtf8(caption));

        // Enter on the calendar moves to "确定&Y" instead of closing
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        cal->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(picker.isVisible());
        QCOMPARE(QApplication::focusWidget(), picker.findChild<QPushButton *>(QStringLiteral("OKBtn")));
        // Escape closes with the cancel result
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!picker.isVisible());
        QCOMPARE(picker.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestKeyFilters)
#include "test_keyfilters.moc"
