/*
 * Builds a password prompt and the key filter that keeps its field to digits. install() gives the
 * field its length limit, validator and event filter, so a key press passes through eventFilter()
 * before the line edit sees it. Enter runs from the filter through the callback to a click on the
 * OK button, then through the button box to accept(), after which the caller reads password().
 */
#include "app/tdialogfm.h"
#include "app/helpers/services.h"
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// The field is also the QObject parent, so the filter is deleted together with it and needs no
// owner of its own.
PasswordKeyFilter::PasswordKeyFilter(QLineEdit *field, std::function<void()> onEnter)
    : QObject(field), m_field(field), m_onEnter(std::move(onEnter))
{
}

void PasswordKeyFilter::install(QLineEdit *field, std::function<void()> onEnter)
{
    field->setMaxLength(7);
    echoStars(field);
    // The lower bound of 0 keeps an empty field valid, so the text can be deleted completely
    // before retyping.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), field));
    field->installEventFilter(new PasswordKeyFilter(field, std::move(onEnter)));
}

void PasswordKeyFilter::echoStars(QLineEdit *field)
{
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

bool PasswordKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
        // In an empty field Enter does nothing but is still consumed, so it does not travel on to
        // the dialog.
        if (!m_field->text().isEmpty() && m_onEnter)
            m_onEnter();
        return true;
    }
    // Shortcuts such as Ctrl+V go on to the field, where the validator judges what is pasted.
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // These keys can carry control characters as their text, which the digit test below would
    // answer with the message.
    if (ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Tab
        || ke->key() == Qt::Key_Backtab)
        return false;
    const QString t = ke->text();
    if (t.isEmpty())
        return false;   // cursor keys, Delete: not typed characters
    const QChar c = t.at(0);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return false;
    Services::info(QStringLiteral("密码只能输入数字，且最大长度为7位"), m_field->window());
    return true;
}

TDialogfm::TDialogfm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDialogfm"));
    setWindowTitle(QStringLiteral("对话输入框"));
    auto *lay = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("请输入密码"), this);
    label->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    label->setBuddy(Edit1);
    auto *note = new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this);
    note->setObjectName(QStringLiteral("Label2"));
    auto *box = new QDialogButtonBox(this);
    okButton = box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("Button1"));
    cancelButton = box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("Button2"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(label);
    lay->addWidget(Edit1);
    lay->addWidget(note);
    lay->addWidget(box);
    // Using click() gives Enter the same path as the mouse.
    PasswordKeyFilter::install(Edit1, [this] { okButton->click(); });
    Edit1->setFocus();
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
}

void TDialogfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // the button box makes "确定" the default when it is shown; Enter in the field confirms
    // through the key filter, and nowhere else
    okButton->setDefault(false);
}

QString TDialogfm::password() const { return Edit1->text(); }
