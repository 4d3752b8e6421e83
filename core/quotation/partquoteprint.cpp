/*
 * Gathers what a printed quotation shows and stages it in two local tables, g_khb for the header
 * and g_mxb for the lines. stage runs the whole path: the typed fees become numbers, the product's
 * detail rows and purchased parts are read from the server, buildUp turns them into totals, and
 * the header and lines made from these go to write. Nothing is written until the fees are
 * converted and the reads have succeeded. Header and summary lines take their amounts from the
 * same Totals, so both show the same figures.
 */
#include "core/quotation/partquoteprint.h"
#include "core/data/dbstore.h"
#include "core/data/clock.h"
#include "core/data/dbaccess.h"
#include "core/data/numbertext.h"
#include "core/quotation/partfigures.h"
#include "core/quotation/partquote.h"
#include "core/quotation/partquotestore.h"
#include "core/data/tabledesc.h"
#include "core/data/tglobal.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
using T = TableDesc::Type;

// the detail columns a print copies, in the table's order
const QStringList CopiedColumns{
    QStringLiteral("djh"),   QStringLiteral("ljbh"),  QStringLiteral("ljmc"),     QStringLiteral("clbh"),
    QStringLiteral("clmc"),  QStringLiteral("sl"),    QStringLiteral("zzl"),      QStringLiteral("zs"),
    QStringLiteral("clje"),  QStringLiteral("jgje"),  QStringLiteral("rclje"),    QStringLiteral("bmclje"),
    QStringLiteral("tlje"),  QStringLiteral("sje"),   QStringLiteral("cljer"),    QStringLiteral("jgjer"),
    QStringLiteral("dygje"), QStringLiteral("dlje"),  QStringLiteral("jxje"),     QStringLiteral("qtje"),
    QStringLiteral("gljez"), QStringLiteral("lljez"), QStringLiteral("hjdj"),     QStringLiteral("hjje"),
    QStringLiteral("cpbh"),  QStringLiteral("ljbz"),  QStringLiteral("ljbh_djh"), QStringLiteral("swje")};
// A copied column named here is stored as text, the others as numbers; a new text column has to go
// into both lists.
const QStringList TextColumns{QStringLiteral("djh"),  QStringLiteral("ljbh"),    QStringLiteral("ljmc"),
                              QStringLiteral("clbh"), QStringLiteral("clmc"),    QStringLiteral("cpbh"),
                              QStringLiteral("ljbz"), QStringLiteral("ljbh_djh")};

const TableDesc &lineTable()
{
    static const TableDesc t(QStringLiteral("g_mxb"), [] {
        QList<TableDesc::Column> c;
        for (const QString &n : CopiedColumns)
            c.append({n, TextColumns.contains(n) ? T::Text : T::Number});
        // The copied columns do not include these two: jiid takes the iid of the source detail
        // row, and ixh the line's place in the print.
        c.append({QStringLiteral("jiid"), T::Integer});
        c.append({QStringLiteral("ixh"), T::Integer});
        return c;
    }());
    return t;
}

const TableDesc &headerTable()
{
    // insertRows builds its INSERT from the columns listed here, so a value that headerTexts or
    // headerAmounts puts under another name does not reach the table.
    static const TableDesc t(QStringLiteral("g_khb"), [] {
        QList<TableDesc::Column> c;
        for (const char *n : {"djh", "cpbh", "cpmc", "khmc", "ddh", "bjdh", "bzsm", "tjbz", "gsmc_z", "gsdz_z",
                              "gsdh_z", "gslxr_z", "gsczhm_z", "khlxr", "khlxdh", "fplx"})
            c.append({QString::fromLatin1(n), T::Text});
        c.append({QStringLiteral("bjrq"), T::DateTime});
        for (const char *n : {"hjje",   "dwje",  "llbl",  "llje",  "swll",   "zgs",  "clje", "jgje",   "rclje",
                              "bmclje", "tflje", "wgjje", "wwtje", "glje",   "bzje", "ysje", "clfdbl", "jgjefdbl",
                              "clfd",   "jgfd",  "glbl",  "zsl",   "zzl",    "zjje", "sqje", "swje",   "xjje",
                              "plje",   "dygje", "dlje",  "jxje",  "wgjhje", "sjje", "gzje"})
            c.append({QString::fromLatin1(n), T::Number});
        return c;
    }());
    return t;
}

using Input = PartQuotePrint::Input;

// The fees and rates as numbers: what the window computes with now, not the copies its load
// step took, so a print after "重计算报价单" carries the rates of that computation.
struct Fees {
    // The floats, the fee rate and the profit rate are only passed on to the header; the detail
    // rows already hold the amounts. Of the rates, just taxRate and purchasedMarkUp take part in
    // the arithmetic.
    double materialFloat = 0, processingFloat = 0, packaging = 0, transport = 0, design = 0, tooling = 0;
    double feeRate = 0, profitRate = 0, taxRate = 0, purchasedMarkUp = 0;
    double outsourced = 0, auxiliary = 0, labour = 0, power = 0, machine = 0;
};

// Ties a text of the window's input to its number through member pointers, so readFees handles all
// fields in one loop and a further field needs one more row in the table below.
struct NumberField {
    QString Input::*text;
    double Fees::*value;
    const char *caption;   // names the field when it holds no number
    bool emptyAllowed;     // an empty field reads as `empty`
    double empty;
};

// The order decides which field is reported when several are wrong. An empty 管理费率 reads as 5 and
// an empty 利润率 as 10, while an empty 包装费 has no default and is parsed like other text.
const NumberField Numbers[] = {
    {&Input::materialFloat, &Fees::materialFloat, "材料费浮动(正数上浮/负数下浮)", false, 0},
    {&Input::processingFloat, &Fees::processingFloat, "加工费浮动(正数上浮/负数下浮)", false, 0},
    {&Input::packaging, &Fees::packaging, "包装费", false, 0},
    {&Input::transport, &Fees::transport, "运输费", false, 0},
    {&Input::design, &Fees::design, "设计费", false, 0},
    {&Input::tooling, &Fees::tooling, "工装费", false, 0},
    {&Input::feeRate, &Fees::feeRate, "管理费率", true, 5},   // the computation's own defaults
    {&Input::profitRate, &Fees::profitRate, "利润率", true, 10},
    {&Input::taxRate, &Fees::taxRate, "税率", false, 0},
    {&Input::purchasedMarkUp, &Fees::purchasedMarkUp, "+外购件费上浮", true, 0},   // an empty mark-up prints as 0
    {&Input::outsourced, &Fees::outsourced, "⑧)外协", true, 0},
    {&Input::auxiliary, &Fees::auxiliary, "②辅料费", true, 0},
    {&Input::labour, &Fees::labour, "人工费", true, 0},
    {&Input::power, &Fees::power, "+动力费", true, 0},
    {&Input::machine, &Fees::machine, "+机械费", true, 0},
};

// A NULL, a value not in the map and a text that is no number all count as 0.
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// Every fee converted before anything is read or written; *bad names the first that is no number.
bool readFees(const Input &in, Fees *out, QString *bad)
{
    for (const NumberField &n : Numbers) {
        const QString &t = in.*n.text;
        double v = 0;
        if (t.trimmed().isEmpty() && n.emptyAllowed)
            v = n.empty;
        else if (!ParseNumberText(t, &v)) {
            *bad = QStringLiteral("“%1”不是有效的数字：%2").arg(QString::fromUtf8(n.caption), t);
            return false;
        }
        // ->* binds less tightly than the dot, so n.value is taken first. On a bad field the
        // earlier ones are already set, so the caller must not use *out after false.
        out->*n.value = v;
    }
    return true;
}

// Not PartFigures::Purchased: this is one line as read. sl stays a QVariant so that a NULL
// quantity goes into the line's map as it is; for the arithmetic buildUp turns it into 0.
struct Purchased {
    QString wlbh, wlmc;
    QVariant sl;
    double dj, je;
};

// What the print reads of the product: its detail rows, its purchased parts and, for the
// brief form, its customer's contact.
struct ProductRows {
    QList<QVariantMap> details;
    QVariantMap total;   // the total row; its values count as 0 when it is missing
    QList<Purchased> purchased;
    QString contact, phone;
    double totalValue(const char *column) const { return num(total.value(QString::fromLatin1(column))); }
};

bool readDetails(QSqlDatabase db, const QString &cpbh, ProductRows *out, DbError *err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!DbStatement::read(db, q,
                           QStringLiteral("SELECT %1, iid FROM g_cpbjmxb WHERE cpbh = :cpbh ORDER BY iid")
                               .arg(CopiedColumns.join(QStringLiteral(", "))),
                           {{QStringLiteral(":cpbh"), cpbh}}, err))
        return false;
    while (q.next()) {
        QVariantMap r;
        for (int i = 0; i < CopiedColumns.size(); ++i)
            r.insert(CopiedColumns[i], q.value(i));
        // The select lists CopiedColumns first and iid last, so the position after the last copied
        // column is the iid.
        r.insert(QStringLiteral("jiid"), q.value(CopiedColumns.size()));
        // The first row with this ljbh becomes the total; a later one does not replace it. It
        // stays in details as well, because it is printed in its place among the lines.
        if (out->total.isEmpty() && r.value(QStringLiteral("ljbh")).toString() == PartQuote::TotalRow)
            out->total = r;
        out->details.append(r);
    }
    return true;
}

bool readPurchased(QSqlDatabase db, const QString &cpbh, bool saved, ProductRows *out, DbError *err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A saved quotation prints the purchased lines it was saved with, a working one the product's
    // current lines.
    if (!DbStatement::read(db, q,
                           QStringLiteral("SELECT wlbh, wlmc, sl, dj, je FROM %1 WHERE cpbh = :cpbh ORDER BY iid")
                               .arg(saved ? PartQuoteStore::SavedPurchasedTable : QStringLiteral("g_wgjmxb")),
                           {{QStringLiteral(":cpbh"), cpbh}}, err))
        return false;
    while (q.next())
        out->purchased.append({q.value(0).toString(), q.value(1).toString(), q.value(2), num(q.value(3)), num(q.value(4))});
    return true;
}

bool readContact(QSqlDatabase db, const QString &customer, ProductRows *out, DbError *err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // With several contacts under the name, the one with the lowest iid is taken; with none, both
    // texts stay empty and the read still succeeds.
    if (!DbStatement::read(db, q, QStringLiteral("SELECT lxr, lxdh FROM dd_khmcb WHERE khmc = :khmc ORDER BY iid"),
                           {{QStringLiteral(":khmc"), customer}}, err))
        return false;
    if (q.next())
        out->contact = q.value(0).toString(), out->phone = q.value(1).toString();
    return true;
}

// The header's amounts follow the product's current detail rows: the summary block that
// makes the window's "合计金额", with the fees and rates the window computes with now.
struct Totals {
    PartFigures::Purchased purchased;   // the lines marked up
    PartFigures::Block block;
};

// Amounts come from the stored total row, fee and profit from the part rows, and the purchased
// lines are priced here with the typed mark-up. The lines keep the order of p.purchased, on which
// purchasedLines relies.
Totals buildUp(const ProductRows &p, const Fees &f, double savedSubtotal, bool useSavedSubtotal)
{
    Totals t;
    QList<PartFigures::PurchasedLine> lines;
    for (const Purchased &x : p.purchased)
        lines.append({num(x.sl), x.dj, x.je});
    t.purchased = PartFigures::purchased(lines, f.purchasedMarkUp);
    QList<PartFigures::PartRow> parts;
    // The total row carries the same flag as a part row, so the second test is needed: letting it
    // in would add the total's own fee and profit to those of the parts.
    for (const QVariantMap &r : p.details)
        if (r.value(QStringLiteral("ljbz")).toString() == PartQuote::PartFlag
            && r.value(QStringLiteral("ljbh")).toString() != PartQuote::TotalRow)
            parts.append({num(r.value(QStringLiteral("sl"))), num(r.value(QStringLiteral("gljez"))),
                          num(r.value(QStringLiteral("lljez")))});
    // Filled by position: the order must be that of the fields in PartFigures::Amounts, with the
    // quantity last.
    const PartFigures::Amounts total{p.totalValue("clje"),   p.totalValue("jgje"), p.totalValue("rclje"),
                                     p.totalValue("bmclje"), p.totalValue("tlje"), p.totalValue("sl")};
    t.block = PartFigures::block(total, p.totalValue("hjje"), parts, f.taxRate,
                                 useSavedSubtotal ? savedSubtotal : t.purchased.subtotal,
                                 {f.packaging, f.transport, f.design, f.tooling});
    return t;
}

// the header's texts: the quotation's identity, our company and, in the brief form, the customer's contact
QVariantMap headerTexts(const Input &in, const ProductRows &p, const Fees &f, bool brief)
{
    // Codes and numbers lose their outer blanks, while the product name and the remarks go through
    // as typed. The date is today's at midnight, that is the day of printing, also for a saved
    // quotation.
    return {
        {QStringLiteral("djh"), in.documentNo.trimmed()},
        {QStringLiteral("cpbh"), in.productCode.trimmed()},
        {QStringLiteral("cpmc"), in.productName},
        {QStringLiteral("khmc"), in.customer.trimmed()},
        {QStringLiteral("ddh"), in.orderNo.trimmed()},
        {QStringLiteral("bjdh"), in.quotationNo.trimmed()},
        {QStringLiteral("bjrq"), QDateTime(Clock::today(), QTime(0, 0))},
        {QStringLiteral("bzsm"), in.remarks},
        {QStringLiteral("tjbz"), in.softwareCounted ? QStringLiteral("软件统计") : QStringLiteral("手工估价")},
        {QStringLiteral("gsmc_z"), Global->s_gsmc},
        {QStringLiteral("gsdz_z"), Global->s_gsdz},
        {QStringLiteral("gsdh_z"), Global->s_lxdh},
        {QStringLiteral("gslxr_z"), Global->s_lxr},
        {QStringLiteral("gsczhm_z"), Global->s_czhm},
        {QStringLiteral("khlxr"), brief ? QVariant(p.contact) : QVariant()},
        {QStringLiteral("khlxdh"), brief ? QVariant(p.phone) : QVariant()},
        // the quotation's own rate, not the setting the last computation anywhere left
        {QStringLiteral("fplx"), f.taxRate > 0 ? QStringLiteral("含税") : QStringLiteral("不含税")},
    };
}

QVariantMap headerAmounts(const Fees &f, const ProductRows &p, const Totals &t)
{
    // The block's figures add up down the page: direct 310, fee 15.5 and profit 31 make sqje
    // 356.5; with swje 46.35 that is xjje 402.85; fees of 20 and purchased parts of 36.6 bring
    // hjje to 459.45.
    const PartFigures::Block &b = t.block;
    return {
        {QStringLiteral("hjje"), b.total},
        {QStringLiteral("dwje"), b.total},
        {QStringLiteral("llbl"), f.profitRate},
        {QStringLiteral("llje"), b.profit},
        {QStringLiteral("swll"), f.taxRate},
        {QStringLiteral("zgs"), p.totalValue("zs")},
        {QStringLiteral("clje"), b.material},
        {QStringLiteral("jgje"), b.processing},
        {QStringLiteral("rclje"), b.heat},
        {QStringLiteral("bmclje"), b.surface},
        {QStringLiteral("tflje"), b.scrap},
        {QStringLiteral("wgjje"), t.purchased.amount},
        {QStringLiteral("wgjhje"), b.purchased},
        {QStringLiteral("wwtje"), b.outsourced},
        {QStringLiteral("glje"), b.fee},
        {QStringLiteral("bzje"), f.packaging},
        {QStringLiteral("ysje"), f.transport},
        {QStringLiteral("sjje"), f.design},
        {QStringLiteral("gzje"), f.tooling},
        {QStringLiteral("clfdbl"), f.materialFloat},
        {QStringLiteral("jgjefdbl"), f.processingFloat},
        {QStringLiteral("clfd"), f.materialFloat},
        {QStringLiteral("jgfd"), f.processingFloat},
        {QStringLiteral("glbl"), f.feeRate},
        {QStringLiteral("zsl"), p.totalValue("sl")},
        {QStringLiteral("zzl"), p.totalValue("zzl")},
        {QStringLiteral("zjje"), b.direct},
        {QStringLiteral("sqje"), b.beforeTax},
        {QStringLiteral("swje"), b.tax},
        {QStringLiteral("xjje"), b.partsPrice},
        {QStringLiteral("plje"), f.auxiliary},
        {QStringLiteral("dygje"), f.labour},
        {QStringLiteral("dlje"), f.power},
        {QStringLiteral("jxje"), f.machine},
    };
}

QVariantMap lineRow(const QString &cpbh, const QString &ljbh, const QString &ljmc, const QString &clmc)
{
    return {{QStringLiteral("ljbh"), ljbh},
            {QStringLiteral("ljmc"), ljmc},
            {QStringLiteral("clmc"), clmc},
            {QStringLiteral("cpbh"), cpbh}};
}

QVariantMap amountRow(const QString &cpbh, const QString &ljbh, double v)
{
    QVariantMap r = lineRow(cpbh, ljbh, {}, {});
    r.insert(QStringLiteral("hjje"), v);
    return r;
}

// the purchased parts under their heading, each as PartFigures::purchased prices it, so
// the lines add up to their total
QList<QVariantMap> purchasedLines(const QString &cpbh, const ProductRows &p, const Totals &t, bool brief)
{
    // The second row serves as column captions for the lines below, whose wlbh, wlmc and price
    // stand in the text columns ljbh, ljmc and clmc.
    QList<QVariantMap> lines{lineRow(cpbh, PartQuotePrint::PurchasedHeading, {}, {}),
                             lineRow(cpbh, QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单价"))};
    // One index walks p.purchased and t.purchased.lines; this holds because buildUp passes on one
    // entry per part in the same order.
    for (int i = 0; i < p.purchased.size(); ++i) {
        const Purchased &part = p.purchased[i];
        const PartFigures::PurchasedPrice &priced = t.purchased.lines[i];
        // Fixed at three decimals, so 1.2 reads 1.200. The detailed form shows this text in clmc;
        // the brief form has the number in hjdj instead.
        const QString price = QString::number(priced.unitPrice, 'f', 3);
        QVariantMap r = lineRow(cpbh, part.wlbh, part.wlmc, brief ? QString() : price);
        r.insert(QStringLiteral("sl"), part.sl);
        if (brief)
            r.insert(QStringLiteral("hjdj"), priced.unitPrice);
        r.insert(QStringLiteral("hjje"), priced.amount);
        lines << r;
    }
    return lines;
}

// The lines in print order; ixh follows. The brief form leaves the material rows out:
// without their material columns they would read as repeated part rows.
QList<QVariantMap> printLines(const QString &cpbh, const ProductRows &p, const Fees &f, const Totals &t, bool brief)
{
    QList<QVariantMap> lines;
    for (const QVariantMap &r : p.details)
        if (!brief || r.value(QStringLiteral("ljbz")).toString() != PartQuote::MaterialFlag)
            lines << r;
    lines << purchasedLines(cpbh, p, t, brief);
    // This total is taken from the block, not summed from the lines: a quotation using its saved
    // subtotal has no purchased lines but still shows the amount here. The fee lines are printed
    // even when they are 0.
    lines << amountRow(cpbh, PartQuotePrint::PurchasedTotal, t.block.purchased)
          << amountRow(cpbh, QStringLiteral("包装费"), f.packaging)
          << amountRow(cpbh, QStringLiteral("运输费"), f.transport)
          << amountRow(cpbh, QStringLiteral("设计费"), f.design) << amountRow(cpbh, QStringLiteral("工装费"), f.tooling);
    QVariantMap grand = amountRow(cpbh, PartQuotePrint::GrandTotal, t.block.total);
    // The quantity joins both kinds: 5 parts and 100 purchased pieces give 105. The columns below
    // are the parts' alone, so purchased parts enter the grand row only through its quantity and
    // amount.
    grand.insert(QStringLiteral("sl"), p.totalValue("sl") + t.purchased.quantity);
    for (const char *c : {"zzl", "zs", "clje", "jgje", "rclje", "bmclje", "tlje"})
        grand.insert(QString::fromLatin1(c), p.totalValue(c));
    return lines << grand;
}

// header and lines into the emptied staging tables; false with the failed statement's cause
bool insertRows(QSqlQuery &w, QSqlDatabase local, const QVariantMap &header, const QList<QVariantMap> &lines, DbError *error)
{
    // The caller must have opened a transaction, or a failure further down would leave the tables
    // emptied.
    if (!DbStatement::run(local, w, QStringLiteral("DELETE FROM g_khb"), {}, error)
        || !DbStatement::run(local, w, QStringLiteral("DELETE FROM g_mxb"), {}, error))
        return false;
    if (!DbStatement::run(local, w, headerTable().insertSql(headerTable().columnNames()),
                          headerTable().params(local, header), error))
        return false;
    DbStatement::Prepared line(local, lineTable().insertSql(lineTable().columnNames()));
    for (int i = 0; i < lines.size(); ++i) {
        QVariantMap r;
        for (const QString &c : lineTable().columnNames())   // every column bound: none left from the row before
            r.insert(c, lines[i].value(c));
        // Numbered from 1 in list order, and set after the loop, which has just put the line's own
        // empty ixh into r.
        r.insert(QStringLiteral("ixh"), i + 1);
        if (!line.run(lineTable().params(local, r), error))
            return false;
    }
    return true;
}
}

PartQuotePrint::PartQuotePrint(QSqlDatabase server, QSqlDatabase local) : m_server(server), m_local(local) {}

PartQuotePrint::Result PartQuotePrint::failDb(const DbError &e)
{
    m_error = e;
    return Result::Failed;
}

PartQuotePrint::Result PartQuotePrint::stage(const Input &in, Form form)
{
    m_error = {};
    const bool brief = form == Form::Brief;
    const QString cpbh = in.productCode.trimmed();
    if (cpbh.isEmpty()) {
        m_error = DbError::failure(NoProductCodeText);
        return Result::NoProductCode;
    }
    Fees fees;
    QString why;
    // Comes before any database access, so a mistyped fee costs no read and leaves the previous
    // print as it was.
    if (!readFees(in, &fees, &why)) {
        m_error = DbError::failure(why);
        return Result::BadNumber;
    }
    ProductRows product;
    DbError err;
    // The || chain stops at the first failed read, whose cause is then in err; the contact is
    // asked for only in the brief form.
    if (!readDetails(m_server, cpbh, &product, &err) || !readPurchased(m_server, cpbh, in.saved, &product, &err)
        || (brief && !readContact(m_server, in.customer.trimmed(), &product, &err)))
        return failDb(err);
    // saved before its purchased lines were kept: the subtotal it was saved with
    double savedSubtotal = 0;
    // All three must hold, and the parse comes last as it fills savedSubtotal. With a text that is
    // no number the sum of the lines is used, which is 0 when there are none.
    const bool useSavedSubtotal =
        in.saved && product.purchased.isEmpty() && ParseNumberText(in.savedPurchasedSubtotal, &savedSubtotal);
    const Totals totals = buildUp(product, fees, savedSubtotal, useSavedSubtotal);
    QVariantMap header = headerTexts(in, product, fees, brief);
    // Merges the amounts into the texts; the two maps share no name, so neither overwrites the
    // other.
    header.insert(headerAmounts(fees, product, totals));
    if (!write(header, printLines(cpbh, product, fees, totals, brief)))
        return Result::Failed;
    return Result::Staged;
}

// one transaction: the previous print stays whole when this one fails
bool PartQuotePrint::write(const QVariantMap &header, const QList<QVariantMap> &lines)
{
    if (!m_local.transaction()) {
        failDb(DbAccess::writeFailed(m_local, m_local.lastError()));
        return false;
    }
    QSqlQuery w(m_local);
    if (!insertRows(w, m_local, header, lines, &m_error)) {   // it kept the cause
        w.finish();
        m_local.rollback();
        return false;
    }
    w.finish();
    if (!m_local.commit()) {
        // Copied before the rollback, which can replace the connection's last error.
        const QSqlError e = m_local.lastError();
        m_local.rollback();
        failDb(DbAccess::writeFailed(m_local, e));
        return false;
    }
    return true;
}
