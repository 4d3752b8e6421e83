/*
 * Checks a quotation's customer and product code, fills in a missing date and saves it through
 * PartQuoteHistory, telling the user the outcome in each case.
 */
#include "quotation/partquotehistoryui.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "core/quotation/partquotehistory.h"
#include "core/data/tdbhouse.h"
#include <QDateTime>

bool PartQuoteHistoryUi::saveFrom(QWidget *parent, const QString &customer, const QString &cpbh,
                                  const QVariantMap &header, bool fromSavedView)
{
    if (customer.trimmed().isEmpty()) {
        Services::info(PartQuoteText::NoCustomer, parent);
        return false;
    }
    const QString code = cpbh.trimmed();
    if (code.isEmpty()) {
        Services::info(PartQuoteText::NoProduct, parent);
        return false;
    }
    // Works on a copy, so the caller's header keeps its empty date. Missing, null and blank dates
    // become today at 00:00; any other value is passed on as given.
    QVariantMap values = header;
    const QVariant date = values.value(QStringLiteral("bjrq"));
    if (!date.isValid() || date.isNull() || date.toString().trimmed().isEmpty())
        values.insert(QStringLiteral("bjrq"), QDateTime(Services::today(), QTime(0, 0)));
    PartQuoteHistory history(dbhouse->adoacccon());
    if (!history.save(code, values, fromSavedView)) {
        DbFailure::show(QStringLiteral("保存报价单"), history.lastDbError(), parent);
        return false;
    }
    Services::info(PartQuoteText::Saved, parent);
    return true;
}
