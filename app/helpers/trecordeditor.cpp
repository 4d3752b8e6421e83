/*
 * Carries one record between a form's controls and a table: blanks or a stored row go in, and
 * save() checks the texts, turns them into column values and inserts or updates. setFields() comes
 * first, since setSaveRules() checks the columns of those fields; prepareNew() or prepareEdit()
 * then sets the mode and identity save() decides by. m_loaded pairs each filled control's text
 * with its stored value, so an untouched number or date is written back exactly, and m_read holds
 * the row as it was read for the update to compare.
 */
#include "app/helpers/trecordeditor.h"
#include "app/helpers/accessiblenames.h"
#include "app/helpers/keyfilters.h"
#include "app/helpers/requirechild.h"
#include "app/helpers/services.h"
#include "core/data/appconst.h"
#include "core/lists/categoryfiling.h"
#include "core/data/datetext.h"
#include "core/data/docnumbers.h"
#include "core/data/numbertext.h"
#include "core/data/pinyin.h"
#include "core/data/recordstore.h"
#include "core/data/tdbhouse.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTextEdit>

namespace {
const QString NoCategory = QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )");
// The order must match the texts in setCategory(), which pairs the two lists by index.
const QString CategoryLabels[] = {QStringLiteral("lblNodeCaption"), QStringLiteral("lblNodeIndex"),
                                  QStringLiteral("lblParentCaption"), QStringLiteral("lblParentIndex")};

// A check box gives an empty text here; values() reads its state directly instead.
QString textOf(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return t->toPlainText();
    return {};
}

// On a combo that is not editable, setCurrentText() selects the matching item and leaves the
// selection alone when there is none.
void setTextOf(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(text);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setPlainText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentText(text);
}

bool isReadOnly(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->isReadOnly();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return p->isReadOnly();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return t->isReadOnly();
    // Combos and check boxes have no read-only state, so being disabled stands for it, here and in
    // setReadOnly().
    return !w->isEnabled();
}

void setReadOnly(QWidget *w, bool on)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(on);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setReadOnly(on);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setReadOnly(on);
    else
        w->setEnabled(!on);
}

// setFields() stops the program on a mismatch, and the static casts to QCheckBox and QComboBox
// further down rely on that.
bool fits(TRecordEditor::Kind kind, const QWidget *w)
{
    switch (kind) {
    case TRecordEditor::Kind::Text:
        return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
               || qobject_cast<const QTextEdit *>(w);
    case TRecordEditor::Kind::Number:
    case TRecordEditor::Kind::Date:
        return qobject_cast<const QLineEdit *>(w);
    case TRecordEditor::Kind::YesNo:
        return qobject_cast<const QCheckBox *>(w);
    case TRecordEditor::Kind::Combo:
        return qobject_cast<const QComboBox *>(w);
    }
    return false;
}

// Names a field in messages by the label that has it as buddy, without the shortcut mark: "&Price"
// reads "Price". A field with no such label falls back to its accessible name.
QString captionOf(const QWidget *dialog, const QWidget *field)
{
    const auto labels = dialog->findChildren<QLabel *>();
    for (QLabel *l : labels)
        if (l->buddy() == field)
            return l->text().remove(QLatin1Char('&')).trimmed();
    return field->accessibleName();
}

bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
}

TRecordEditor::TRecordEditor(QWidget *parent) : QDialog(parent) {}

TRecordEditor::~TRecordEditor() = default;

void TRecordEditor::setFields(const QList<Field> &fields, QAbstractButton *saveButton)
{
    m_fields = fields;
    m_saveButton = saveButton;
    for (const Field &f : std::as_const(m_fields)) {
        if (!f.widget || !fits(f.kind, f.widget))
            qFatal("field %s: no control of its kind", qPrintable(f.column));
        // Recorded before a mode can lock the control, so prepareNew() can undo the lock of
        // prepareEdit() and still leave a field read-only that was designed so.
        m_designReadOnly.insert(f.widget, isReadOnly(f.widget));
        if (f.kind == Kind::Number && !(f.flags & AnyKeys))
            KeyFilter::installNumeric(f.widget);
    }
    // after the key filters, so Enter is seen here first
    for (const Field &f : std::as_const(m_fields))
        if (f.enter > 0)
            f.widget->installEventFilter(this);
    connect(saveButton, &QAbstractButton::clicked, this, &TRecordEditor::save);
    turnOffDefaultButtons();
    NameComboTexts(this);
}

// Wrong column or label names stop the program while the form is set up, not at the first save.
// Only fields already given to setFields() are checked.
void TRecordEditor::setSaveRules(const SaveRules &rules)
{
    m_rules = rules;
    if (!m_rules.table)
        qFatal("save rules without a table");
    for (const Field &f : std::as_const(m_fields))
        if (!f.column.isEmpty() && !m_rules.table->has(f.column))
            qFatal("%s has no column %s", qPrintable(m_rules.table->name()), qPrintable(f.column));
    if (!m_rules.categoryTable.isEmpty())
        for (const QString &name : CategoryLabels)
            requireChild<QLabel>(this, name);
}

void TRecordEditor::setMnemonicSource(QLineEdit *name, QLineEdit *mnemonic)
{
    // textChanged fires for setText() as well as for typing, so clearing the name also empties the
    // mnemonic.
    connect(name, &QLineEdit::textChanged, mnemonic, [this, mnemonic](const QString &text) {
        if (!m_filling)   // a stored record keeps its stored mnemonic
            mnemonic->setText(text.isEmpty() ? QString() : pyzjh(text));
    });
}

void TRecordEditor::setKeyGenerator(QAbstractButton *button, std::function<DocNumbers::Kind()> kind, QLineEdit *numberField)
{
    m_generatorButton = button;
    m_kind = std::move(kind);
    m_numberField = numberField;
    connect(button, &QAbstractButton::clicked, this, [this] {
        DbError error;
        // The kind is asked for at each click, so it can follow what the form holds at that
        // moment.
        const QString number = DocNumbers::next(dbhouse->adoacccon(), m_kind(), &error);
        if (number.isEmpty()) {
            Services::dbError(error, this);
            return;
        }
        m_generated = number;
        if (const Field *key = keyField())
            setTextOf(key->widget, number);
        if (m_numberField)
            m_numberField->setText(number);
    });
}

// Compares texts instead of keeping a flag: if "A12" was proposed and the operator makes it "A13",
// the key counts as typed; changed back to "A12", it counts as generated again.
bool TRecordEditor::keyWasGenerated() const
{
    const Field *key = keyField();
    return key && !m_generated.isEmpty() && textOf(key->widget).trimmed() == m_generated;
}

std::unique_ptr<RecordStore> TRecordEditor::openStore()
{
    return std::make_unique<RecordStore>(dbhouse->adoacccon(), *m_rules.table);
}

// Null when no field carries the Key flag; save() then inserts a new record without looking for an
// existing one.
const TRecordEditor::Field *TRecordEditor::keyField() const
{
    for (const Field &f : m_fields)
        if (f.flags & Key)
            return &f;
    return nullptr;
}

void TRecordEditor::setCategory(const TCategorySelection &category)
{
    m_category = category;
    const QString texts[] = {category.nodeCaption, category.nodeIndex, category.parentCaption, category.parentIndex};
    for (int i = 0; i < 4; ++i)
        requireChild<QLabel>(this, CategoryLabels[i])->setText(texts[i]);
}

void TRecordEditor::clearFields()
{
    // Stored values go together with the texts they belong to. If they stayed, a number or date
    // typed to look like the old one would write the previous record's value.
    m_loaded.clear();
    m_generated.clear();
    for (const Field &f : std::as_const(m_fields)) {
        switch (f.kind) {
        case Kind::Date:
            setTextOf(f.widget, Services::today().toString(AppConst::DateFormat));
            break;
        case Kind::YesNo:
            static_cast<QCheckBox *>(f.widget)->setChecked(false);
            break;
        case Kind::Combo: {
            auto *c = static_cast<QComboBox *>(f.widget);
            c->setCurrentIndex(-1);
            // An editable combo can hold text that belongs to no item, so dropping the selection
            // is not enough.
            if (c->isEditable())
                c->clearEditText();
            break;
        }
        default:
            setTextOf(f.widget, QString());
        }
    }
}

void TRecordEditor::prepareNew()
{
    m_mode = Mode::NewRecord;
    // Zero means no stored row; save() treats an identity above 0 as an update.
    m_iid = 0;
    m_read.clear();
    prepareForm(m_mode);
    clearFields();
    for (const Field &f : std::as_const(m_fields))
        if (f.flags & InsertOnly)
            setReadOnly(f.widget, m_designReadOnly.value(f.widget));
    if (m_generatorButton)
        m_generatorButton->setEnabled(true);
}

void TRecordEditor::prepareEdit(const QSqlRecord &row)
{
    const QVariantMap values = m_rules.table->fromRecord(row);
    m_iid = values.value(m_rules.table->identity()).toInt();
    if (m_iid <= 0)   // an update needs the row's identity: a fault of the opener
        qFatal("%s: a row to edit without its %s", qPrintable(objectName()), qPrintable(m_rules.table->identity()));
    m_mode = Mode::EditRecord;
    // Runs before the fields are cleared and filled, so combo items loaded there are in place when
    // fill() looks for a text, while a value it puts into a listed field does not stay.
    prepareForm(m_mode);
    clearFields();   // fields of the form only start empty too
    fill(values);
    keepAsRead(values);
    for (const Field &f : std::as_const(m_fields))
        if (f.flags & InsertOnly)
            setReadOnly(f.widget, true);
    if (m_generatorButton)
        m_generatorButton->setEnabled(false);
}

// Keeps the values as they came from the row, not the form's texts, for updateAsRead() to compare.
// Columns without a field on the form are left out.
void TRecordEditor::keepAsRead(const QVariantMap &row)
{
    m_read.clear();
    for (const Field &f : std::as_const(m_fields))
        if (!f.column.isEmpty() && row.contains(f.column))
            m_read.insert(f.column, row.value(f.column));
}

void TRecordEditor::fill(const QVariantMap &row)
{
    m_loaded.clear();
    m_generated.clear();
    m_filling = true;
    for (const Field &f : std::as_const(m_fields)) {
        if (f.column.isEmpty())
            continue;
        const QVariant v = row.value(f.column);
        switch (f.kind) {
        case Kind::Text:
            setTextOf(f.widget, v.toString());
            break;
        case Kind::Number:
            // A null number shows as blank, which keeps it apart from a stored 0.
            setTextOf(f.widget, v.isNull() ? QString() : NumberText(v.toDouble()));
            break;
        case Kind::Date:
            setTextOf(f.widget, DateText(v));
            break;
        case Kind::YesNo:
            static_cast<QCheckBox *>(f.widget)->setChecked(BoolFromDb(v));
            break;
        case Kind::Combo: {
            auto *c = static_cast<QComboBox *>(f.widget);
            if (c->isEditable())
                c->setCurrentText(v.toString());
            else
                c->setCurrentIndex(c->findText(v.toString()));
            break;
        }
        }
        // The text is read back from the control, since that is what values() will compare and a
        // control may change what it is given. A null is not recorded, so its field is later read
        // from its text like an edited one.
        if (!v.isNull())
            m_loaded.insert(f.widget, {textOf(f.widget), v});
    }
    m_filling = false;
}

// Works in passes, so an empty required field is reported before any malformed one. The first
// failure shows one message, moves the focus if the field is visible and ends the check.
bool TRecordEditor::checkFields(QWidget *form, const QList<Field> &fields, Mode mode)
{
    // trimmed once, here; every lookup, check and write uses this text
    for (const Field &f : fields)
        if (f.flags & (Key | Trimmed))
            setTextOf(f.widget, textOf(f.widget).trimmed());
    for (const Field &f : fields) {
        // The key is demanded for a new record only, because values() leaves it out of an update.
        const bool needed = !f.required.isEmpty() && (!(f.flags & Key) || mode == Mode::NewRecord);
        if (needed && textOf(f.widget).isEmpty()) {
            Services::info(f.required, form);
            if (f.widget->isVisible())
                f.widget->setFocus();
            return false;
        }
    }
    for (const Field &f : fields) {
        // A blank number takes the field's own substitute text before it is parsed; a blank date
        // is accepted as it is.
        if (f.kind == Kind::Number && textOf(f.widget).trimmed().isEmpty())
            setTextOf(f.widget, f.emptyNumber);
        // a text that is no number or no date is refused, never stored as 0 or as no date
        const QString text = textOf(f.widget);
        const bool bad = (f.kind == Kind::Number && !ParseNumberText(text, nullptr))
                         || (f.kind == Kind::Date && !text.trimmed().isEmpty() && !ParseDateText(text, nullptr));
        if (bad) {
            // A message holding %1 gets the refused text: "Bad price: %1" with "12a" becomes "Bad
            // price: 12a". Without a message of its own, the field is named through captionOf().
            if (!f.invalid.isEmpty())
                Services::info(f.invalid.contains(QLatin1String("%1")) ? f.invalid.arg(text) : f.invalid, form);
            else
                Services::error(QStringLiteral("“%1”不是有效的%2：%3")
                                    .arg(captionOf(form, f.widget),
                                         f.kind == Kind::Number ? QStringLiteral("数字") : QStringLiteral("日期"), text),
                                form);
            if (f.widget->isVisible())
                f.widget->setFocus();
            return false;
        }
    }
    return true;
}

QVariantMap TRecordEditor::values(bool insert) const
{
    QVariantMap out;
    for (const Field &f : m_fields) {
        // Key and KeptOnUpdate columns are not in the map for an update, so the form's text for
        // them is not passed on.
        if (f.column.isEmpty() || (!insert && (f.flags & (Key | KeptOnUpdate))))
            continue;
        const QString text = textOf(f.widget);
        // a field the operator left as it was filled writes the stored value back untouched
        const auto loaded = m_loaded.constFind(f.widget);
        // If a number is shown with fewer digits than are stored, saving without touching it keeps
        // the full value instead of the shown one.
        const bool untouched = loaded != m_loaded.constEnd() && loaded->text == text;
        QVariant v;
        switch (f.kind) {
        case Kind::Text:
            v = text;
            break;
        case Kind::Number: {
            double d = 0;
            // The result needs no test here, as save() runs checkFields() first and that refuses a
            // text that does not parse.
            ParseNumberText(text, &d);
            v = untouched ? loaded->value.toDouble() : d;
            break;
        }
        case Kind::Date: {
            QDateTime dt;   // an optional date left empty is no date
            v = untouched ? loaded->value : ParseDateText(text, &dt) ? QVariant(dt) : QVariant();
            break;
        }
        case Kind::YesNo:
            v = static_cast<QCheckBox *>(f.widget)->isChecked();
            break;
        case Kind::Combo: {
            auto *c = static_cast<QComboBox *>(f.widget);
            v = c->isEditable() || c->currentIndex() >= 0 ? c->currentText() : QString();
            break;
        }
        }
        out.insert(f.column, v);
    }
    return out;
}

// Adds the columns that file a new record under the chosen category; save() calls it on the insert
// path only, so an update leaves the filing out. Without a category table there is nothing to add
// and the insert goes on.
bool TRecordEditor::addFiling(QVariantMap &values, const RecordStore &store)
{
    if (m_rules.categoryTable.isEmpty())
        return true;
    bool ok = false;
    const int node = m_category.nodeIndex.toInt(&ok);
    // An empty index, as when no node is chosen, is no integer and stops the insert with a
    // message.
    if (!ok) {
        Services::info(NoCategory, this);
        return false;
    }
    const TCategoryFiling filing = CategoryFilingOf(store.database(), m_rules.categoryTable, node);
    const QStringList cols = TCategoryFiling::columns();
    const QVariantList vals = filing.values();
    // Names and values are two lists paired by position.
    for (int i = 0; i < cols.size(); ++i)
        values.insert(cols[i], vals[i]);
    if (!m_rules.captionColumn.isEmpty())
        values.insert(m_rules.captionColumn, m_category.nodeCaption);
    return true;
}

// Call it only when keyWasGenerated() was true, as it uses the key field and the number kind
// without testing them. True means the number in the field can be used. If "A12" is gone and "A13"
// is free, the field changes to "A13", the operator is told, and false makes the caller stop so
// that the new number is seen before it is saved.
bool TRecordEditor::generatedKeyStillFree(const RecordStore &store)
{
    const Field *key = keyField();
    const QString taken = textOf(key->widget);
    const QByteArray column = key->column.toLatin1();
    DbError error;
    const QString free = DocNumbers::stillFree(store.database(), m_kind(), taken, column.constData(), &error);
    if (free.isEmpty()) {
        Services::dbError(error, this);
        return false;
    }
    if (free == taken)
        return true;
    // The remembered number moves with the field, so the next save still recognises the key as
    // generated and checks it again.
    m_generated = free;
    setTextOf(key->widget, free);
    if (m_numberField)
        m_numberField->setText(free);
    Services::info(DocNumbers::reproposedText(taken, free), this);
    return false;
}

void TRecordEditor::showStoreError(const RecordStore &store) { Services::dbError(store.lastDbError(), this); }

// Checks the form, settles the key, decides between update and insert, then writes. A return
// before accept() leaves the dialog open, so the operator can correct the form and save again.
void TRecordEditor::save()
{
    const Field *key = keyField();
    if (!checkFields(this, m_fields, m_mode) || !beforeWrite())
        return;
    std::unique_ptr<RecordStore> store = openStore();
    const QString keyText = key ? textOf(key->widget) : QString();
    const bool generated = keyWasGenerated();
    // another desk may have saved a generated number since it was proposed
    if (generated && !generatedKeyStillFree(*store))
        return;
    int iid = m_iid;
    if (m_mode == Mode::NewRecord) {
        // A typed key that exists already turns the new record into an update of that row: if the
        // key belongs to iid 42, iid becomes 42 and the update branch runs. Zero means the key is
        // unused, a negative result that the look-up failed.
        iid = key ? store->iidByKey(key->column, keyText) : 0;
        if (iid < 0) {
            showStoreError(*store);
            return;
        }
        // another desk saved the generated number between the check and the look-up: its
        // row is not ours to update
        if (iid > 0 && generated) {
            if (!generatedKeyStillFree(*store))
                return;
            iid = 0;   // and has removed it again since
        }
    }

    if (iid > 0) {
        if (!m_rules.question.isEmpty() && !Services::ask(m_rules.question, QStringLiteral("询问"), this))
            return;
        QVariantMap v = values(false);
        adjustValues(v, false);
        // a record opened earlier is written only while it still holds what the form shows
        const bool asRead = m_mode == Mode::EditRecord && iid == m_iid;
        if (!(asRead ? store->updateAsRead(iid, m_read, v) : store->update(iid, v))) {
            if (store->rowChanged()) {   // the form takes the row as it is now
                // The operator's entries in the table's fields are replaced by the stored ones.
                // Keeping the same row as read lets the next save compare against this newer state
                // instead of failing on the old one.
                fill(store->storedRow());
                keepAsRead(store->storedRow());
            }
            showStoreError(*store);
            return;
        }
        emit saved(iid);
        Services::info(m_rules.updated, this);
        accept();   // an update closes, whichever way the editor was opened
        return;
    }

    QVariantMap v = values(true);
    adjustValues(v, true);
    // Filing comes after adjustValues(), so its columns replace values of the same name set there.
    if (!addFiling(v, *store))
        return;
    const int newIid = store->insert(v);
    if (newIid == 0) {
        // taken between the check and the insert: the unique key refused it
        if (!generated || store->lastDbError().kind() != DbError::Kind::Duplicate || generatedKeyStillFree(*store))
            showStoreError(*store);
        return;
    }
    emit saved(newIid);
    if (!m_rules.inserted.isEmpty())
        Services::info(m_rules.inserted, this);
    // An insert keeps the dialog open for the next record: clearFields() changes neither the mode
    // nor the chosen category, and the focus goes back to the field with enter 1.
    clearFields();
    clearForNext();
    for (const Field &f : std::as_const(m_fields))
        if (f.enter == 1 && f.widget->isEnabled()) {
            f.widget->setFocus();
            break;
        }
}

// Picks the lowest enter number above the current one among visible, enabled fields, so gaps in
// the numbering do no harm. With 1, 2 and 4 where 2 is disabled, Enter in 1 goes to 4, and from 4
// to the save button. Of two fields sharing a number, the first in the list is taken.
QWidget *TRecordEditor::nextInChain(const Field &from) const
{
    int best = 0;
    QWidget *next = nullptr;
    for (const Field &f : m_fields)
        if (f.enter > from.enter && (best == 0 || f.enter < best) && f.widget->isVisible() && f.widget->isEnabled()) {
            best = f.enter;
            next = f.widget;
        }
    return next ? next : static_cast<QWidget *>(m_saveButton);
}

void TRecordEditor::turnOffDefaultButtons()
{
    // Enter must never press a button the operator did not reach: no default button at all,
    // and a focused button takes Enter as a click
    const auto buttons = findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        // Buttons of a separate window owned by this dialog are found too, but keep their own
        // Enter handling.
        if (b->window() != this)
            continue;
        b->setAutoDefault(false);
        b->setDefault(false);
        // This runs at set-up and again at each show, which also reaches buttons added in between.
        // Removing the filter first keeps one registration, placed ahead of filters installed
        // since.
        b->removeEventFilter(this);
        b->installEventFilter(this);
    }
}

void TRecordEditor::showEvent(QShowEvent *event)
{
    turnOffDefaultButtons();   // before QDialog picks a default button for the shown dialog
    QDialog::showEvent(event);
}

bool TRecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnter(event)) {
        if (auto *button = qobject_cast<QPushButton *>(watched)) {
            if (button->isEnabled())
                button->click();
            // Enter is consumed for a disabled button too, so it does not travel on to the dialog.
            return true;
        }
        for (const Field &f : std::as_const(m_fields))
            if (f.widget == watched && f.enter > 0) {
                nextInChain(f)->setFocus(Qt::TabFocusReason);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}
