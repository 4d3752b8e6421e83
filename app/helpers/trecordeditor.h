#pragma once
#include "app/helpers/tcategorytree.h"
#include "core/data/docnumbers.h"
#include <QDialog>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class QAbstractButton;
class QLineEdit;
class QSqlRecord;
class RecordStore;
class TableDesc;

// Base of the reference-record editors. An editor declares its fields once in a field table
// (column, control, kind, flags, required message, Enter step) and its save rules as data;
// from them the base clears and fills the form, checks a save in order with strict
// conversion, moves Enter along the chain, and saves by business key: look the key up, ask
// or not, update by iid or insert filed under the category handed over, tell the opener,
// then stay open emptied after an insert or close after an update. A record opened for a
// change is written only while it still holds what the form was filled with; otherwise the
// form shows it as stored now and stays open.
class TRecordEditor : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { NewRecord, EditRecord };
    enum class Kind {
        Text,     // QLineEdit, QPlainTextEdit, QTextEdit
        Number,   // QLineEdit: NumberText shown, numeric keys only, empty saved as 0
        Date,     // QLineEdit: "yyyy-MM-dd" shown, today's date when cleared, empty saved as NULL
        YesNo,    // QCheckBox
        Combo,    // QComboBox: an editable one writes its text, a fixed one its item or ""
    };
    enum Flag {
        Key = 0x1,            // business key: trimmed once, looked up at save, needed for a new
                              // record, never written by an update
        InsertOnly = 0x2,     // read-only while a stored record is edited
        KeptOnUpdate = 0x4,   // written by an insert; an update leaves the stored value
        AnyKeys = 0x8,        // a number field without the numeric key filter
        Trimmed = 0x10,       // trimmed at save, before the checks, as a key is
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    struct Field {
        QString column;   // empty: a field of the form only (cleared, never written)
        QWidget *widget = nullptr;
        Kind kind = Kind::Text;
        Flags flags = {};
        QString required;                            // message when left empty; empty: may stay empty
        int enter = 0;                               // step in the Enter chain (1, 2 …); 0: outside the chain
        QString invalid;                             // said like `required` when the text is no number or date
                                                     // (%1: the text); empty: the caption is named as an error
        QString emptyNumber = QStringLiteral("0");   // what a number field left empty takes
    };

    struct SaveRules {
        const TableDesc *table = nullptr;
        QString question;                                  // asked before updating the row with the key; empty: none
        QString inserted = QStringLiteral("新增成功！");   // empty: an insert says nothing
        QString updated = QStringLiteral("修改成功！");
        QString categoryTable;   // a new record is filed under the category handed over
                                 // (jiid, fid … fid8); empty: not filed
        QString captionColumn;   // takes the category's caption on insert; empty: none
    };

    explicit TRecordEditor(QWidget *parent = nullptr);
    ~TRecordEditor() override;

    Mode mode() const { return m_mode; }
    // What it declared, for the walk that checks every editor's columns against its table.
    const QList<Field> &fields() const { return m_fields; }
    const SaveRules &saveRules() const { return m_rules; }

    // The checks of a save over `fields` of `form`, for a dialog that writes by its own means:
    // keys and trimmed fields trimmed, then in table order the required ones, then each number
    // (an empty one takes its `emptyNumber`) and date. False after the first refusal, said
    // and focused.
    static bool checkFields(QWidget *form, const QList<Field> &fields, Mode mode = Mode::NewRecord);

    // What the opener hands over: the category chosen in its tree (when the editor files its
    // records; the editor's node labels show it), then either prepareNew() or prepareEdit(row).
    void setCategory(const TCategorySelection &category);
    // For new records: fields emptied, dates today, insert-only fields as designed.
    void prepareNew();
    // For a change of a stored record: its whole row as the opener read it, iid included.
    void prepareEdit(const QSqlRecord &row);

signals:
    // A row was written: the opener re-reads its list and returns to this row.
    void saved(int iid);

public slots:
    void save();

protected:
    // Declared once, after setupUi. The field table's order is the order of the checks and
    // of the fill; the Enter chain ends on `saveButton`.
    void setFields(const QList<Field> &fields, QAbstractButton *saveButton);
    void setSaveRules(const SaveRules &rules);
    // Name changes write the mnemonic (an empty name clears it); the operator may overwrite it.
    void setMnemonicSource(QLineEdit *name, QLineEdit *mnemonic);
    // `button` proposes the next number of the kind `kind()` gives (asked at each press, so
    // the prefix is the current one) as the key, and into `numberField`, the column recording
    // a generated number. A generated key that another desk took since, as its number or as
    // its key, is proposed afresh at save, never turned into an update of that desk's row.
    void setKeyGenerator(QAbstractButton *button, std::function<DocNumbers::Kind()> kind, QLineEdit *numberField = nullptr);
    // True when the key field still holds the number the generator proposed.
    bool keyWasGenerated() const;
    // The iid of the record being changed; 0 for a new one.
    int editedIid() const { return m_iid; }

    // Hooks for what is an editor's own.
    virtual void prepareForm(Mode mode) {}                           // before the fields are emptied or filled
    virtual void clearForNext() {}                                   // after the fields were emptied by an insert
    virtual bool beforeWrite() { return true; }                      // its own checks, after the field checks
    virtual void adjustValues(QVariantMap &values, bool insert) {}   // derived columns
    virtual std::unique_ptr<RecordStore> openStore();
    // A failed write of the store openStore() gave, said to the operator.
    virtual void showStoreError(const RecordStore &store);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Loaded {
        QString text;     // as shown after the fill
        QVariant value;   // as stored
    };
    const Field *keyField() const;
    QWidget *nextInChain(const Field &from) const;
    void turnOffDefaultButtons();
    void clearFields();
    void fill(const QVariantMap &row);
    // The stored values of the form's columns, checked again when the change is saved.
    void keepAsRead(const QVariantMap &row);
    QVariantMap values(bool insert) const;
    bool addFiling(QVariantMap &values, const RecordStore &store);
    // At save: false when the generated key was taken and a free one is now proposed (or the
    // check failed), both said to the operator.
    bool generatedKeyStillFree(const RecordStore &store);

    Mode m_mode = Mode::NewRecord;
    int m_iid = 0;
    QList<Field> m_fields;
    QHash<QWidget *, bool> m_designReadOnly;
    QHash<QWidget *, Loaded> m_loaded;
    QVariantMap m_read;
    QAbstractButton *m_saveButton = nullptr;
    SaveRules m_rules;
    TCategorySelection m_category;
    QAbstractButton *m_generatorButton = nullptr;
    std::function<DocNumbers::Kind()> m_kind;
    QLineEdit *m_numberField = nullptr;
    QString m_generated;
    bool m_filling = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TRecordEditor::Flags)
