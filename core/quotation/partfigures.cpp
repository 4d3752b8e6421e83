/*
 * Works out a part row's price, the purchased parts' mark-up and the summary figures with plain
 * functions that hold no state. A row goes through markedUp and then priceOf; the totals of such
 * rows and the purchased subtotal meet in block, which ends in grandTotal. Rounding takes place at
 * fixed steps, so moving one changes the printed figures.
 */
#include "core/quotation/partfigures.h"
#include "core/data/rounding.h"
#include <cmath>

namespace PartFigures {

Amounts markedUp(const Amounts &b, const Rates &r)
{
    Amounts m = b;
    m.clje = RoundDecimals(r.materialMarkUp / 100 * b.clje + b.clje, 3);
    m.jgje = RoundDecimals(r.processingMarkUp / 100 * b.jgje + b.jgje, 3);
    return m;
}

Price priceOf(const Amounts &c, const Rates &r)
{
    Price p;
    p.material = c.clje;
    p.processing = c.jgje;
    p.cost = p.material + p.processing + c.rclje + c.bmclje - c.tlje;
    // The fee below rests on the whole cost in both cases; only the profit base changes.
    p.profitBase = r.profitOnAll ? p.cost : p.processing + c.rclje + c.bmclje - c.tlje;
    p.profit = RoundDecimals(r.profit / 100 * p.profitBase, 2);
    p.fee = RoundDecimals(r.managementFee / 100 * p.cost, 2);
    // With cost 310, fee 15.5, profit 31 and 13% tax this is 46.345 and the unit price 402.845. It
    // stays unrounded so that the unit price is rounded once.
    p.tax = (p.cost + p.fee + p.profit) * r.tax / 100;
    p.unitPrice = RoundDecimals(p.tax + p.cost + p.fee + p.profit, 3);
    p.total = RoundDecimals(c.sl * p.unitPrice, 3);
    return p;
}

Price price(const Amounts &base, const Rates &rates) { return priceOf(markedUp(base, rates), rates); }

double markedUpAmount(double amount, double markUpPercent)
{
    return RoundDecimals(amount * (1 + markUpPercent / 100), 3);
}

Purchased purchased(const QList<PurchasedLine> &lines, double markUp)
{
    Purchased out;
    for (const PurchasedLine &l : lines) {
        PurchasedPrice p;
        p.unitPrice = markedUpAmount(l.dj, markUp);
        // an amount within a thousandth of quantity × price was made from them
        const bool byQuantity = std::abs(l.sl * l.dj - l.je) < 0.0005;
        // 100 pieces at 0.333 with 10% make 0.366 each and 36.6 here, while marking up the stored
        // 33.3 would give 36.63.
        p.amount = byQuantity ? RoundDecimals(l.sl * p.unitPrice, 3) : markedUpAmount(l.je, markUp);
        out.lines << p;
        out.amount += l.je;
        out.quantity += l.sl;
        out.subtotal += p.amount;
    }
    // the sum of 3-decimal figures, without the noise of binary addition
    out.subtotal = RoundDecimals(out.subtotal, 3);
    return out;
}

double grandTotal(double partsPrice, const Fees &f, double purchasedSubtotal)
{
    return RoundDecimals(partsPrice + (f.packaging + f.transport + f.design + f.tooling + purchasedSubtotal), 3);
}

Block block(const Amounts &t, double partsPrice, const QList<PartRow> &parts, double taxRate, double purchasedSubtotal,
            const Fees &fees)
{
    Block b;
    b.material = t.clje;
    b.processing = t.jgje;
    b.heat = t.rclje;
    b.surface = t.bmclje;
    b.scrap = t.tlje;
    b.outsourced = 0;   // the part-level road has no outsourced work
    b.direct = b.material + b.processing + b.heat + b.surface - b.scrap + b.outsourced;
    for (const PartRow &p : parts) {
        b.fee += p.sl * p.gljez;
        b.profit += p.sl * p.lljez;
    }
    b.partsPrice = partsPrice;
    // Direct 310, fee 15.5 and profit 31 under a parts' price of 402.85 leave 46.35.
    const double rest = partsPrice - (b.direct + b.fee + b.profit);
    if (taxRate != 0)
        b.tax = rest;
    else
        b.profit += rest;
    // Summed after the rest has been placed, since without tax the profit has just changed.
    b.beforeTax = b.direct + b.fee + b.profit;
    b.purchased = purchasedSubtotal;
    b.fees = fees;
    b.total = grandTotal(partsPrice, fees, purchasedSubtotal);
    return b;
}

LoadStep loadStep(LoadStep m, bool profitOnAll)
{
    m.direct = RoundDecimals(
        m.material + m.processing + m.heat + m.surface - m.scrap + m.purchased + m.auxiliary + m.outsourced, 2);
    m.subtotal = m.direct + m.packaging + m.transport;
    if (profitOnAll) {
        m.fee = m.subtotal * m.feeRate / 100;
        // Here the profit is also taken on the fee: 100 with a 5% fee and 10% profit gives 10.5,
        // where priceOf would give 10.
        m.profitBase = m.fee + m.subtotal;
        m.profit = m.profitBase * m.profitRate / 100;
    } else {
        m.fee = RoundDecimals((m.processing + m.heat + m.surface) * m.feeRate / 100, 2);
        m.profitBase = m.processing + m.heat + m.surface;
        m.profit = m.profitBase * m.profitRate / 100;
    }
    m.beforeTax = m.subtotal + m.profit + m.fee;
    m.tax = RoundDecimals(m.beforeTax * m.taxRate / 100, 2);
    m.total = m.beforeTax + m.tax;
    return m;
}

}
