#pragma once
#include <QList>

// The arithmetic of a part-level quotation, in one place: values in, figures out, no
// database and no widget. The window, the stores and the print all take their figures from
// here, so what is shown, stored and printed is worked out once. What each result feeds:
//
//   price / priceOf     a part row of g_cpbjmxb: clje, jgje (marked up), gljez, lljez, hjdj,
//                       hjje (the detail grid's 材料金额 … 含税总价); the total row's clje,
//                       jgje, gljez, lljez; a material row's clje, jgje. The roll-up's part rows
//                       are priceOf without mark-ups and without tax.
//   purchased           the print's purchased-part lines (g_mxb hjje; clmc or hjdj the unit
//                       price), their "外购件费用合计", the window's ewgz "外购件费(含上浮)" and
//                       the stored wgjhje: one figure, the sum of the lines.
//   grandTotal          the window's ehj "合计金额", the stored hjje, g_khb hjje and dwje, the
//                       print's "报价总计(元)" and its footer "报价合计".
//   block               the summary block of the detailed forms and the figures of g_khb
//                       (clje, jgje, rclje, bmclje, tflje, wwtje, glje, llje, swje, wgjhje,
//                       bzje, ysje, sjje, gzje, zjje, sqje, xjje, hjje, dwje).
//   loadStep            the window's hidden print summary fields Edit16–Edit28 as its load
//                       step fills them; no print and no store reads them.
namespace PartFigures {

// The rates a computation runs with, in percent.
struct Rates {
    double materialMarkUp = 0, processingMarkUp = 0, tax = 0, managementFee = 5, profit = 10;
    bool profitOnAll = true;   // profit on every cost, else on processing, heat, surface and scrap
};

// A row's amounts: material, processing, heat treatment, surface treatment, scrap return
// (subtracted) and quantity.
struct Amounts {
    double clje = 0, jgje = 0, rclje = 0, bmclje = 0, tlje = 0, sl = 0;
};

struct Price {
    double material = 0, processing = 0, profitBase = 0, profit = 0, cost = 0, fee = 0, tax = 0, unitPrice = 0, total = 0;
};

// The material and processing amounts with their mark-ups (3 decimals); the rest as given.
Amounts markedUp(const Amounts &base, const Rates &rates);
// Fee and profit (2 decimals), tax (unrounded), unit price and total (3 decimals) of amounts
// whose mark-ups are already in them.
Price priceOf(const Amounts &costs, const Rates &rates);
// priceOf the marked-up base amounts.
Price price(const Amounts &base, const Rates &rates);

// A purchased-part line: quantity, unit price and amount as stored.
struct PurchasedLine {
    double sl = 0, dj = 0, je = 0;
};
struct PurchasedPrice {
    double unitPrice = 0;   // marked up, 3 decimals
    double amount = 0;      // marked up, 3 decimals
};
struct Purchased {
    QList<PurchasedPrice> lines;
    double amount = 0;     // the lines' own amounts summed (ewg)
    double quantity = 0;   // their quantities summed
    double subtotal = 0;   // the marked-up lines summed (ewgz)
};
// One rule: every marked-up figure is rounded to 3 decimals once, and sums are made of the
// rounded figures. A line priced by its quantity (je = sl × dj) is its marked-up unit price
// times its quantity, so the printed unit price times the quantity gives the printed line; a
// line whose amount was typed by hand is that amount marked up.
Purchased purchased(const QList<PurchasedLine> &lines, double markUpPercent);
// One amount marked up, as a typed line is.
double markedUpAmount(double amount, double markUpPercent);

struct Fees {
    double packaging = 0, transport = 0, design = 0, tooling = 0;
};
// The parts' price (the total row's hjje) with the fees and the marked-up purchased parts.
double grandTotal(double partsPrice, const Fees &fees, double purchasedSubtotal);

// A part row as computed: its quantity, fee and profit per piece.
struct PartRow {
    double sl = 0, gljez = 0, lljez = 0;
};
// The summary block: what makes the total, each figure the sum of the figures its lines show.
struct Block {
    // the direct costs by kind, from the total row; scrap is subtracted
    double material = 0, processing = 0, heat = 0, surface = 0, scrap = 0, outsourced = 0;
    double direct = 0;   // material + processing + heat + surface - scrap + outsourced
    // summed over the part rows, each times its quantity
    double fee = 0, profit = 0;
    // the parts' price after tax less their direct cost, fee and profit: the tax with the
    // rounding of the unit prices; without tax that rounding stays with the profit
    double tax = 0;
    double beforeTax = 0;    // direct + fee + profit
    double partsPrice = 0;   // beforeTax + tax: the total row's hjje
    double purchased = 0;    // the marked-up purchased lines summed
    Fees fees;
    double total = 0;   // grandTotal
};
Block block(const Amounts &totalRow, double partsPrice, const QList<PartRow> &parts, double taxRate,
            double purchasedSubtotal, const Fees &fees);

// The window's load step (hidden print summary fields), from the detail sums, the header's
// fees and rates, the purchased parts and the auxiliary materials.
struct LoadStep {
    double material = 0, processing = 0, heat = 0, surface = 0, scrap = 0, purchased = 0, auxiliary = 0,
           outsourced = 0;                             // Edit8, Edit9, Edit10, Edit12, Edit13, Edit14, Edit38, Edit15
    double packaging = 0, transport = 0;               // Edit17, Edit18
    double feeRate = 0, profitRate = 0, taxRate = 0;   // Edit20/Edit32, Edit23/Edit35, Edit26
    double direct = 0, subtotal = 0;                   // Edit16, Edit19
    double fee = 0, profitBase = 0, profit = 0;        // Edit21/Edit33, Edit22/Edit34, Edit24/Edit36
    double beforeTax = 0, tax = 0, total = 0;          // Edit25, Edit27, Edit28
};
LoadStep loadStep(LoadStep m, bool profitOnAll);

}
