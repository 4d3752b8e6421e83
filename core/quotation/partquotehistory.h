#pragma once
#include "core/data/dbstore.h"
#include "core/data/tabledesc.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

// A product's summary as a list grid shows it: a grouped select over the product's own rows
// (its ORDER BY last, a row key `iid`), the values it binds, the number of rows it gives and
// its two totals. Computed by the database whenever it is read, so two desks summarising at
// once never share a working table.
struct PartQuoteSummary {
    QString sql;
    QVariantMap values;
    int rows = 0;
    double first = 0;      // hours, or weight
    double second = 0;     // processing cost, or material amount
    bool outside = true;   // priced at outside prices
};

// What the saved-quotation list is narrowed to: the start of a product code or name, the
// start of a customer name, an order number and a quotation number matched whole (empty
// ones left out).
struct PartQuoteSearch {
    QString text, khmc, ddh, bjdh;
};

// The saved part-level quotations, one per product: its header in g_cpbjhzbbak and a copy of
// its detail rows in g_cpbjmxbbakz, and the product's hour and material summaries. Each
// command runs in one transaction; a failure returns false and keeps the cause.
class PartQuoteHistory : public DbStore
{
public:
    static const TableDesc &headers();   // g_cpbjhzbbak
    // The saved quotations of a search, by quotation date, product code and name; the binds
    // go into *values.
    static QString searchSql(const QSqlDatabase &db, const PartQuoteSearch &search, QVariantMap *values);

    explicit PartQuoteHistory(QSqlDatabase server);

    // Replaces the product's saved quotation by its working detail rows (in iid order), its
    // purchased-part lines and the header: the window's converted values (g_cpbjhzb column
    // names) with the total row's amounts, djh "", swje 0, zgs and the price bases in force
    // filled in here. A saved quotation saved again from its own view keeps the purchased
    // lines it was saved with (`keepSavedPurchases`).
    bool save(const QString &cpbh, const QVariantMap &header, bool keepSavedPurchases = false);
    // The saved detail rows take the place of the product's working rows.
    bool load(const QString &cpbh);
    // The saved detail rows and purchased lines of the product and the header row `iid`.
    bool remove(const QString &cpbh, int iid);
    // A saved header row, empty when it is gone (or on failure, with *ok false).
    QVariantMap savedHeader(int iid, bool *ok = nullptr);

    // Hours and processing cost per part and process, times the part's quantity, at the
    // processing basis `basis`; rows by process name.
    bool hoursSummary(const QString &cpbh, const QString &basis, PartQuoteSummary *out);
    // Weight per material code, priced from the material price list at the material basis
    // `basis`; rows by material name.
    bool materialSummary(const QString &cpbh, const QString &basis, PartQuoteSummary *out);

private:
    bool summarize(const QString &select, const QString &orderBy, const QString &firstColumn,
                   const QString &secondColumn, const QString &cpbh, bool outside, PartQuoteSummary *out);
    bool begin(const QString &key);
    bool finish(bool ok, QSqlQuery &q);
    QSqlDatabase m_db;
};

namespace PartQuoteText {
inline const QString NoCustomer = QStringLiteral("客户名称不能为空！");
inline const QString NoProduct = QStringLiteral("产品编号不能为空！");
inline const QString Saved = QStringLiteral("保存成功！");
inline const QString NothingSummed = QStringLiteral("没有汇总到您需要的记录！");
inline const QString DeleteQuestion = QStringLiteral("您确定要删除你选择的记录吗？");
inline const QString Gone = QStringLiteral("这份报价已被删除。");
}
