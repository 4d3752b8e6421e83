/*
 * Converts between database dates and their text, trying the long format before the plain date
 * when parsing.
 */
#include "core/data/datetext.h"
#include "core/data/appconst.h"
#include "core/data/sqldialect.h"

QString DateText(const QVariant &value)
{
    const QDateTime dt = SqlDialect::dateTimeFromDb(value);
    return dt.isValid() ? dt.date().toString(AppConst::DateFormat) : QString();
}

bool ParseDateText(const QString &text, QDateTime *value)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, AppConst::DateTimeFormat);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, AppConst::DateFormat);
        // A date alone means midnight of that day.
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        return false;
    // A null pointer just checks the text; on failure *value stays untouched.
    if (value)
        *value = dt;
    return true;
}
