/*
 * Converts between doubles and plain decimal text, without regard to the locale.
 */
#include "core/numbertext.h"
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

QString NumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");   // also -0
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

bool ParseNumberText(const QString &text, double *value)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*-?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!plain.match(text).hasMatch())
        return false;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // `value` may be null to test only; refused text leaves it untouched.
    if (ok && value)
        *value = v;
    return ok;
}
