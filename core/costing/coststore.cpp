/*
 * Keeps a product's cost lines in four tables described by static table descriptions, and adds,
 * edits, removes and totals them. A grid post goes from postedValues(), which derives the
 * dependent figures, through changedValues(), which drops what is unchanged, to postEdits(), which
 * writes. A line editor joins that path at changedValues() by way of updateLine(). The check
 * against another desk's edit and the write share one transaction, so two edits cannot mix into
 * one line whose figures disagree. Instance methods leave their outcome in m_error, which the next
 * call replaces, so read it first.
 */
#include "core/costing/coststore.h"
#include "core/data/dbaccess.h"
#include "core/data/recordstore.h"
#include "core/data/rounding.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {
using T = TableDesc::Type;
// The most rows one transaction of addFromPriceList() inserts, and so how long it holds off other
// writers.
const int BatchRows = 200;

// In-house and outsourced processing have the same columns and differ only in table name and
// caption, so a column added here must exist in both tables.
TableDesc processTable(const QString &name, const QString &processCaption)
{
    return TableDesc(name, {
                               {QStringLiteral("djh"), T::Text, QStringLiteral("单据号")},
                               {QStringLiteral("gxmc"), T::Text, processCaption},
                               {QStringLiteral("dw"), T::Text, QStringLiteral("单位")},
                               {QStringLiteral("dj"), T::Number, QStringLiteral("单价")},
                               {QStringLiteral("sl"), T::Number, QStringLiteral("数量")},
                               {QStringLiteral("je"), T::Number, QStringLiteral("金额")},
                               {QStringLiteral("czy"), T::Text, QStringLiteral("业务员")},
                               {QStringLiteral("drq"), T::DateTime, QStringLiteral("日期")},
                               {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注说明")},
                               {QStringLiteral("cpbh"), T::Text, QStringLiteral("产品编号")},
                               {QStringLiteral("cpmc"), T::Text, QStringLiteral("产品名称")},
                           });
}

// Lets a missing or null figure count as 0 in amounts and sums. sameNumber() does not use it,
// because there null and 0 must stay apart.
double number(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toDouble() : 0.0; }

// The columns a line's amount is made of: a post writing one of them needs all three unchanged.
const char *const AmountColumns[] = {"sl", "dj", "je"};

bool sameNumber(const QVariant &a, const QVariant &b)
{
    // Null matches only null: a line read with no price and now holding a price of 0 counts as
    // changed.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // The 1.0 in the tolerance below makes it absolute for small figures and relative for large
    // ones: 1e-12 around 0.5, but 1e-6 around 1,000,000. A plain relative tolerance would shrink
    // to nothing near zero.
    const double x = a.toDouble(), y = b.toDouble();
    // read back through the driver's text: equal up to the last bit or two
    return x == y || qAbs(x - y) <= 1e-12 * std::max({1.0, qAbs(x), qAbs(y)});
}
}

const TableDesc &CostStore::materials()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it. The other descriptions work the same way.
    static const TableDesc desc(QStringLiteral("g_clcbb"),
                                {
                                    {QStringLiteral("djh"), T::Text, QStringLiteral("单据号")},
                                    {QStringLiteral("cpbh"), T::Text, QStringLiteral("产品编号")},
                                    {QStringLiteral("cpmc"), T::Text, QStringLiteral("产品名称")},
                                    {QStringLiteral("cplb"), T::Text, QStringLiteral("产品类别")},
                                    {QStringLiteral("clbh"), T::Text, QStringLiteral("材料编号")},
                                    {QStringLiteral("clmc"), T::Text, QStringLiteral("材料名称")},
                                    {QStringLiteral("clxhgg"), T::Text, QStringLiteral("规格")},
                                    {QStringLiteral("dw"), T::Text, QStringLiteral("单位")},
                                    {QStringLiteral("dj"), T::Number, QStringLiteral("材料单价")},
                                    {QStringLiteral("sl"), T::Number, QStringLiteral("数量")},
                                    {QStringLiteral("je"), T::Number, QStringLiteral("金额")},
                                    {QStringLiteral("czy"), T::Text, QStringLiteral("业务员")},
                                    {QStringLiteral("drq"), T::DateTime, QStringLiteral("日期")},
                                    {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注")},
                                });
    return desc;
}

const TableDesc &CostStore::processing()
{
    static const TableDesc desc = processTable(QStringLiteral("g_cljgb"), QStringLiteral("工序名称"));
    return desc;
}

const TableDesc &CostStore::outsourced()
{
    static const TableDesc desc = processTable(QStringLiteral("g_cljgbww"), QStringLiteral("委外工序名称"));
    return desc;
}

const TableDesc &CostStore::others()
{
    static const TableDesc desc(QStringLiteral("g_clqtb"),
                                {
                                    {QStringLiteral("djh"), T::Text, QStringLiteral("单据号")},
                                    {QStringLiteral("xmmc"), T::Text, QStringLiteral("费用名称")},
                                    {QStringLiteral("je"), T::Number, QStringLiteral("金额")},
                                    {QStringLiteral("sl"), T::Number, QStringLiteral("数量")},
                                    {QStringLiteral("dj"), T::Number, QStringLiteral("单价")},
                                    {QStringLiteral("czy"), T::Text, QStringLiteral("业务员")},
                                    {QStringLiteral("drq"), T::DateTime, QStringLiteral("日期")},
                                    {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注说明")},
                                    {QStringLiteral("cpbh"), T::Text, QStringLiteral("产品编号")},
                                    {QStringLiteral("cpmc"), T::Text, QStringLiteral("产品名称")},
                                });
    return desc;
}

const TableDesc &CostStore::itemNames()
{
    static const TableDesc desc(QStringLiteral("g_clqtmcb"),
                                {{QStringLiteral("xmmc"), T::Text, QStringLiteral("费用名称")}});
    return desc;
}

const TableDesc &CostStore::table(CostList list)
{
    switch (list) {
    case CostList::Materials:
        return materials();
    case CostList::Processing:
        return processing();
    case CostList::Outsourced:
        return outsourced();
    case CostList::Other:
        // Leaves the switch for the return below it, which gives the compiler a result on every
        // path.
        break;
    }
    return others();
}

QString CostStore::priceTable(PriceList list)
{
    return list == PriceList::Materials ? QStringLiteral("g_ycljgb") : QStringLiteral("g_jgdjb");
}

QString CostStore::linesSql(CostList list)
{
    return table(list).selectSql({}, QStringLiteral("djh = :djh"), QStringLiteral("iid"));
}

// The iid after the name settles the order of names that stand twice, so the list comes out the
// same on each read.
QString CostStore::itemNamesSql() { return itemNames().selectSql({}, {}, QStringLiteral("xmmc, iid")); }

// 3 × 1.1111 is 3.3333 and is posted as 3.333.
double CostStore::postedAmount(double quantity, double price) { return RoundDecimals(quantity * price, 3); }

QVariantMap CostStore::postedValues(CostList list, const QVariantMap &typed)
{
    QVariantMap values = typed;
    // An amount of 80 typed in an other-cost line gives quantity 1 and price 80, whatever quantity
    // and price were passed in. In the remaining lists the amount is the derived figure: quantity
    // 3 and price 2.5 give 7.5, replacing any je in the typed values.
    if (list == CostList::Other) {
        values.insert(QStringLiteral("sl"), 1.0);
        values.insert(QStringLiteral("dj"), number(typed.value(QStringLiteral("je"))));
    } else {
        values.insert(QStringLiteral("je"), postedAmount(number(typed.value(QStringLiteral("sl"))),
                                                         number(typed.value(QStringLiteral("dj")))));
    }
    return values;
}

CostStore::CostStore(QSqlDatabase db) : m_db(db) {}

int CostStore::addFromPriceList(CostList list, const CostProduct &product, const QList<QVariantMap> &rows,
                                const QDateTime &day)
{
    m_error = {};
    const bool material = list == CostList::Materials;
    RecordStore store(m_db, table(list));
    int added = 0;
    // 450 rows run as batches of 200, 200 and 50. Each batch commits by itself, so if the third
    // fails the first 400 lines stay in the table although the result is -1. An empty list opens
    // no transaction and returns 0.
    for (int from = 0; from < rows.size(); from += BatchRows) {
        DbError begun;
        // When the transaction could not be opened there is nothing to finish, so this return
        // skips finishTransaction().
        if (!SqlDialect::beginWrite(m_db, &begun)) {
            m_error = begun;
            return -1;
        }
        bool ok = true;
        const int to = std::min<int>(rows.size(), from + BatchRows);
        // The first row that fails ends the batch, since the rest would be rolled back with it.
        for (int i = from; ok && i < to; ++i) {
            const QVariantMap &r = rows[i];
            // With quantity 1 the price is also the amount, so one figure fills both dj and je; a
            // row without dj2 gives 0.
            const double price = number(r.value(QStringLiteral("dj2")));
            QVariantMap v{
                {QStringLiteral("djh"), product.djh},
                {QStringLiteral("cpbh"), product.cpbh},
                {QStringLiteral("cpmc"), product.cpmc},
                {QStringLiteral("dw"), r.value(QStringLiteral("dw")).toString()},
                {QStringLiteral("dj"), price},
                {QStringLiteral("sl"), 1.0},
                {QStringLiteral("je"), price},
                {QStringLiteral("czy"), product.ywy},
                {QStringLiteral("drq"), day},
                {QStringLiteral("bzsm"), QString()},
            };
            // The price list and the cost line name some columns differently: clmcgg goes to clmc
            // and xhgg to clxhgg. Only the materials table has these columns and cplb; the process
            // tables take gxmc instead.
            if (material) {
                v.insert(QStringLiteral("cplb"), product.cplb);
                v.insert(QStringLiteral("clbh"), r.value(QStringLiteral("clbh")).toString());
                v.insert(QStringLiteral("clmc"), r.value(QStringLiteral("clmcgg")).toString());
                v.insert(QStringLiteral("clxhgg"), r.value(QStringLiteral("xhgg")).toString());
            } else {
                v.insert(QStringLiteral("gxmc"), r.value(QStringLiteral("gxmc")).toString());
            }
            ok = store.insertRow(v) != 0;
        }
        // Copied before the transaction is finished, so the cause of the failed insert is what the
        // caller finds.
        if (!ok)
            m_error = store.lastDbError();
        if (!SqlDialect::finishTransaction(m_db, ok, &m_error))
            return -1;
        // Counted only after the batch is committed, so the total holds no rolled-back lines.
        added += to - from;
    }
    return added;
}

int CostStore::addOther(const CostProduct &product, const QString &name, double amount, const QDateTime &date,
                        const QString &note)
{
    RecordStore store(m_db, others());
    // Quantity 1 and the amount as unit price, the same shape postedValues() gives this list, so a
    // later grid post finds figures that already agree.
    const int iid = store.insert({
        {QStringLiteral("djh"), product.djh},
        {QStringLiteral("xmmc"), name},
        {QStringLiteral("je"), amount},
        {QStringLiteral("sl"), 1.0},
        {QStringLiteral("dj"), amount},
        {QStringLiteral("czy"), product.ywy},
        {QStringLiteral("drq"), date},
        {QStringLiteral("bzsm"), note},
        {QStringLiteral("cpbh"), product.cpbh},
        {QStringLiteral("cpmc"), product.cpmc},
    });
    m_error = store.lastDbError();
    return iid;
}

bool CostStore::postLine(CostList list, int iid, const QVariantMap &read, const QVariantMap &typed)
{
    // A line read as quantity 2, price 5, amount 10 and typed as quantity 3 derives amount 15;
    // only sl and je go on to postEdits(), as dj is unchanged. The whole line must be passed in
    // `typed`, because a missing quantity or price would count as 0 in the derived amount.
    return postEdits(list, iid, read, changedValues(read, postedValues(list, typed)));
}

QVariantMap CostStore::changedValues(const QVariantMap &read, const QVariantMap &values)
{
    QVariantMap out;
    // Runs over `values`, so a column found only in `read` is not written. A column missing from
    // `read` counts as null there.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant &was = read.value(it.key());
        const QVariant &now = it.value();
        bool same;
        // Either side may decide the type, since a driver can return a date as text. Dates are
        // tested before text so that such a pair is compared as moments and not as spellings. A
        // null date equals only another null date.
        if (now.typeId() == QMetaType::QDateTime || was.typeId() == QMetaType::QDateTime)
            same = was.isNull() == now.isNull() && was.toDateTime() == now.toDateTime();
        else if (now.typeId() == QMetaType::QString || was.typeId() == QMetaType::QString)
            same = was.toString() == now.toString();   // an empty note reads back as null or ""
        else
            same = sameNumber(was, now);
        if (!same)
            out.insert(it.key(), now);
    }
    return out;
}

bool CostStore::postEdits(CostList list, int iid, const QVariantMap &read, const QVariantMap &values)
{
    // One of the three figures is enough to require the check, because each has to agree with the
    // other two, even those this post does not write.
    bool amountWritten = false;
    for (const char *c : AmountColumns)
        amountWritten = amountWritten || values.contains(QLatin1String(c));
    m_error = {};
    if (!amountWritten) {
        // a note or a date alone: written as it stands, whatever the figures are by now
        RecordStore store(m_db, table(list));
        const bool ok = store.updateRow(iid, values);
        m_error = store.lastDbError();
        return ok;
    }
    DbError begun;
    // The transaction has to open before the line is read again. Otherwise another desk could post
    // between the comparison and the update, and the check would have passed on old figures.
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return false;
    }
    RecordStore store(m_db, table(list));
    bool ok = true;
    // The statement is run for its row lock alone; the figures are read afterwards, so they are
    // the ones that stay in place until the commit.
    if (SqlDialect::isPostgres(m_db)) {
        // SQLite's write lock is held already; here the row is locked until the commit
        ok = run(m_db,
                 QStringLiteral("SELECT iid FROM %1 WHERE iid = :iid").arg(table(list).name()) + SqlDialect::forUpdate(m_db),
                 {{QStringLiteral(":iid"), iid}});
    }
    if (ok) {
        const QVariantMap stored = store.row(iid);
        if (store.lastDbError().isError()) {
            m_error = store.lastDbError();
            ok = false;
        } else if (!stored.isEmpty()) {   // a line gone meanwhile is said by the update
            // Say the line was read as 2 × 5 = 10 and another desk has since posted quantity 4 and
            // amount 20. Writing price 6 and amount 12 from here would leave 4 × 6 beside 12, so
            // the post is refused. The remaining columns are not compared: a note changed
            // elsewhere does not stop a new price.
            for (const char *c : AmountColumns)
                if (!sameNumber(stored.value(QLatin1String(c)), read.value(QLatin1String(c)))) {
                    m_error = DbError::failure(CostText::LineChanged);
                    ok = false;
                    break;
                }
        }
    }
    // m_error is replaced only when the check passed, so LineChanged or a read error set above
    // reaches the caller.
    if (ok) {
        ok = store.updateRow(iid, values);
        m_error = store.lastDbError();
    }
    // Also reached when the lock, the check or the update failed, so that the transaction is
    // closed and its locks are released.
    return SqlDialect::finishTransaction(m_db, ok, &m_error);
}

bool CostStore::updateLine(CostList list, int iid, const QVariantMap &read, const QVariantMap &values)
{
    const QVariantMap changed = changedValues(read, values);
    m_error = {};
    // With nothing changed this succeeds without touching the database, so true does not prove
    // that the line still exists.
    return changed.isEmpty() || postEdits(list, iid, read, changed);
}

bool CostStore::removeLine(CostList list, int iid)
{
    RecordStore store(m_db, table(list));
    const bool ok = store.remove(iid);
    m_error = store.lastDbError();
    return ok;
}

QVariantMap CostStore::line(CostList list, int iid)
{
    RecordStore store(m_db, table(list));
    const QVariantMap row = store.row(iid);
    // An empty row alone does not tell a line that is gone from a failed read; the error kept here
    // does.
    m_error = store.lastDbError();
    return row;
}

double CostStore::total(CostList list, const QString &djh, bool *ok)
{
    m_error = {};
    QSqlQuery q(m_db);
    const bool read =
        DbStore::read(m_db, q, QStringLiteral("SELECT SUM(je) FROM %1 WHERE djh = :djh").arg(table(list).name()),
                      {{QStringLiteral(":djh"), djh}});
    if (ok)
        *ok = read;
    // SUM over no lines still returns one row, holding null, which number() turns into 0. A
    // product without lines therefore gives 0 with *ok true, while a failed read gives 0 with *ok
    // false.
    return read && q.next() ? number(q.value(0)) : 0.0;
}

QStringList CostStore::itemNameList(bool *ok)
{
    m_error = {};
    QStringList out;
    QSqlQuery q(m_db);
    // Has to be set before the query is executed. The rows are walked once from first to last, so
    // the driver need not cache them.
    q.setForwardOnly(true);
    const bool read = DbStore::read(m_db, q, itemNamesSql());
    if (ok)
        *ok = read;
    // After a failed read the loop is skipped and the list is empty, the same as when no names are
    // stored; *ok tells the two apart.
    while (read && q.next())
        out << q.value(QStringLiteral("xmmc")).toString();
    return out;
}

int CostStore::addItemName(const QString &name)
{
    RecordStore store(m_db, itemNames());
    const int iid = store.insert({{QStringLiteral("xmmc"), name}});
    m_error = store.lastDbError();
    return iid;
}

bool CostStore::removeItemName(int iid)
{
    RecordStore store(m_db, itemNames());
    const bool ok = store.remove(iid);
    m_error = store.lastDbError();
    return ok;
}

bool CostStore::clearTicks(PriceList list)
{
    // only rows still ticked: the clear then touches what a pick left, not the whole list
    m_error = {};
    // A row whose sfxz is null does not match the condition and keeps its null.
    return run(m_db, QStringLiteral("UPDATE %1 SET sfxz = :off WHERE sfxz = :on").arg(priceTable(list)),
               {{QStringLiteral(":off"), false}, {QStringLiteral(":on"), true}});
}

bool CostStore::setTick(PriceList list, int iid, bool ticked)
{
    m_error = {};
    // Ticks on other rows stay, so several rows can be picked together; clearTicks() is what
    // starts a new pick from none.
    return run(m_db, QStringLiteral("UPDATE %1 SET sfxz = :tick WHERE iid = :iid").arg(priceTable(list)),
               {{QStringLiteral(":tick"), ticked}, {QStringLiteral(":iid"), iid}});
}
