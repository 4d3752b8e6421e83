#include "app/helpers/trecordeditor.h"
#include "core/appconst.h"
#include "app/helpers/keyfilters.h"
#include "core/pinyin.h"
#include "app/helpers/services.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

TRecordEditor::TRecordEditor(QWidget *parent) : QDialog(parent) {}

bool TRecordEditor::parseNumber(const QString &text, double *value)
{
    // what the key filter lets through can still be no number ("1.2.3", "5-"); the C
    // locale's parser also refuses group separators and exponents are not typed here
    static const QRegularExpression plain(QStringLiteral("^\\s*-?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!plain.match(text).hasMatch())
        return false;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

bool TRecordEditor::parseDate(const QString &text, QDateTime *value)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, AppConst::DateTimeFormat);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, AppConst::DateFormat);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        return false;
    if (value)
        *value = dt;
    return true;
}

void TRecordEditor::addRequired(QWidget *field, const QString &message, std::function<bool()> when)
{
    m_required.append({field, message, std::move(when)});
}

void TRecordEditor::addNumber(QLineEdit *field, bool keyFilter)
{
    m_numbers.append(field);
    if (keyFilter)
        KeyFilter::installNumeric(field);
}

void TRecordEditor::addDate(QLineEdit *field) { m_dates.append(field); }

void TRecordEditor::setEnterChain(const QList<QWidget *> &chain)
{
    for (int i = 0; i + 1 < chain.size(); ++i)
        addEnterStep(chain.at(i), chain.at(i + 1));
}

void TRecordEditor::addEnterStep(QWidget *from, QWidget *to)
{
    // installed after the key filters, so Enter is seen here first
    from->removeEventFilter(this);
    from->installEventFilter(this);
    m_next.insert(from, to);
}

void TRecordEditor::setMnemonicSource(QLineEdit *name, QLineEdit *mnemonic)
{
    connect(name, &QLineEdit::textChanged, mnemonic, [mnemonic](const QString &text) {
        mnemonic->setText(text.isEmpty() ? QString() : pyzjh(text));
    });
}

QString TRecordEditor::fieldText(QWidget *field)
{
    if (auto *e = qobject_cast<QLineEdit *>(field))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(field))
        return c->currentText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(field))
        return p->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(field))
        return t->toPlainText();
    return {};
}

QString TRecordEditor::captionOf(QWidget *field) const
{
    const auto labels = findChildren<QLabel *>();
    for (QLabel *l : labels)
        if (l->buddy() == field)
            return l->text().remove(QLatin1Char('&')).trimmed();
    return field->accessibleName();
}

bool TRecordEditor::validateFields()
{
    for (const Required &r : std::as_const(m_required)) {
        if ((!r.when || r.when()) && fieldText(r.field).isEmpty()) {
            Services::info(r.message, this);
            if (r.field->isVisible())
                r.field->setFocus();
            return false;
        }
    }
    for (QLineEdit *e : std::as_const(m_numbers))
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    // a text that is not a number is refused, never stored as 0
    for (QLineEdit *e : std::as_const(m_numbers)) {
        if (!parseNumber(e->text(), nullptr)) {
            Services::error(QStringLiteral("“%1”不是有效的数字：%2").arg(captionOf(e), e->text()), this);
            if (e->isVisible())
                e->setFocus();
            return false;
        }
    }
    for (QLineEdit *e : std::as_const(m_dates)) {
        if (!parseDate(e->text(), nullptr)) {
            Services::error(QStringLiteral("“%1”不是有效的日期：%2").arg(captionOf(e), e->text()), this);
            if (e->isVisible())
                e->setFocus();
            return false;
        }
    }
    return true;
}

double TRecordEditor::numberValue(QLineEdit *field) const
{
    double v = 0;
    parseNumber(field->text(), &v);
    return v;
}

QDateTime TRecordEditor::dateValue(QLineEdit *field) const
{
    QDateTime v;
    parseDate(field->text(), &v);
    return v;
}

void TRecordEditor::finishSave()
{
    if (m_mode == Mode::NewRecord)
        clearForNext();
    else
        accept();
}

bool TRecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (QWidget *next = m_next.value(qobject_cast<QWidget *>(watched))) {
                next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
