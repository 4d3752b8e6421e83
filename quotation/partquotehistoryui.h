#pragma once
#include <QString>
#include <QVariantMap>

class QWidget;

// The quotation window's "保存报价单以备查用": checks the customer and the product, then keeps
// the product's quotation as shown as its saved quotation, saying how it went.
class PartQuoteHistoryUi
{
public:
    // `header` holds the window's converted header values (g_cpbjhzb column names); an
    // empty quotation date is saved as today. Saved again from its own view
    // (`fromSavedView`), a saved quotation keeps the purchased lines it was saved with. True
    // when saved.
    static bool saveFrom(QWidget *parent, const QString &customer, const QString &cpbh, const QVariantMap &header,
                         bool fromSavedView = false);
};
