#include "core/numbertext.h"
#include <QLocale>
#include <cmath>

QString NumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");   // also -0
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}
