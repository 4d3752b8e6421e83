#pragma once
#include "core/data/dbstore.h"
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <functional>

// The roll-up of a product's parts into its part-level quotation detail (g_cpbjmxb): per
// part (by ljbh, ljmc) its part row and its material rows (by clbh, clmc), then the total
// row; every row is copied as a base row into g_cpbjmxb_bak, which later recomputations
// start from. Replaces the product's detail and base rows in one transaction.
class PartRollUp : public DbStore
{
public:
    // Which prices the stored amounts take, and what the profit rate is applied to.
    struct Bases {
        bool materialOutside = true;     // clje from the outside-price columns
        bool processingOutside = true;   // jgje from the outside-price columns
        bool profitOnAll = true;         // profit on every cost, else on processing only
    };
    struct Rates {
        double profit = 10;   // s_ll, %
        double fee = 5;       // s_gll, %
    };
    // One part's summary of unit costs (0 where it has none).
    struct Summary {
        double dgclje = 0, djjgje = 0, djjgje_rcl = 0, djjgje_bmcl = 0, dgflje = 0;
    };
    struct Figures {
        double lljez, gljez, hjdj, hjje;
    };
    using Progress = std::function<void(int done, int total)>;

    // The rate settings as numbers. An empty one is set to its default text ("10", "5") in
    // place; false with our message naming it when one is not a number.
    static bool readRates(QString *profitText, QString *feeText, Rates *out, QString *why);
    // Profit, fee, unit price and total of a part of quantity `zsl`; the rates apply to the
    // outside-price amounts whatever the bases.
    static Figures figures(const Summary &s, double zsl, bool profitOnAll, const Rates &rates);

    explicit PartRollUp(QSqlDatabase db);
    bool run(const QString &cpbh, const Bases &bases, const Rates &rates, const Progress &progress = {});

private:
    bool rollUp(const QString &cpbh, const Bases &bases, const Rates &rates, const Progress &progress);
    bool failed(const DbError &e) const;
    QSqlDatabase m_db;
};

// The part-level quotation list (g_cpbjhzb): code or name starting with `codeOrName`,
// customer starting with `customer` and order number equal to `order` (each left out when
// empty), by cpbh, cpmc. The binds go into *values.
namespace PartQuoteList {
QString searchSql(const QSqlDatabase &db, const QString &codeOrName, const QString &customer, const QString &order,
                  QVariantMap *values);
}
