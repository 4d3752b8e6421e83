/*
 * Asks for an old password and a new one typed twice, and hands both back only after they pass the
 * checks. The fields form a chain: leaving one by its key filter's callback focuses the next, and
 * Enter in the last one ends in the same confirm() as the button. confirm() stops at the first
 * failed check with a notice and focus on a field, so the stored strings change only on the path
 * that accepts the dialog.
 */
#include "app/tmmlr1_fm.h"
#include "app/helpers/keyfilters.h"
#include "app/helpers/services.h"
#include "app/tdialogfm.h"
#include <QAction>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Enter in the last field confirms; it runs before the digit filter, which drops Enter.
class ConfirmOnEnter : public QObject
{
public:
    ConfirmOnEnter(QObject *parent, Tmmlr1_fm *dialog) : QObject(parent), m_dialog(dialog) {}

protected:
    // Sits on Edit3 alone. Keys other than Return and Enter go on to the filters installed
    // earlier.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_dialog->confirm();
                // True ends the handling here, so neither the digit filter nor the dialog sees the
                // Enter that has just confirmed.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Tmmlr1_fm *m_dialog;
};
}

Tmmlr1_fm::Tmmlr1_fm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tmmlr1_fm"));
    setWindowTitle(QStringLiteral("密码录入框"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Builds one labelled row. The buddy link ties the label to its field, and the object names
    // let code outside look both up with findChild.
    auto field = [this, form](const char *name, const char *labelName, const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        auto *l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(labelName));
        l->setBuddy(e);
        form->addRow(l, e);
        return e;
    };
    Edit1 = field("Edit1", "Label1", QStringLiteral("请输入你的旧密码:"));
    Edit2 = field("Edit2", "Label2", QStringLiteral("请确认你的新密码:"));
    Edit3 = field("Edit3", "Label3", QStringLiteral("请确认你的新密码:"));
    // the two new-password fields share one caption; a screen reader tells them apart by these
    Edit1->setAccessibleName(QStringLiteral("旧密码"));
    Edit2->setAccessibleName(QStringLiteral("新密码"));
    Edit3->setAccessibleName(QStringLiteral("确认新密码"));
    lay->addLayout(form);
    auto *note = new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this);
    note->setObjectName(QStringLiteral("Label4"));
    lay->addWidget(note);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // QDialog would otherwise make this button its default and click it on an Enter that reaches
    // the dialog.
    Button1->setAutoDefault(false);
    lay->addWidget(Button1);
    auto *status = new QLabel(this);   // the status line stays empty
    status->setObjectName(QStringLiteral("StatusBar1"));
    lay->addWidget(status);

    PasswordKeyFilter::install(Edit1, [this] { Edit2->setFocus(); });
    PasswordKeyFilter::install(Edit2, [this] { Edit3->setFocus(); });
    Edit3->setMaxLength(7);
    PasswordKeyFilter::echoStars(Edit3);
    // The validator covers input that arrives without key presses, such as a paste: "12a" is
    // refused as a whole. Zero digits must match too, or the field could not be emptied; confirm()
    // is what turns an empty field down.
    Edit3->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), Edit3));
    KeyFilter::installDigit(Edit3);
    Edit3->installEventFilter(new ConfirmOnEnter(Edit3, this));   // installed last, runs first

    auto *quit = new QAction(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("N1"));
    quit->setShortcut(QKeySequence(Qt::Key_Escape));
    // Escape works with the focus in any child of the dialog, not just on the dialog itself.
    quit->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(quit);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &Tmmlr1_fm::confirm);
    Edit1->setFocus();
}

void Tmmlr1_fm::confirm()
{
    if (Edit1->text().isEmpty()) {
        Services::notice(QStringLiteral("请重输新密码！"), QStringLiteral("系统"), this);
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().isEmpty()) {
        Services::notice(QStringLiteral("请输入新确认密码！"), QStringLiteral("系统"), this);
        Edit2->setFocus();
        return;
    }
    if (Edit3->text().isEmpty()) {
        Services::notice(QStringLiteral("请重输确认密码！"), QStringLiteral("Morvane"), this);
        Edit3->setFocus();
        return;
    }
    // With 123 in Edit2 and 124 in Edit3 the dialog stays open, both texts remain, and only the
    // repeat gets the focus.
    if (Edit2->text() != Edit3->text()) {
        Services::notice(QStringLiteral("新密码与确认密码不相符,请重输！"), QStringLiteral("Morvane"), this);
        Edit3->setFocus();
        return;
    }
    // Stored before accept(), so the caller finds both values as soon as the dialog returns.
    m_old = Edit1->text();
    m_new = Edit3->text();
    accept();
}
