#pragma once
#include "core/data/dbstore.h"
#include "core/data/tabledesc.h"
#include "core/quotation/partfigures.h"
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>

// The part-level quotation of one product (by its code cpbh): the sums its window loads, the
// computation of prices from the base rows, and its header row in g_cpbjhzb. A failure
// returns false and keeps its cause (lastError()).
class PartQuoteStore : public DbStore
{
public:
    // The purchased-part lines kept with a saved quotation, as they stood when it was saved.
    inline static const QString SavedPurchasedTable = QStringLiteral("g_wgjmxbbakz");

    // Sums over the product's detail rows (part, material and total rows alike).
    struct Sums {
        double sl = 0, zzl = 0, clje = 0, dygje = 0, dlje = 0, jxje = 0, rclje = 0, zs = 0, bmclje = 0, tlje = 0;
    };

    // What the window's summary fields hold after loading: the cost build-up from the
    // detail sums, purchased parts, auxiliary materials and the header's fees and rates.
    struct Summary {
        double quantity = 0, weight = 0, material = 0, processing = 0, heat = 0, minutes = 0, surface = 0, scrap = 0,
               purchased = 0, outsourced = 0, direct = 0, packaging = 0, transport = 0, subtotal = 0, auxiliary = 0,
               labour = 0, power = 0, machine = 0;
        // profit on all costs: fee on the subtotal, profit on subtotal plus fee
        double feeRate = 0, fee = 0, profitBase = 0, profitRate = 0, profit = 0;
        double beforeTax = 0, taxRate = 0, tax = 0, total = 0;
    };
    // `header` is the product's header row (empty: every number 0).
    static Summary summary(const Sums &sums, const QVariantMap &header, double purchased, double auxiliary,
                           bool profitOnAll);
    // The build-up from the cost amounts, fees and rates already in `m`: direct cost,
    // subtotal, fee, profit, the amount before tax, tax and total.
    static Summary costUp(Summary m, bool profitOnAll);

    // The arithmetic is PartFigures'; these names stay for the store's callers.
    using Rates = PartFigures::Rates;
    using Base = PartFigures::Amounts;
    using Price = PartFigures::Price;
    static Price price(const Base &base, const Rates &rates);

    // The fee and rate fields of the part-level window as typed, in the order they are read.
    struct FeeTexts {
        QString materialMarkUp, processingMarkUp, tax, managementFee, profit;
        QString packaging, transport, design, tooling, purchased, purchasedMarkUp;
    };
    enum class FeeField {
        MaterialMarkUp,
        ProcessingMarkUp,
        Tax,
        ManagementFee,
        Profit,
        Packaging,
        Transport,
        Design,
        Tooling,
        Purchased,
        PurchasedMarkUp
    };
    struct Fees {
        double packaging = 0, transport = 0, design = 0, tooling = 0, purchased = 0, purchasedMarkUp = 0;
    };
    // Reads every field before anything is computed: the mark-ups and the tax must be numbers,
    // an empty management fee or profit takes the default of Rates, an empty fee is 0. Returns
    // the first field that is no number, or nothing when all were read; profitOnAll is left.
    static std::optional<FeeField> readFees(const FeeTexts &typed, Rates *rates, Fees *fees);
    // What a computation shows beside the parts' price: the purchased parts with their
    // mark-up (ewgz) and the grand total (ehj). Without `lines` the purchased amount of
    // `fees` is taken as one line typed by hand.
    struct Totals {
        double markedUpPurchases = 0, total = 0;
    };
    static Totals totals(double partsPrice, const Fees &fees);
    static Totals totals(double partsPrice, const Fees &fees, const QList<PartFigures::PurchasedLine> &lines);

    static const TableDesc &headers();        // g_cpbjhzb
    static const TableDesc &savedHeaders();   // g_cpbjhzbbak, the same layout
    // What a stored header takes from the product's total row (0 without one) and from the
    // price-basis settings: llje, zgs, clje, jgje, rclje, bmclje, tflje, glje, swje, yclfbz,
    // jgfbz. Read in the caller's write, so the header matches the rows stored with it.
    static bool completeHeader(QSqlDatabase db, const QString &cpbh, QVariantMap *row, DbError *error);
    // Cleans the texts of a header row in place; refuses an unknown column or a text longer
    // than its column, naming the field.
    static DbError fitTexts(const QSqlDatabase &db, const TableDesc &t, QVariantMap *row);
    // The product's detail rows in iid order; binds :cpbh.
    static QString detailSql();
    // The product's purchased-part lines in iid order; binds :cpbh.
    static QString purchasedSql();

    explicit PartQuoteStore(QSqlDatabase server);

    bool sums(const QString &cpbh, Sums *out);
    // The product's header row (the first by iid); empty when it has none.
    QVariantMap header(const QString &cpbh, bool *ok = nullptr);
    // Sum of je over the product's purchased-part lines, and over the auxiliary-material lines
    // of a quotation's document number (0 for an empty number: no lines belong to it).
    bool purchasedTotal(const QString &cpbh, double *sum);
    // The product's purchased-part lines in iid order: its current ones, or those kept with
    // its saved quotation (`saved`).
    bool purchasedLines(const QString &cpbh, bool saved, QList<PartFigures::PurchasedLine> *out);
    // A saved quotation's purchased-part lines in iid order, as the purchased grid lists
    // them; binds :owner.
    static QString savedPurchasedSql();
    bool auxiliaryTotal(const QString &djh, double *sum);

    // The parts' price: the total row's hjje (0 without one).
    bool partsPrice(const QString &cpbh, double *out);
    // Prices the product's detail rows from its base rows (parts, the total row, materials),
    // all in one transaction; *totalPrice is the total row's hjje afterwards (0 without one).
    bool compute(const QString &cpbh, const Rates &rates, double *totalPrice);

    // Replaces the product's header rows by `row` (columns of headers()) completed from the
    // total row (completeHeader), in one transaction.
    bool saveHeader(const QString &cpbh, const QVariantMap &row);
    // Replaces the header rows of the document number row["djh"]. An empty number is refused:
    // it would replace the headers of every product stored without one.
    enum class DocumentWrite { Written, NoDocument, Failed };
    DocumentWrite writeDocumentHeader(const QVariantMap &row);

private:
    bool replaceHeader(const QString &keyColumn, const QString &key, const QVariantMap &row, bool withTotals);
    QSqlDatabase m_db;
};
