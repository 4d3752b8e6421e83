#pragma once
#include "core/data/dbstore.h"
#include <QHash>
#include <QSqlDatabase>
#include <QString>

// The print staging of a part-level quotation: one header row in g_khb and the lines in
// g_mxb of the local file, read by the report pipes qljbjkh_s and qljbjmx_s. The window's
// fields come in as texts by objectName; every one is converted before anything is
// written, and the staging is one transaction, so a failed print leaves the last good one.
// Header and lines describe one quotation: the fees and rates of the visible fields, and
// one total, the window's "合计金额", which the lines add up to.
class PartQuotePrint : public DbStore
{
public:
    // The window fields the staging reads.
    struct Input {
        QHash<QString, QString> fields;   // objectName -> text
        bool softwareCounted = true;      // rb1 "由软件统计" checked
        bool brief = false;               // the brief form: the customer's contact, unit prices as
                                          // numbers, no material rows
    };
    enum class Result { Staged, NoProductCode, BadNumber, Failed };

    inline static const QString NoProductCodeText = QStringLiteral("产品编号不能为空！");
    // ljbh of the rows after the copied detail rows
    inline static const QString PurchasedHeading = QStringLiteral("外购件明细");
    inline static const QString PurchasedTotal = QStringLiteral("外购件费用合计");
    inline static const QString GrandTotal = QStringLiteral("报价总计(元)");

    PartQuotePrint(QSqlDatabase server, QSqlDatabase local);

    Result stage(const Input &in);
    // lastError() is our text of the last failure: the empty code, the field that is no
    // number, or the database failure (with lastDbError() for its details).

private:
    Result fail(const QString &text);
    Result failDb(const DbError &e);
    QSqlDatabase m_server, m_local;
};
