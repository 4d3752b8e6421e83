/*
 * Ends the program through qFatal, naming the absent control and its window.
 */
#include "app/helpers/requirechild.h"
#include <QtGlobal>

void RequireChild::missing(const QObject *parent, const QString &name, const char *type)
{
    const QString owner =
        parent ? QString::fromLatin1(parent->metaObject()->className()) + QLatin1Char(' ') + parent->objectName()
               : QStringLiteral("(no window)");
    // Trimming drops the space left when the parent has no object name.
    qFatal("missing control \"%s\" (%s) in %s", qPrintable(name), type, qPrintable(owner.trimmed()));
}
