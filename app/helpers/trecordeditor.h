#pragma once
#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QComboBox;

// Base of the reference-record editors: required fields checked in order, number fields
// that take only numeric keys and save empty as 0, every number and date converted strictly
// before anything is written, Enter moving along a fixed chain of fields, the mnemonic
// filled from the name, and the choice between staying open after an insert and closing
// after an update.
class TRecordEditor : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { NewRecord, EditRecord };

    explicit TRecordEditor(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }

    // Number text → value; false for anything that is not a plain decimal number.
    static bool parseNumber(const QString &text, double *value);
    // Date text ("yyyy-MM-dd", optionally with the time) → value; false when it is no date.
    static bool parseDate(const QString &text, QDateTime *value);

protected:
    // Fields are registered once, after setupUi.
    void addRequired(QWidget *field, const QString &message, std::function<bool()> when = {});
    void addNumber(QLineEdit *field, bool keyFilter = true);
    void addDate(QLineEdit *field);
    // Enter moves from each widget to the next; the last one is normally the save button.
    void setEnterChain(const QList<QWidget *> &chain);
    // One more step into the chain (a second field leading to the same next one).
    void addEnterStep(QWidget *from, QWidget *to);
    // Name changes write the mnemonic (an empty name clears it); the operator may overwrite it.
    void setMnemonicSource(QLineEdit *name, QLineEdit *mnemonic);

    // The checks of a save, in order: required fields (message, focus, false), empty
    // number fields set to "0", then every number and date converted (message, focus,
    // false). Nothing must be written before this returns true.
    bool validateFields();
    double numberValue(QLineEdit *field) const;
    QDateTime dateValue(QLineEdit *field) const;

    // After a successful save: a new-record editor empties itself for the next entry
    // (clearForNext) and stays open; an edit closes with Accepted.
    void finishSave();
    virtual void clearForNext() {}

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Required {
        QWidget *field;
        QString message;
        std::function<bool()> when;
    };
    static QString fieldText(QWidget *field);
    QString captionOf(QWidget *field) const;

    Mode m_mode = Mode::NewRecord;
    QList<Required> m_required;
    QList<QLineEdit *> m_numbers;
    QList<QLineEdit *> m_dates;
    QHash<QWidget *, QWidget *> m_next;
};
