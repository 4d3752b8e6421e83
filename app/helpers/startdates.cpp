/*
 * Fills two date fields around today, once per flag: 7 and 0 give a week ago until today. The day
 * comes from Services, so a responder's clock applies.
 */
#include "app/helpers/startdates.h"
#include "app/helpers/services.h"
#include "core/data/appconst.h"
#include <QLineEdit>

std::optional<TDateRange> FirstShowDates(bool *shown, QLineEdit *from, QLineEdit *to, int daysBack, int daysAhead)
{
    if (*shown)
        return std::nullopt;
    *shown = true;
    const QDate today = Services::today();
    const TDateRange range{today.addDays(-daysBack), today.addDays(daysAhead)};
    from->setText(range.from.toString(AppConst::DateFormat));
    to->setText(range.to.toString(AppConst::DateFormat));
    return range;
}
