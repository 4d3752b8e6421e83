/*
 * Turns doubles into plain decimal text and such text back into doubles. Both text functions share
 * one formatter, and NumberAsShown runs a value through formatter and parser to get the rounded
 * number. Infinity and NaN become an empty text, which the parser refuses, so NumberAsShown
 * returns them unchanged.
 */
#include "core/data/numbertext.h"
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

QString NumberText(double value) { return GeneralNumberText(value); }

double NumberAsShown(double value)
{
    double out = 0;
    return ParseNumberText(NumberText(value), &out) ? out : value;
}

QString GeneralNumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");   // also -0
    // "d.dddddddddddddde±x": the 15 digits, then placed by the exponent
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const char *p = buf;
    char out[400];
    int n = 0;
    if (*p == '-')
        out[n++] = *p++;
    char digits[16];
    int nd = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[nd++] = *p;
    const int exp = std::atoi(p + 1);
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    // 0.00012 has digits "12" and exponent -4: three zeros follow "0.", then the digits.
    if (exp < 0) {
        out[n++] = '0';
        out[n++] = '.';
        for (int i = -1; i > exp; --i)
            out[n++] = '0';
        std::memcpy(out + n, digits, size_t(nd));
        n += nd;
    } else {
        // 15800.25 has digits "1580025" and exponent 4, so the point goes in before index 5. For
        // 1200, digits "12" are padded with zeros up to index 3.
        for (int i = 0; i <= exp || i < nd; ++i) {
            if (i == exp + 1)
                out[n++] = '.';
            out[n++] = i < nd ? digits[i] : '0';
        }
    }
    return QString::fromLatin1(out, n);
}

bool ParseNumberText(const QString &text, double *value)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*-?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!plain.match(text).hasMatch())
        return false;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}
