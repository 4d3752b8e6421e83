// Every window a menu item opens, and every dialog those windows open, held to what each must
// keep: Enter never presses a button by accident, and a screen reader can name every field,
// list and button and reads the figures labels show.
#include "core/data/menutable.h"
#include "app/helpers/trecordeditor.h"
#include "app/helpers/trecordgrid.h"
#include "core/costing/productlinestore.h"
#include "core/files/importlayout.h"
#include "core/reference/customerstore.h"
#include "core/reference/processtermstore.h"
#include "core/reference/referenceimport.h"
#include "app/tdialogfm.h"
#include "app/tformqdlj2.h"
#include "app/tformqtcs2.h"
#include "app/tformxtbf.h"
#include "app/tformxtcsh.h"
#include "app/tformzxbz.h"
#include "app/tmmlr1_fm.h"
#include "app/tqdljfm.h"
#include "app/tuserfm.h"
#include "app/tyhsqglfm.h"
#include "costing/tformbjpl.h"
#include "costing/tformbjwgj.h"
#include "costing/tformcpgl.h"
#include "costing/tformdccpxx.h"
#include "costing/tformdcljxx.h"
#include "costing/tformdrwgj.h"
#include "costing/tformgygl2.h"
#include "costing/tformkbts.h"
#include "costing/tformljthgl.h"
#include "costing/tformplgl.h"
#include "costing/tformwgjcx.h"
#include "costing/tformxgcl.h"
#include "costing/tformxgljsl.h"
#include "costing/tformxgljxx.h"
#include "costing/tformxgpl.h"
#include "costing/tformxgwgj.h"
#include "costing/tformxzclgl.h"
#include "costing/tformxzcp.h"
#include "costing/tformxzddwj.h"
#include "costing/tformxzgxxx.h"
#include "costing/tformxzljxx.h"
#include "costing/tformxzqtfy.h"
#include "membership/tformdxts.h"
#include "membership/tformjfdhcx.h"
#include "membership/tformkhdhtj.h"
#include "membership/tformkhsrcx.h"
#include "membership/tformkhzlcx.h"
#include "membership/tformxhmxcx.h"
#include "membership/tformxhtj.h"
#include "membership/tformxzkhzl.h"
#include "membership/tformygyjcx.h"
#include "platform/reportengine.h"
#include "platform/treportpreview.h"
#include "quotation/tformbjdsc.h"
#include "quotation/tformbjhzb.h"
#include "quotation/tformhjgscx.h"
#include "quotation/tformlsbjcx.h"
#include "quotation/tformlsbjgl.h"
#include "quotation/tformscbjgl.h"
#include "quotation/tformzztj.h"
#include "reference/tformdcgys.h"
#include "reference/tformdckhkqw.h"
#include "reference/tformdcwgjxx.h"
#include "reference/tformdcwgxx.h"
#include "reference/tformdrgys8.h"
#include "reference/tformdrkh2.h"
#include "reference/tformdyzl.h"
#include "reference/tformgxmcjgdj.h"
#include "reference/tformgysygl.h"
#include "reference/tformkhgl.h"
#include "reference/tformqttp.h"
#include "reference/tformspcxts.h"
#include "reference/tformtpbj.h"
#include "reference/tformxzclgg.h"
#include "reference/tformxzddkh.h"
#include "reference/tformxzgysy.h"
#include "reference/tformxzjgdj.h"
#include "reference/tformxzwgj.h"
#include "reference/tformxzyg.h"
#include "reference/tformycljgdy.h"
#include "reference/tformygcx.h"
#include "program/menutargets.h"
#include "program/tformmain.h"
#include "testenv.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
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
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// Entries that open no window of their own.
const QStringList NoWindow{QStringLiteral("N9"), QStringLiteral("n22")};

// Walks up from the parent, not from the control itself: the line edit in an editable combo gives
// true, the combo around it false. The faults found below are then reported once for the combo,
// spin box or list and not again for the pieces Qt builds inside it.
bool insideCompound(const QWidget *w, const QWidget *top)
{
    // The walk ends before top, so a window that is itself an item view does not make its children
    // count as inner parts.
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

// What a screen reader says a control is called.
QString spokenName(QWidget *w)
{
    // Qt keeps ownership of the interface, so it is not deleted here. The name need not have been
    // set by hand: a button without an accessible name answers with its caption. A control without
    // an interface gives an empty name, which the callers treat as nameless.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name).trimmed() : QString();
}

// Whether the operator can come upon the control: not hidden on purpose, though it may sit
// on a tab page that is not the current one.
bool reachable(const QWidget *w, const QWidget *top)
{
    // isHidden() is true for a widget hidden itself, not for one that is merely inside a hidden
    // parent, so each ancestor below top is asked in turn. The pages of a QStackedWidget, which a
    // QTabWidget also uses, are hidden while another page is current; those are let through, and
    // the walk goes on above them.
    for (const QWidget *p = w; p && p != top; p = p->parentWidget())
        if (p->isHidden() && !qobject_cast<const QStackedWidget *>(p->parentWidget()))
            return false;
    return true;
}

// What a window breaks, one line per control.
QStringList faultsOf(QWidget *top)
{
    // Expects the window to be shown already: the date check looks at visible fields only and
    // measures them as laid out. The other checks also cover controls on tab pages that are not
    // current. An empty list means the window keeps the rules.
    QStringList faults;
    // The controls some label names as its buddy; for a screen reader the label's text then serves
    // as the name, so they need no accessible name of their own.
    QSet<const QWidget *> labelled;
    for (const QLabel *l : top->findChildren<QLabel *>())
        if (l->buddy())
            labelled.insert(l->buddy());
    // autoDefault makes a button answer Enter only inside a QDialog, where Qt turns it on for push
    // buttons unless told otherwise. In a plain window it does no harm and is not reported, while
    // a default button is reported in both.
    const bool dialog = qobject_cast<QDialog *>(top) != nullptr;
    for (const QPushButton *b : top->findChildren<QPushButton *>()) {
        if (b->isDefault())
            faults << QStringLiteral("%1: default button").arg(b->objectName());
        else if (dialog && b->autoDefault())
            faults << QStringLiteral("%1: presses on Enter (autoDefault)").arg(b->objectName());
    }
    // Looks at the accessibleName property and the buddy labels, not at the spoken name, so a name
    // has to be given on purpose. Fields without an object name are passed over, as a fault line
    // could not say which one is meant.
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
    // Only fields whose whole text is a date such as 2024-05-31 are taken, and only visible ones,
    // since a field on a tab page not yet shown may have no final width.
    QList<QLineEdit *> dates;
    for (QLineEdit *e : top->findChildren<QLineEdit *>())
        if (e->isVisible() && date.match(e->text()).hasMatch() && !insideCompound(e, top))
            dates << e;
    // Each date field gets the focus once, and after each move all of them are measured again,
    // because the focused one may shrink itself or a neighbour. With three dates that makes nine
    // measurements, and the fault line names the field that had the focus.
    for (QLineEdit *focused : std::as_const(dates)) {
        focused->setFocus();
        // The focus change and any layout it causes are carried out before the widths are read;
        // without this the old widths would be measured.
        QApplication::processEvents();
        for (QLineEdit *e : std::as_const(dates)) {
            QStyleOptionFrame option;
            option.initFrom(e);
            // The style's own rectangle for the contents is used, not the widget's width, so that
            // the frame does not count as room for text.
            const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).width();
            // The text needs 4 pixels beyond its own width: a date 70 pixels wide passes with 74
            // pixels of room and fails with 73.
            if (e->fontMetrics().horizontalAdvance(e->text()) + 4 > room)
                faults << QStringLiteral("%1: the date %2 does not fit (focus in %3)")
                              .arg(e->objectName(), e->text(), focused->objectName());
        }
    }
    // an editable combo's text field is a field of its own to a screen reader
    for (QComboBox *c : top->findChildren<QComboBox *>())
        if (c->isEditable() && c->lineEdit() && !insideCompound(c, top) && spokenName(c->lineEdit()).isEmpty())
            faults << QStringLiteral("%1: the text field of the editable combo has no accessible name").arg(c->objectName());
    // buttons are told apart by what they are called, so no two of a window share a name
    // and a name says something (not "<" or ">|")
    QHash<QString, QStringList> buttonsByName;
    // One letter or digit of any script is enough, so a Chinese caption passes as well as "F1",
    // while a name made of arrows or dots does not.
    const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]"));
    // Check boxes and radio buttons are left out, as are the scroll arrows Qt puts on a tab bar.
    // Unreachable buttons are skipped too: a button hidden on purpose may carry the same name as
    // the one shown in its place.
    for (QAbstractButton *b : top->findChildren<QAbstractButton *>()) {
        if (!(qobject_cast<QPushButton *>(b) || qobject_cast<QToolButton *>(b)) || b->objectName().isEmpty()
            || insideCompound(b, top) || qobject_cast<QTabBar *>(b->parentWidget()) || !reachable(b, top))
            continue;
        // Each button lands in one of two places: a name that says nothing is reported here, other
        // names are collected by name. Two buttons both called "<" therefore give two lines here
        // and none for sharing a name.
        const QString name = spokenName(b);
        if (!name.contains(word))
            faults << QStringLiteral("%1: the button's accessible name \"%2\" says nothing").arg(b->objectName(), name);
        else
            buttonsByName[name] << b->objectName();
    }
    // One line per shared name, listing the object names of its buttons. The order of a QHash is
    // not fixed, so these lines may change places between runs.
    for (auto it = buttonsByName.cbegin(); it != buttonsByName.cend(); ++it)
        if (it.value().size() > 1)
            faults << QStringLiteral("%1: buttons share the accessible name \"%2\"")
                          .arg(it.value().join(QLatin1Char(',')), it.key());
    // a label that shows a figure is read by its text; a name of its own would be read instead
    for (QLabel *l : top->findChildren<QLabel *>()) {
        // A label without an accessible name is read by its text and needs no check. A label with
        // a picture has no text to read, so there a name of its own is right.
        if (l->accessibleName().isEmpty() || !reachable(l, top) || !l->pixmap().isNull())
            continue;
        // Rich text is compared by what it shows, not by its tags: "<b>12.50</b>" becomes "12.50".
        // The name may say more than the label, so "Price 12.50" passes and "Price" alone is a
        // fault.
        QTextDocument doc;
        doc.setHtml(l->text());
        const QString shows = Qt::mightBeRichText(l->text()) ? doc.toPlainText().trimmed() : l->text().trimmed();
        if (!shows.isEmpty() && !l->accessibleName().contains(shows))
            faults << QStringLiteral("%1: the accessible name \"%2\" replaces what the label shows (\"%3\")")
                          .arg(l->objectName(), l->accessibleName(), shows);
    }
    // Controls that share an object name can give the same line twice; the first is kept and the
    // order stays.
    faults.removeDuplicates();
    return faults;
}
// The windows and dialogs the menu windows open, each made as its opener makes it.
QList<QPair<const char *, std::function<QWidget *()>>> openedWindows()
{
    // The entries hold functions, not windows, so nothing is built until a test calls one, by
    // which time its TestEnv exists. The caller owns the window it gets. The text is only the
    // label in fault lines, which is why TFormxggx, made with false and with true, has two
    // different ones. A new window is checked only once it has an entry here.
    return {
        {"TDialogfm",
         [] {
        return new TDialogfm;
         }},
        {"TFormqdlj2",
         [] {
        return new TFormqdlj2;
         }},
        {"TFormqtcs2", [] { return new TFormqtcs2; }}, {"TFormxtbf", [] { return new TFormxtbf; }},
        {"TFormxtcsh", [] { return new TFormxtcsh; }}, {"TFormzxbz", [] { return new TFormzxbz; }},
        {"Tmmlr1_fm", [] { return new Tmmlr1_fm; }}, {"Tqdljfm", [] { return new Tqdljfm; }},
        {"Tuserfm", [] { return new Tuserfm; }}, {"Tyhsqglfm", [] { return new Tyhsqglfm; }},
        {"TFormbjpl", [] { return new TFormbjpl; }}, {"TFormbjwgj", [] { return new TFormbjwgj; }},
        {"TFormcpgl", [] { return new TFormcpgl; }}, {"TFormdccpxx", [] { return new TFormdccpxx; }},
        {"TFormdcljxx", [] { return new TFormdcljxx; }}, {"TFormdrwgj", [] { return new TFormdrwgj; }},
        {"TFormgygl2", [] { return new TFormgygl2; }}, {"TFormkbts", [] { return new TFormkbts; }},
        {"TFormljthgl", [] { return new TFormljthgl; }}, {"TFormplgl", [] { return new TFormplgl; }},
        {"TFormwgjcx", [] { return new TFormwgjcx; }}, {"TFormxgcl", [] { return new TFormxgcl; }},
        {"TFormxgljsl", [] { return new TFormxgljsl; }}, {"TFormxgljxx", [] { return new TFormxgljxx; }},
        {"TFormxgpl", [] { return new TFormxgpl; }}, {"TFormxgwgj", [] { return new TFormxgwgj; }},
        {"TFormxzclgl", [] { return new TFormxzclgl; }}, {"TFormxzcp", [] { return new TFormxzcp; }},
        {"TFormxzddwj", [] { return new TFormxzddwj; }}, {"TFormxzgxxx", [] { return new TFormxzgxxx; }},
        {"TFormxzljxx", [] { return new TFormxzljxx; }}, {"TFormxzqtfy", [] { return new TFormxzqtfy; }},
        {"TFormxzfymc", [] { return new TFormxzfymc; }}, {"TFormdxts", [] { return new TFormdxts; }},
        {"TFormjfdhcx", [] { return new TFormjfdhcx; }}, {"TFormkhdhtj", [] { return new TFormkhdhtj; }},
        {"TFormkhsrcx", [] { return new TFormkhsrcx; }}, {"TFormkhzlcx", [] { return new TFormkhzlcx; }},
        {"TFormxhmxcx", [] { return new TFormxhmxcx; }}, {"TFormxhtj", [] { return new TFormxhtj; }},
        {"TFormxzkhzl", [] { return new TFormxzkhzl; }}, {"TFormygyjcx", [] { return new TFormygyjcx; }},
        {"TFormbjdsc", [] { return new TFormbjdsc; }}, {"TFormbjhzb", [] { return new TFormbjhzb; }},
        {"TFormhjgscx", [] { return new TFormhjgscx; }}, {"TFormlsbjcx", [] { return new TFormlsbjcx; }},
        {"Tformlsbjgl", [] { return new Tformlsbjgl; }},
        {"TFormscbjgl", [] { return new TFormscbjgl(TFormscbjgl::View::Fresh); }},
        {"TFormzztj", [] { return new TFormzztj; }}, {"TFormdcgys", [] { return new TFormdcgys; }},
        {"TFormdckhkqw", [] { return new TFormdckhkqw; }}, {"TFormdcwgjxx", [] { return new TFormdcwgjxx; }},
        {"TFormdcwgxx", [] { return new TFormdcwgxx; }}, {"TFormdrgys8", [] { return new TFormdrgys8; }},
        {"TFormdrkh2", [] { return new TFormdrkh2; }}, {"TFormdyzl", [] { return new TFormdyzl; }},
        {"TFormgxmcjgdj", [] { return new TFormgxmcjgdj; }}, {"TFormgysygl", [] { return new TFormgysygl; }},
        {"TFormkhgl", [] { return new TFormkhgl; }}, {"TFormqttp", [] { return new TFormqttp; }},
        {"TFormspcxts", [] { return new TFormspcxts; }}, {"TFormtpbj", [] { return new TFormtpbj; }},
        {"TFormxzclgg", [] { return new TFormxzclgg; }}, {"TFormxzddkh", [] { return new TFormxzddkh; }},
        {"TFormxzgysy", [] { return new TFormxzgysy; }}, {"TFormxzjgdj", [] { return new TFormxzjgdj; }},
        {"TFormxzwgj", [] { return new TFormxzwgj; }}, {"TFormxzyg", [] { return new TFormxzyg; }},
        {"TFormycljgdy", [] { return new TFormycljgdy; }}, {"TFormygcx", [] { return new TFormygcx; }},
        {"TFormxggx", [] { return new TFormxggx(false); }}, {"TFormxggx outsourced", [] { return new TFormxggx(true); }},
        };
}

// The table each import writes; every field its sheet layout reads is a column of it.
const TableDesc &importTarget(ImportLayout::Import import)
{
    using I = ImportLayout::Import;
    using L = ReferenceImport::List;
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when an import is added.
    switch (import) {
    case I::Customers:
        return CustomerStore::table();
    // Not to be confused with TermsList below: this one writes the table of ProcessTermStore, that
    // one the ProcessTerms list of ReferenceImport.
    case I::ProcessTerms:
        return ProcessTermStore::table();
    case I::Materials:
        return ReferenceImport::tableOf(L::Materials);
    case I::Processes:
        return ReferenceImport::tableOf(L::Processes);
    case I::PurchasedParts:
        return ReferenceImport::tableOf(L::PurchasedParts);
    case I::SpecialSteel:
        return ReferenceImport::tableOf(L::SpecialSteel);
    case I::TermsList:
        return ReferenceImport::tableOf(L::ProcessTerms);
    // Purchased parts come in twice: here as lines of a product, from ProductLineStore, and above
    // as a reference list.
    case I::ProductPurchasedParts:
        return ProductLineStore::tableOf(ProductLineStore::Kind::PurchasedParts);
    // Count has no table. It leaves the switch and ends in qFatal, which aborts the program, since
    // a reference must be returned and there is none to give.
    case I::Count:
        break;
    }
    qFatal("no table for import %d", int(import));
}

// Whether an editor field of this kind can hold a column of this type.
bool kindFits(TRecordEditor::Kind kind, TableDesc::Type type)
{
    using K = TRecordEditor::Kind;
    using T = TableDesc::Type;
    // The match is strict except for numbers: a Number field may hold an Integer column, but a
    // Text field on a Number column is a fault, even though the figure could be shown as text.
    switch (kind) {
    case K::Text:
    case K::Combo:
        return type == T::Text;
    case K::Number:
        return type == T::Number || type == T::Integer;
    case K::Date:
        return type == T::DateTime;
    case K::YesNo:
        return type == T::Bool;
    }
    // Reached only by a value that is none of the kinds above; it counts as not fitting.
    return false;
}

// The columns a window's grids and editors name that their tables lack, or hold in a
// field of another kind.
QStringList undescribedColumns(QWidget *top)
{
    // Needs no shown window and no rows, only the columns and fields the constructor has set up.
    // Grids and editors without a table description are passed over.
    QStringList faults;
    const auto check = [&faults](const TableDesc &table, const QString &column, const QString &where) {
        if (!table.has(column))
            faults << QStringLiteral("%1: %2 has no column %3").arg(where, table.name(), column);
    };
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    // findChildren leaves out the widget it is called on, and a window here may itself be a
    // TRecordEditor, so top is put in by hand; otherwise its own fields would go unchecked.
    widgets.prepend(top);
    for (QWidget *w : std::as_const(widgets)) {
        if (auto *grid = qobject_cast<TListGrid *>(w); grid && grid->describedTable())
            for (const TGridColumn &c : grid->gridModel()->columns()) {
                check(*grid->describedTable(), c.field, grid->objectName());
                // A column left at Auto is a fault, except the identity column. The has() test
                // keeps a misspelt column to the one line check() has already written.
                if (grid->describedTable()->has(c.field) && c.field != grid->describedTable()->identity()
                    && c.kind == TGridKind::Auto)
                    faults << QStringLiteral("%1: %2 shown without its kind").arg(grid->objectName(), c.field);
            }
        if (auto *grid = qobject_cast<TRecordGrid *>(w); grid && grid->recordModel()->described())
            for (const TRecordColumn &c : grid->recordModel()->columns())
                check(*grid->recordModel()->described(), c.field, grid->objectName());
        // An editor whose save rules name no table has nothing to compare with.
        auto *editor = qobject_cast<TRecordEditor *>(w);
        if (!editor || !editor->saveRules().table)
            continue;
        const TableDesc &table = *editor->saveRules().table;
        // Fields without a column are not checked. For the others the kind is compared only when
        // the column exists, so a wrong name gives one fault and not two.
        for (const TRecordEditor::Field &f : editor->fields()) {
            if (f.column.isEmpty())
                continue;
            // A field may come without a widget; its faults are then reported under "editor".
            const QString where = f.widget ? f.widget->objectName() : QStringLiteral("editor");
            check(table, f.column, where);
            if (table.has(f.column) && !kindFits(f.kind, table.type(f.column)))
                faults << QStringLiteral("%1: %2 is no %3 column").arg(where, f.column).arg(int(f.kind));
        }
    }
    return faults;
}
}

// The first two tests put real windows on the screen and run faultsOf() on them, the third builds
// the windows without showing them and compares column names. Each collects the faults of all its
// windows before it fails, so one run lists everything there is to mend.
class TestDbEveryWindow : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before the tests, and when it fails or skips, none of them runs.
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void menuWindowsKeepEnterAndNames()
    {
        // Declared before the main window so that it is destroyed after it: the windows need the
        // database and the scripted answers for as long as they live.
        TestEnv env;
        TFormmain m;
        m.show();
        // Stopped before any event is processed, so the timer cannot fire in the middle of the
        // walk through the menu.
        m.loginTimer()->stop();
        QStringList faults;
        int windows = 0;
        for (const MenuItemEntry &e : MenuTable::items()) {
            const QString name = QString::fromLatin1(e.name);
            if (MenuTable::isSeparator(e) || NoWindow.contains(name) || !MenuTargets::of(e.name))
                continue;
            // Takes the list by value and puts the menu item's name before each line, so the
            // output tells which entry opened the faulty window.
            const auto tagged = [&name](QStringList list) {
                for (QString &f : list)
                    f.prepend(name + QStringLiteral(" / "));
                return list;
            };
            bool modal = false;
            // An item may open a dialog, which blocks in trigger() until answered, or a window in
            // the MDI area. The handler covers the first case: it runs the checks inside the
            // dialog's own loop, notes that it was called, and answers as if the operator had
            // cancelled.
            env.ui.dialogs << [&](QDialog *d) {   // checked while it is up
                modal = true;
                faults << tagged(faultsOf(d));
                return int(QDialog::Rejected);
            };
            m.menuItem(name)->trigger();
            if (!modal) {
                // No dialog came, so the handler is still waiting. Left there it would answer a
                // later dialog, with references to variables of this pass that no longer exist.
                env.ui.dialogs.clear();
                QMdiSubWindow *sub = m.mdiArea()->activeSubWindow();
                // An item that left no window open has nothing to check and is not counted.
                if (!sub || !sub->widget())
                    continue;
                faults << tagged(faultsOf(sub->widget()));
            }
            ++windows;
            m.CloseAllChildren();
            // Sub-windows may go only when events are processed, so this waits, with the event
            // loop running, until the area is empty. A window left over could be taken for the
            // next item's window by activeSubWindow().
            QTRY_VERIFY(m.mdiArea()->subWindowList().isEmpty());
            // Messages the window put up are not what is tested here; they are dropped so they do
            // not pile up from item to item.
            env.ui.shown.clear();
        }
        // Without this the test would pass when the loop skipped everything, since no windows
        // means no faults.
        QVERIFY(windows > 10);
        if (!faults.isEmpty())
            qWarning().noquote() << faults.join(QLatin1Char('\n'));
        QCOMPARE(faults.size(), 0);
    }

    // The windows and dialogs the menu windows open, each made as its opener makes it.
    void openedWindowsKeepEnterAndNames()
    {
        TestEnv env;
        const QList<QPair<const char *, std::function<QWidget *()>>> windows = openedWindows();
        QStringList faults;
        for (const auto &[name, make] : windows) {
            // Each window is deleted at the end of its pass, so only one of them exists at a time
            // and none can take the focus from the next.
            std::unique_ptr<QWidget> w(make());
            w->show();
            // Showing and processing events lays the window out; faultsOf() needs the real widths
            // and the visible state for its date check.
            QApplication::processEvents();
            for (QString f : faultsOf(w.get()))
                faults << f.prepend(QLatin1String(name) + QStringLiteral(" / "));
        }
        // The preview works on an engine handed in from outside, so it is not in openedWindows().
        // The engine is declared first and so outlives the preview that holds its address.
        ReportEngine engine;
        TReportPreview preview(&engine);
        preview.show();
        for (QString f : faultsOf(&preview))
            faults << f.prepend(QStringLiteral("TReportPreview / "));
        if (!faults.isEmpty())
            qWarning().noquote() << faults.join(QLatin1Char('\n'));
        QCOMPARE(faults.size(), 0);
    }

    // Every column a grid, an editor or an import names is a column of its table's one
    // description, held in a field of its kind; a misspelt name fails here instead of
    // showing or importing nothing.
    void namedColumnsAreDescribed()
    {
        TestEnv env;
        QStringList faults;
        int described = 0;
        // The windows are built but not shown: columns and fields are compared by name and type,
        // which needs no layout.
        for (const auto &[name, make] : openedWindows()) {
            std::unique_ptr<QWidget> w(make());
            for (QString f : undescribedColumns(w.get()))
                faults << f.prepend(QLatin1String(name) + QStringLiteral(" / "));
            // Counts the list grids inside the window, with or without a description, plus one if
            // the window itself is an editor. A window with two grids that is also an editor adds
            // three.
            described += int(w->findChildren<TListGrid *>().size()) + (qobject_cast<TRecordEditor *>(w.get()) ? 1 : 0);
        }
        // Guards against an empty pass: were no grids or editors found, there would be no faults
        // either.
        QVERIFY(described > 10);
        // The sheet layouts are checked without reading a file. A layout column with an empty
        // field name belongs to no table column and is skipped.
        for (const ImportLayout::Import import : ImportLayout::all()) {
            const TableDesc &table = importTarget(import);
            for (const ImportLayout::Column &c : ImportLayout::of(import).columns)
                if (!c.field.isEmpty() && !table.has(c.field))
                    faults << QStringLiteral("import %1: %2 has no column %3")
                                  .arg(ImportLayout::of(import).templateName, table.name(), c.field);
        }
        if (!faults.isEmpty())
            qWarning().noquote() << faults.join(QLatin1Char('\n'));
        QCOMPARE(faults.size(), 0);
    }
};

// Creates the QApplication the windows need and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDbEveryWindow)
#include "test_db_everywindow.moc"
