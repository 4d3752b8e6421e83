/*
 * Copies a name onto the inner line edit of each editable combo box in a window. The combo's own
 * accessible name wins; otherwise the first buddy label with a non-empty caption supplies it, and
 * without either the field is left alone.
 */
#include "app/helpers/accessiblenames.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {
QString captionOf(const QLabel *label)
{
    QString text = label->text();
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&(?=.)")));   // the mnemonic
    // Trailing colons and spaces go too: "姓名(&N)：" ends as "姓名".
    return text.remove(QRegularExpression(QStringLiteral("[:：\\s]+$"))).trimmed();
}
}

void NameComboTexts(QWidget *window)
{
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (!combo->isEditable() || !combo->lineEdit())
            continue;
        QString name = combo->accessibleName();
        for (int i = 0; name.isEmpty() && i < labels.size(); ++i)
            if (labels[i]->buddy() == combo)
                name = captionOf(labels[i]);
        if (!name.isEmpty())
            combo->lineEdit()->setAccessibleName(name);
    }
}
