#pragma once
#include "core/data/dbstore.h"
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The print staging of a part-level quotation: one header row in g_khb and the lines in
// g_mxb of the local file, read by the report pipes qljbjkh_s and qljbjmx_s. The fees and
// rates come in as typed; every one is converted before anything is written, and the
// staging is one transaction, so a failed print leaves the last good one.
// Header and lines describe one quotation: the fees and rates of the visible fields, and
// one total, the window's "合计金额", which the lines add up to. The header carries the
// summary block (PartFigures::block), which adds up to that total; its tax status is the
// quotation's own rate.
class PartQuotePrint : public DbStore
{
public:
    // The quotation as its window shows it now.
    struct Input {
        QString documentNo;   // the header's own document number
        QString customer, productCode, productName, orderNo, quotationNo;
        QString remarks;
        // Texts as typed. Fee and profit rates read as the computation's defaults (5, 10)
        // when empty, the purchased mark-up and the cost amounts as 0; the others must hold
        // a number.
        QString materialFloat, processingFloat;   // percent, negative for down
        QString packaging, transport, design, tooling;
        QString feeRate, profitRate, taxRate;
        QString purchasedMarkUp;   // percent on the purchased parts
        QString outsourced, auxiliary, labour, power, machine;
        bool softwareCounted = true;   // counted by the program, not estimated by hand
        // A saved quotation in its own view: it prints the purchased-part lines kept with it,
        // or, saved before they were kept, the subtotal it was saved with (ewgz, as typed).
        bool saved = false;
        QString savedPurchasedSubtotal;
    };
    // The brief form: the customer's contact, unit prices as numbers, no material rows.
    enum class Form { Detailed, Brief };
    enum class Result { Staged, NoProductCode, BadNumber, Failed };

    inline static const QString NoProductCodeText = QStringLiteral("产品编号不能为空！");
    // ljbh of the rows after the copied detail rows
    inline static const QString PurchasedHeading = QStringLiteral("外购件明细");
    inline static const QString PurchasedTotal = QStringLiteral("外购件费用合计");
    inline static const QString GrandTotal = QStringLiteral("报价总计(元)");

    PartQuotePrint(QSqlDatabase server, QSqlDatabase local);

    Result stage(const Input &in, Form form = Form::Detailed);
    // lastError() is our text of the last failure: the empty code, the field that is no
    // number, or the database failure (with lastDbError() for its details).

private:
    Result failDb(const DbError &e);
    bool write(const QVariantMap &header, const QList<QVariantMap> &lines);
    QSqlDatabase m_server, m_local;
};
