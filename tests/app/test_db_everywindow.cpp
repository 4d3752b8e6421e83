// Every window a menu item opens, held to what each must keep: Enter never presses a button
// by accident, and every field and list can be named by a screen reader.
#include "core/menutable.h"
#include "program/menutargets.h"
#include "program/tformmain.h"
#include "testenv.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QtTest>

namespace {
// Entries that open no window of their own.
const QStringList NoWindow{QStringLiteral("N9"), QStringLiteral("n22")};

bool insideCompound(const QWidget *w, const QWidget *top)
{
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

// What a window breaks, one line per control.
QStringList faultsOf(QWidget *top)
{
    QStringList faults;
    QSet<const QWidget *> labelled;
    for (const QLabel *l : top->findChildren<QLabel *>())
        if (l->buddy())
            labelled.insert(l->buddy());
    const bool dialog = qobject_cast<QDialog *>(top) != nullptr;
    for (const QPushButton *b : top->findChildren<QPushButton *>()) {
        if (b->isDefault())
            faults << QStringLiteral("%1: default button").arg(b->objectName());
        else if (dialog && b->autoDefault())
            faults << QStringLiteral("%1: presses on Enter (autoDefault)").arg(b->objectName());
    }
    for (QWidget *w : top->findChildren<QWidget *>()) {
        const bool field = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                           || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTextEdit *>(w)
                           || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w);
        if (!field || w->objectName().isEmpty() || insideCompound(w, top))
            continue;
        if (w->accessibleName().isEmpty() && !labelled.contains(w))
            faults << QStringLiteral("%1 (%2): no accessible name or buddy label")
                          .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    }
    // a date shown cut off reads as another date; with the focus in it, a date field may
    // bring up its ">>>" button and give up room
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    QList<QLineEdit *> dates;
    for (QLineEdit *e : top->findChildren<QLineEdit *>())
        if (e->isVisible() && date.match(e->text()).hasMatch() && !insideCompound(e, top))
            dates << e;
    for (QLineEdit *focused : std::as_const(dates)) {
        focused->setFocus();
        QApplication::processEvents();
        for (QLineEdit *e : std::as_const(dates)) {
            QStyleOptionFrame option;
            option.initFrom(e);
            const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).width();
            if (e->fontMetrics().horizontalAdvance(e->text()) + 4 > room)
                faults << QStringLiteral("%1: the date %2 does not fit (focus in %3)")
                              .arg(e->objectName(), e->text(), focused->objectName());
        }
    }
    faults.removeDuplicates();
    return faults;
}
}

class TestDbEveryWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void menuWindowsKeepEnterAndNames()
    {
        TestEnv env;
        TFormmain m;
        m.show();
        m.loginTimer()->stop();
        QStringList faults;
        int windows = 0;
        for (const MenuItemEntry &e : MenuTable::items()) {
            const QString name = QString::fromLatin1(e.name);
            if (MenuTable::isSeparator(e) || NoWindow.contains(name) || !MenuTargets::of(e.name))
                continue;
            const auto tagged = [&name](QStringList list) {
                for (QString &f : list)
                    f.prepend(name + QStringLiteral(" / "));
                return list;
            };
            bool modal = false;
            env.ui.dialogs << [&](QDialog *d) {   // checked while it is up
                modal = true;
                faults << tagged(faultsOf(d));
                return int(QDialog::Rejected);
            };
            m.menuItem(name)->trigger();
            if (!modal) {
                env.ui.dialogs.clear();
                QMdiSubWindow *sub = m.mdiArea()->activeSubWindow();
                if (!sub || !sub->widget())
                    continue;
                faults << tagged(faultsOf(sub->widget()));
            }
            ++windows;
            m.CloseAllChildren();
            QTRY_VERIFY(m.mdiArea()->subWindowList().isEmpty());
            env.ui.shown.clear();
        }
        QVERIFY(windows > 10);
        if (!faults.isEmpty())
            qWarning().noquote() << faults.join(QLatin1Char('\n'));
        QCOMPARE(faults.size(), 0);
    }
};

QTEST_MAIN(TestDbEveryWindow)
#include "test_db_everywindow.moc"
