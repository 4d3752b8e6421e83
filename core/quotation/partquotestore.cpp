/*
 * Prices a product's part rows and reads and writes the quotation header that sums them up. Base
 * amounts in g_cpbjmxb_bak are the input of compute, which writes marked-up prices to g_cpbjmxb
 * and leaves the base rows as they are, so computing again with other rates does not pile one
 * mark-up on another. saveHeader then copies the priced total row into g_cpbjhzb, so compute has
 * to run first for a header to show new rates. Both work in a transaction under the same lock per
 * product. The cost formulas are those of PartFigures; the functions here gather its inputs and
 * carry its results back.
 */
#include "core/quotation/partquotestore.h"
#include "core/data/dbaccess.h"
#include "core/data/numbertext.h"
#include "core/quotation/partquote.h"
#include "core/costing/productlinestore.h"
#include "core/data/rounding.h"
#include "core/data/sqldialect.h"
#include "core/data/tglobal.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
using T = TableDesc::Type;

// A database NULL, a key absent from the map and text that is no number all read as 0, so a caller
// cannot tell a missing amount from a true zero.
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }
double num(const QVariantMap &row, const char *column) { return num(row.value(QLatin1String(column))); }

// Columns cpbh and djh give "(cpbh, djh) VALUES (:cpbh, :djh)", so the values must be bound under
// the column names. Names go into the SQL as they are; replaceHeader passes them through fitTexts
// first, which refuses a column the table description lacks.
QString plainInsert(const TableDesc &table, const QStringList &columns)
{
    QStringList params;
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table.name(), columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

// A base row as the computation reads it.
struct BaseRow {
    PartQuoteStore::Base amounts;
    QString ljbhDjh;
    // The iid of the g_cpbjmxb row that a material row prices. Part rows are matched by ljbhDjh
    // instead, and total rows by their ljbh.
    qlonglong jiid = 0;
};
}

namespace {
// g_cpbjhzb and its saved copies g_cpbjhzbbak share one layout
QList<TableDesc::Column> headerColumns()
{
    // A column has to be listed here before a header can carry it, because fitTexts turns away
    // unknown keys. The type matters too: Text columns are the ones whose values are checked for
    // length before a write.
    return {{QStringLiteral("djh"), T::Text, QStringLiteral("单据号")},
            {QStringLiteral("cpbh"), T::Text, QStringLiteral("产品编号")},
            {QStringLiteral("cpmc"), T::Text, QStringLiteral("产品名称")},
            {QStringLiteral("khmc"), T::Text, QStringLiteral("客户名称")},
            {QStringLiteral("ddh"), T::Text, QStringLiteral("订单编号")},
            {QStringLiteral("bjdh"), T::Text, QStringLiteral("报价单号")},
            {QStringLiteral("bjrq"), T::DateTime},
            {QStringLiteral("zt"), T::Text},
            {QStringLiteral("ywy"), T::Text},
            {QStringLiteral("hjje"), T::Number},
            {QStringLiteral("llbl"), T::Number},
            {QStringLiteral("llje"), T::Number},
            {QStringLiteral("swll"), T::Number},
            {QStringLiteral("swje"), T::Number},
            {QStringLiteral("zgs"), T::Number},
            {QStringLiteral("clje"), T::Number},
            {QStringLiteral("jgje"), T::Number},
            {QStringLiteral("rclje"), T::Number},
            {QStringLiteral("bmclje"), T::Number},
            {QStringLiteral("tflje"), T::Number},
            {QStringLiteral("wgjje"), T::Number},
            {QStringLiteral("wgll"), T::Number},
            {QStringLiteral("wgjhje"), T::Number},
            {QStringLiteral("glbl"), T::Number},
            {QStringLiteral("glje"), T::Number},
            {QStringLiteral("bzje"), T::Number},
            {QStringLiteral("ysje"), T::Number},
            {QStringLiteral("sjje"), T::Number},
            {QStringLiteral("gzje"), T::Number},
            {QStringLiteral("clfdll"), T::Number},
            {QStringLiteral("jgfdll"), T::Number},
            {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注说明")},
            {QStringLiteral("yclfbz"), T::Text},
            {QStringLiteral("jgfbz"), T::Text},
            {QStringLiteral("dwje"), T::Number},
            {QStringLiteral("clfdbl"), T::Number},
            {QStringLiteral("clfd"), T::Number},
            {QStringLiteral("jgjefdbl"), T::Number},
            {QStringLiteral("jgfd"), T::Number},
            {QStringLiteral("wwtje"), T::Number},
            {QStringLiteral("tjbz"), T::Text},
            {QStringLiteral("cljebz"), T::Text},
            {QStringLiteral("jgjebz"), T::Text},
            {QStringLiteral("lljebz"), T::Text},
            {QStringLiteral("xsws"), T::Text},
            {QStringLiteral("drq"), T::DateTime}};
}
}

const TableDesc &PartQuoteStore::headers()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const TableDesc t(QStringLiteral("g_cpbjhzb"), headerColumns());
    return t;
}

const TableDesc &PartQuoteStore::savedHeaders()
{
    static const TableDesc t(QStringLiteral("g_cpbjhzbbak"), headerColumns());
    return t;
}

bool PartQuoteStore::completeHeader(QSqlDatabase db, const QString &cpbh, QVariantMap *row, DbError *error)
{
    // Fills the header's money and hours from the product's total row, replacing what the caller
    // put under the same keys. The query runs on the caller's connection, so within a write it
    // sees the same state as the statements around it.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!DbStatement::run(db, q,
                          QStringLiteral("SELECT lljez, zs, clje, jgje, rclje, bmclje, tlje, gljez FROM g_cpbjmxb "
                                         "WHERE cpbh = :cpbh AND ljbh = :total ORDER BY iid"),
                          {{QStringLiteral(":cpbh"), cpbh}, {QStringLiteral(":total"), PartQuote::TotalRow}}, error))
        return false;
    const bool found = q.next();
    // A product without a total row gets zeros and still succeeds. Should there be several total
    // rows, the one with the lowest iid counts.
    const auto total = [&](int i) { return found ? num(q.value(i)) : 0.0; };
    row->insert(QStringLiteral("llje"), total(0));
    // zs is in minutes and zgs in hours with one decimal: 90 minutes become 1.5.
    row->insert(QStringLiteral("zgs"), RoundDecimals(total(1) / 60, 1));
    row->insert(QStringLiteral("clje"), total(2));
    row->insert(QStringLiteral("jgje"), total(3));
    row->insert(QStringLiteral("rclje"), total(4));
    row->insert(QStringLiteral("bmclje"), total(5));
    row->insert(QStringLiteral("tflje"), total(6));
    row->insert(QStringLiteral("glje"), total(7));
    row->insert(QStringLiteral("swje"), 0.0);
    row->insert(QStringLiteral("yclfbz"), Global->strcljgbz);
    row->insert(QStringLiteral("jgfbz"), Global->strjgjgbz);
    // Ends the read before the caller goes on to its delete and insert, as some drivers refuse a
    // new statement on a connection that still has an open result.
    q.finish();
    return true;
}

DbError PartQuoteStore::fitTexts(const QSqlDatabase &db, const TableDesc &t, QVariantMap *row)
{
    // Checked first because the keys of the row become column names in the INSERT text, where they
    // cannot be bound as values.
    if (const QString unknown = t.unknownColumn(row->keys()); !unknown.isEmpty())
        return DbError::failure(QStringLiteral("报价单没有“%1”这一栏").arg(unknown));
    // The texts are copied out of the row so that the length check works on the copies. They go
    // back into the row only when every one fits, so a refused row stays as it was.
    QList<QString> texts;
    QList<DbAccess::TextField> fields;
    for (auto it = row->cbegin(); it != row->cend(); ++it)
        if (t.type(it.key()) == T::Text) {
            texts << it.value().toString();
            fields << DbAccess::TextField{it.key(), t.caption(it.key()), nullptr};
        }
    // The pointers are set in a second pass, once the list is complete: appending to a QList can
    // move its elements and would leave earlier pointers dangling.
    for (int i = 0; i < fields.size(); ++i)
        fields[i].value = &texts[i];
    const DbError tooLong = DbAccess::fitTexts(db, t.name(), fields);
    if (!tooLong.isError())
        for (int i = 0; i < fields.size(); ++i)
            row->insert(fields[i].column, texts[i]);
    return tooLong;
}

QString PartQuoteStore::detailSql()
{
    return QStringLiteral("SELECT iid, ljbh, ljmc, clmc, sl, zzl, zs, clje, jgje, rclje, bmclje, tlje, gljez, lljez, "
                          "hjdj, hjje FROM g_cpbjmxb WHERE cpbh = :cpbh ORDER BY iid");
}

QString PartQuoteStore::purchasedSql() { return ProductLineStore::listSql(ProductLineStore::Kind::PurchasedParts); }

PartQuoteStore::Summary PartQuoteStore::summary(const Sums &s, const QVariantMap &header, double purchased,
                                                double auxiliary, bool profitOnAll)
{
    // Row sums supply the amounts, while packaging, transport and the three rates come from the
    // header, where a missing key counts as 0. Processing is the sum of labour, power and machine,
    // so 30, 12 and 8 give 50; the three are also kept apart for display and must not be added to
    // the cost a second time. Outsourced work starts at 0, and a caller that has such an amount
    // can set it and call costUp again.
    Summary m;
    m.quantity = s.sl;
    m.weight = s.zzl;
    m.material = s.clje;
    m.processing = s.dygje + s.dlje + s.jxje;
    m.heat = s.rclje;
    m.minutes = s.zs;
    m.surface = s.bmclje;
    m.scrap = s.tlje;
    m.labour = s.dygje;
    m.power = s.dlje;
    m.machine = s.jxje;
    m.purchased = purchased;
    m.auxiliary = auxiliary;
    m.outsourced = 0;
    m.packaging = num(header, "bzje");
    m.transport = num(header, "ysje");
    m.feeRate = num(header, "glbl");
    m.profitRate = num(header, "llbl");
    m.taxRate = num(header, "swll");
    return costUp(m, profitOnAll);
}

PartQuoteStore::Summary PartQuoteStore::costUp(Summary m, bool profitOnAll)
{
    // Inputs are copied into the step and only the derived figures, from direct to total, are
    // copied back. The inputs in the summary stay unchanged, so it can be costed again after one
    // of them is edited.
    PartFigures::LoadStep l;
    l.material = m.material, l.processing = m.processing, l.heat = m.heat, l.surface = m.surface, l.scrap = m.scrap;
    l.purchased = m.purchased, l.auxiliary = m.auxiliary, l.outsourced = m.outsourced;
    l.packaging = m.packaging, l.transport = m.transport;
    l.feeRate = m.feeRate, l.profitRate = m.profitRate, l.taxRate = m.taxRate;
    l = PartFigures::loadStep(l, profitOnAll);
    m.direct = l.direct, m.subtotal = l.subtotal, m.fee = l.fee, m.profitBase = l.profitBase, m.profit = l.profit;
    m.beforeTax = l.beforeTax, m.tax = l.tax, m.total = l.total;
    return m;
}

PartQuoteStore::Price PartQuoteStore::price(const Base &b, const Rates &r) { return PartFigures::price(b, r); }

std::optional<PartQuoteStore::FeeField> PartQuoteStore::readFees(const FeeTexts &typed, Rates *rates, Fees *fees)
{
    // Parsing goes into local copies that are handed over after the last field has passed, so a
    // bad text leaves the caller's rates and fees untouched. The copy starts from the caller's
    // rates, which keeps any member the table below does not set. An empty result means success;
    // otherwise it names the first bad field in table order.
    const Rates defaults;
    Rates r = *rates;
    Fees f;
    const struct {
        FeeField field;
        const QString &text;
        double *value;
        // A blank transport therefore becomes 0 and a blank profit takes the default of Rates,
        // while a blank tax makes the function return FeeField::Tax.
        std::optional<double> whenEmpty;   // nothing: an empty text is refused
    } read[] = {
        {FeeField::MaterialMarkUp, typed.materialMarkUp, &r.materialMarkUp, {}},
        {FeeField::ProcessingMarkUp, typed.processingMarkUp, &r.processingMarkUp, {}},
        {FeeField::Tax, typed.tax, &r.tax, {}},
        {FeeField::ManagementFee, typed.managementFee, &r.managementFee, defaults.managementFee},
        {FeeField::Profit, typed.profit, &r.profit, defaults.profit},
        {FeeField::Packaging, typed.packaging, &f.packaging, 0.0},
        {FeeField::Transport, typed.transport, &f.transport, 0.0},
        {FeeField::Design, typed.design, &f.design, 0.0},
        {FeeField::Tooling, typed.tooling, &f.tooling, 0.0},
        {FeeField::Purchased, typed.purchased, &f.purchased, 0.0},
        {FeeField::PurchasedMarkUp, typed.purchasedMarkUp, &f.purchasedMarkUp, 0.0},
    };
    for (const auto &x : read) {
        // Blanks alone count as empty. A typed 0 does not: it is parsed as a number and stays 0,
        // so a user can switch off the management fee or profit despite their defaults.
        if (x.whenEmpty && x.text.trimmed().isEmpty())
            *x.value = *x.whenEmpty;
        else if (!ParseNumberText(x.text, x.value))
            return x.field;
    }
    *rates = r;
    *fees = f;
    return std::nullopt;
}

PartQuoteStore::Totals PartQuoteStore::totals(double partsPrice, const Fees &fees)
{
    // The mark-up applies to the purchased amount alone. Packaging, transport, design and tooling
    // enter the total as typed.
    Totals t;
    t.markedUpPurchases = PartFigures::markedUpAmount(fees.purchased, fees.purchasedMarkUp);
    t.total = PartFigures::grandTotal(partsPrice, {fees.packaging, fees.transport, fees.design, fees.tooling},
                                      t.markedUpPurchases);
    return t;
}

PartQuoteStore::Totals PartQuoteStore::totals(double partsPrice, const Fees &fees,
                                              const QList<PartFigures::PurchasedLine> &lines)
{
    // Here the purchases come from the lines, and fees.purchased is ignored; of the purchase
    // fields only the mark-up rate is used.
    Totals t;
    t.markedUpPurchases = PartFigures::purchased(lines, fees.purchasedMarkUp).subtotal;
    t.total = PartFigures::grandTotal(partsPrice, {fees.packaging, fees.transport, fees.design, fees.tooling},
                                      t.markedUpPurchases);
    return t;
}

PartQuoteStore::PartQuoteStore(QSqlDatabase server) : m_db(server) {}

bool PartQuoteStore::sums(const QString &cpbh, Sums *out)
{
    m_error = {};
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!read(m_db, q,
              QStringLiteral("SELECT SUM(sl), SUM(zzl), SUM(clje), SUM(dygje), SUM(dlje), SUM(jxje), SUM(rclje), "
                             "SUM(zs), SUM(bmclje), SUM(tlje) FROM g_cpbjmxb WHERE cpbh = :cpbh"),
              {{QStringLiteral(":cpbh"), cpbh}}))
        return false;
    *out = {};
    // SUM without GROUP BY returns one row even when the product has no rows, with NULL in every
    // column, which num turns into zeros. The values are matched by position, so the SELECT list,
    // this list and the members of Sums must keep the same order.
    if (q.next())
        *out = {num(q.value(0)), num(q.value(1)), num(q.value(2)), num(q.value(3)), num(q.value(4)),
                num(q.value(5)), num(q.value(6)), num(q.value(7)), num(q.value(8)), num(q.value(9))};
    return true;
}

QVariantMap PartQuoteStore::header(const QString &cpbh, bool *ok)
{
    m_error = {};
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // The local variable hides the inherited read, hence the qualified call.
    const bool read =
        DbStore::read(m_db, q, headers().selectSql({}, QStringLiteral("cpbh = :cpbh"), QStringLiteral("iid")),
                      {{QStringLiteral(":cpbh"), cpbh}});
    if (ok)
        *ok = read;
    // An empty map means either that the query failed or that there is no header; a caller that
    // needs to know which must pass ok. Of several headers for one product the one with the lowest
    // iid is returned.
    return read && q.next() ? headers().fromRecord(q.record()) : QVariantMap();
}

bool PartQuoteStore::purchasedTotal(const QString &cpbh, double *sum)
{
    ProductLineStore s(m_db, ProductLineStore::Kind::PurchasedParts);
    if (s.total(cpbh, sum))
        return true;
    // The line store keeps its own error, so it is copied here for lastError and lastDbError of
    // this object to report it.
    m_error = s.lastDbError();
    return false;
}

QString PartQuoteStore::savedPurchasedSql()
{
    // The saved lines are selected with the live table's columns, so a view built for one can show
    // the other. The placeholder is :owner, not the :cpbh used by the other queries here.
    const TableDesc &live = ProductLineStore::tableOf(ProductLineStore::Kind::PurchasedParts);
    return TableDesc(SavedPurchasedTable, live.columns()).selectSql({}, QStringLiteral("cpbh = :owner"), QStringLiteral("iid"));
}

bool PartQuoteStore::purchasedLines(const QString &cpbh, bool saved, QList<PartFigures::PurchasedLine> *out)
{
    m_error = {};
    // Cleared before the query, so after a failure the caller holds no lines from an earlier
    // product.
    out->clear();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!read(m_db, q,
              QStringLiteral("SELECT sl, dj, je FROM %1 WHERE cpbh = :cpbh ORDER BY iid")
                  .arg(saved ? SavedPurchasedTable : QStringLiteral("g_wgjmxb")),
              {{QStringLiteral(":cpbh"), cpbh}}))
        return false;
    while (q.next())
        out->append({num(q.value(0)), num(q.value(1)), num(q.value(2))});
    return true;
}

bool PartQuoteStore::auxiliaryTotal(const QString &djh, double *sum)
{
    *sum = 0;
    // Without a document number there are no auxiliary materials to look up: the sum is 0 and the
    // call succeeds without a query.
    if (djh.isEmpty())
        return true;
    ProductLineStore s(m_db, ProductLineStore::Kind::AuxiliaryMaterials);
    if (s.total(djh, sum))
        return true;
    m_error = s.lastDbError();
    return false;
}

namespace {
const QString Cpbh = QStringLiteral(":cpbh");
const QString Total = QStringLiteral(":total");

// The base rows of a product by kind, as the computation prices them.
struct BaseRows {
    // Sorted by kind because each kind finds its live row in a different way and writes different
    // columns.
    QList<BaseRow> parts, totals, materials;
};

bool readBaseRows(QSqlDatabase db, const QString &cpbh, BaseRows *out, DbError *error)
{
    QSqlQuery read(db);
    read.setForwardOnly(true);
    if (!DbStatement::run(db, read,
                          QStringLiteral("SELECT clje, jgje, rclje, bmclje, tlje, sl, ljbh_djh, jiid, ljbz, ljbh "
                                         "FROM g_cpbjmxb_bak WHERE cpbh = :cpbh ORDER BY iid"),
                          {{Cpbh, cpbh}}, error))
        return false;
    while (read.next()) {
        BaseRow b{{num(read.value(0)), num(read.value(1)), num(read.value(2)), num(read.value(3)), num(read.value(4)),
                   num(read.value(5))},
                  read.value(6).toString(),
                  read.value(7).toLongLong()};
        const QString ljbz = read.value(8).toString();
        // The total row is recognised by its ljbh before the flag is looked at, so it is never
        // priced as a part as well, whatever its ljbz says. Rows that are neither total, part nor
        // material are dropped here and keep their live values.
        if (read.value(9).toString() == PartQuote::TotalRow)
            out->totals << b;
        else if (ljbz == PartQuote::PartFlag)
            out->parts << b;
        else if (ljbz == PartQuote::MaterialFlag)
            out->materials << b;
    }
    return true;
}

// each statement prepared once and run for every row
bool pricePartRows(QSqlDatabase db, const QString &cpbh, const QList<BaseRow> &parts,
                   const PartQuoteStore::Rates &rates, DbError *error)
{
    // COALESCE keeps parts whose ljbh is NULL: comparing NULL with the total's name yields NULL,
    // and the row would silently go unpriced.
    DbStatement::Prepared part(
        db, QStringLiteral("UPDATE g_cpbjmxb SET clje = :clje, jgje = :jgje, gljez = :gljez, "
                           "lljez = :lljez, hjdj = :hjdj, hjje = :hjje WHERE cpbh = :cpbh "
                           "AND ljbh_djh = :ljbh_djh AND ljbz = :ljbz AND COALESCE(ljbh, '') <> :total"));
    for (const BaseRow &b : parts) {
        const PartQuoteStore::Price p = PartQuoteStore::price(b.amounts, rates);
        if (!part.run(QVariantMap{{QStringLiteral(":clje"), p.material},
                                  {QStringLiteral(":jgje"), p.processing},
                                  {QStringLiteral(":gljez"), p.fee},
                                  {QStringLiteral(":lljez"), p.profit},
                                  {QStringLiteral(":hjdj"), p.unitPrice},
                                  {QStringLiteral(":hjje"), p.total},
                                  {Cpbh, cpbh},
                                  {QStringLiteral(":ljbh_djh"), b.ljbhDjh},
                                  {QStringLiteral(":ljbz"), PartQuote::PartFlag},
                                  {Total, PartQuote::TotalRow}},
                      error))
            return false;
    }
    return true;
}

// the total row's price is the sum of the parts' taxed prices just written
bool priceTotalRows(QSqlDatabase db, const QString &cpbh, const QList<BaseRow> &totals,
                    const PartQuoteStore::Rates &rates, DbError *error)
{
    if (totals.isEmpty())
        return true;
    QSqlQuery sum(db);
    sum.setForwardOnly(true);
    if (!DbStatement::run(db, sum,
                          QStringLiteral("SELECT SUM(hjje) FROM g_cpbjmxb WHERE cpbh = :cpbh AND ljbz = :ljbz "
                                         "AND COALESCE(ljbh, '') <> :total"),
                          {{Cpbh, cpbh}, {QStringLiteral(":ljbz"), PartQuote::PartFlag}, {Total, PartQuote::TotalRow}},
                          error))
        return false;
    // Read on the same connection after pricePartRows, so it sees the new prices before they are
    // committed. Parts at 113 and 226 give a total row of 339.
    const double partsTotal = sum.next() ? num(sum.value(0)) : 0.0;
    sum.finish();
    // Material, processing, fee and profit are worked out from the total row's own base amounts,
    // whereas hjje takes the sum of the parts. The two can differ by rounding. hjdj is cleared
    // because one unit price has no meaning across different parts.
    DbStatement::Prepared total(db, QStringLiteral("UPDATE g_cpbjmxb SET clje = :clje, jgje = :jgje, gljez = :gljez, "
                                                   "lljez = :lljez, hjdj = NULL, hjje = :hjje WHERE cpbh = :cpbh "
                                                   "AND ljbh = :total"));
    for (const BaseRow &b : totals) {
        const PartQuoteStore::Price p = PartQuoteStore::price(b.amounts, rates);
        if (!total.run(QVariantMap{{QStringLiteral(":clje"), p.material},
                                   {QStringLiteral(":jgje"), p.processing},
                                   {QStringLiteral(":gljez"), p.fee},
                                   {QStringLiteral(":lljez"), p.profit},
                                   {QStringLiteral(":hjje"), partsTotal},
                                   {Cpbh, cpbh},
                                   {Total, PartQuote::TotalRow}},
                       error))
            return false;
    }
    return true;
}

bool priceMaterialRows(QSqlDatabase db, const QList<BaseRow> &materials, const PartQuoteStore::Rates &rates, DbError *error)
{
    // Material rows get only their marked-up material and processing amounts. Their hjje is left
    // alone, and priceTotalRows counts part rows only, so these rows add nothing to the
    // quotation's price.
    DbStatement::Prepared material(db,
                                   QStringLiteral("UPDATE g_cpbjmxb SET clje = :clje, jgje = :jgje WHERE iid = :iid"));
    for (const BaseRow &b : materials) {
        const PartQuoteStore::Price p = PartQuoteStore::price(b.amounts, rates);
        if (!material.run(QVariantMap{{QStringLiteral(":clje"), p.material},
                                      {QStringLiteral(":jgje"), p.processing},
                                      {QStringLiteral(":iid"), b.jiid}},
                          error))
            return false;
    }
    return true;
}

// A product without a total row yields 0 and still succeeds; false means the query failed.
bool readTotalPrice(QSqlDatabase db, const QString &cpbh, double *out, DbError *error)
{
    QSqlQuery back(db);
    back.setForwardOnly(true);
    if (!DbStatement::run(
            db, back, QStringLiteral("SELECT hjje FROM g_cpbjmxb WHERE cpbh = :cpbh AND ljbh = :total ORDER BY iid"),
            {{Cpbh, cpbh}, {Total, PartQuote::TotalRow}}, error))
        return false;
    *out = back.next() ? num(back.value(0)) : 0.0;
    return true;
}
}

bool PartQuoteStore::partsPrice(const QString &cpbh, double *out)
{
    m_error = {};
    *out = 0;
    // Returns the price as stored, without computing it anew, so it reflects the rates of the last
    // pricing and not those now typed in a window.
    return readTotalPrice(m_db, cpbh, out, &m_error);
}

bool PartQuoteStore::compute(const QString &cpbh, const Rates &rates, double *totalPrice)
{
    m_error = {};
    *totalPrice = 0;
    DbError e;
    // If this fails no transaction is open, so there is nothing to roll back. Every failure after
    // it has to end the transaction before returning.
    if (!SqlDialect::beginWrite(m_db, &e))
        return fail(e);
    // the base rows and the rows priced from them are those of one roll-up
    if (!SqlDialect::lockKey(m_db, PartQuote::rowsLockKey(cpbh), &e)) {
        m_db.rollback();
        return fail(e);
    }
    BaseRows rows;
    double result = 0;
    // The order matters: the total row sums the part prices, so the parts come first, and the
    // result is read back last. The chain stops at the first failure, and ok tells
    // finishTransaction how the steps ended.
    const bool ok = readBaseRows(m_db, cpbh, &rows, &m_error) && pricePartRows(m_db, cpbh, rows.parts, rates, &m_error)
                    && priceTotalRows(m_db, cpbh, rows.totals, rates, &m_error)
                    && priceMaterialRows(m_db, rows.materials, rates, &m_error)
                    && readTotalPrice(m_db, cpbh, &result, &m_error);
    // The price is handed out only after the transaction has ended well. On failure the caller
    // keeps the 0 set at the start, not a price that was never stored.
    if (!SqlDialect::finishTransaction(m_db, ok, &m_error))
        return false;
    *totalPrice = result;
    return true;
}

bool PartQuoteStore::replaceHeader(const QString &keyColumn, const QString &key, const QVariantMap &row, bool withTotals)
{
    m_error = {};
    const TableDesc &t = headers();
    QVariantMap values = row;
    DbError e;
    if (!SqlDialect::beginWrite(m_db, &e))
        return fail(e);
    // one header per key: a second desk's delete waits for this insert and then sees it
    const QString lockKey = withTotals ? PartQuote::rowsLockKey(key) : QStringLiteral("g_cpbjhzb:") + key;
    if (!SqlDialect::lockKey(m_db, lockKey, &e)) {
        m_db.rollback();
        return fail(e);
    }
    // the total row read in the write, so the header matches the rows it was stored with
    if (withTotals && !completeHeader(m_db, key, &values, &m_error)) {
        m_db.rollback();
        return false;
    }
    // texts are checked against their columns before anything is deleted
    if (DbError tooLong = fitTexts(m_db, t, &values); tooLong.isError()) {
        m_db.rollback();
        m_error = tooLong;
        return false;
    }
    // The old header is deleted whole, not updated, so a column absent from the new row does not
    // keep its former value. Callers must pass everything they want kept. Delete and insert share
    // the transaction, so a failed insert does not cost the old header.
    QSqlQuery q(m_db);
    bool ok = run(m_db, q, QStringLiteral("DELETE FROM g_cpbjhzb WHERE %1 = :key").arg(keyColumn),
                  {{QStringLiteral(":key"), key}});
    ok = ok && run(m_db, q, plainInsert(t, values.keys()), t.params(m_db, values));
    return SqlDialect::finishTransaction(m_db, ok, &m_error);
}

bool PartQuoteStore::saveHeader(const QString &cpbh, const QVariantMap &row)
{
    QVariantMap values = row;
    // Overrides any cpbh in the row, so the inserted header carries the same key as the one it
    // replaces.
    values.insert(QStringLiteral("cpbh"), cpbh);
    return replaceHeader(QStringLiteral("cpbh"), cpbh, values, true);
}

PartQuoteStore::DocumentWrite PartQuoteStore::writeDocumentHeader(const QVariantMap &row)
{
    // A blank number is refused before the database is touched, since the delete would otherwise
    // be keyed on a blank djh shared by unrelated headers. Trimming serves this test alone; the
    // number is stored as given. The amounts are also written as they stand in the row, without a
    // look at the total row.
    const QString djh = row.value(QStringLiteral("djh")).toString();
    if (djh.trimmed().isEmpty())
        return DocumentWrite::NoDocument;
    return replaceHeader(QStringLiteral("djh"), djh, row, false) ? DocumentWrite::Written : DocumentWrite::Failed;
}
