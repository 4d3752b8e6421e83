/*
 * Moves quotation sheets, each a header and its cost lines, between the server and a local working
 * copy that holds one sheet at a time. generate() builds a sheet from a product's cost lists on
 * the server and puts it into the working copy; loadWorkingCopy() brings a stored sheet there, and
 * save() writes the working copy back under its number djh. stagePrint() numbers a stored sheet's
 * lines in groups and copies it to local print tables, and copyCostLists() gives one product the
 * cost lists and sheet of another. Source rows are read completely before the local tables are
 * replaced, and writes run in a transaction on their own database.
 */
#include "core/quotation/quotationstore.h"
#include "core/data/numbertext.h"
#include "core/data/rounding.h"
#include "core/data/sqldialect.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
using T = TableDesc::Type;

const QString Djh = QStringLiteral(":djh");

// copyCostLists() fills these columns from the target product and those of HeaderAmounts from the
// source's header. A header column that is in neither list, apart from djh and drq, would not be
// copied.
const QStringList HeaderIdentity{QStringLiteral("cpbh"), QStringLiteral("cpmc"), QStringLiteral("cplb"),
                                 QStringLiteral("ddbh"), QStringLiteral("khmc"), QStringLiteral("ywy")};
const QStringList HeaderAmounts{QStringLiteral("cbje"), QStringLiteral("llbl"),  QStringLiteral("ccje"),
                                QStringLiteral("hlbl"), QStringLiteral("hlhje"), QStringLiteral("yclje"),
                                QStringLiteral("jgje"), QStringLiteral("qtje"),  QStringLiteral("wwjgje")};
// what a line carries from the working copy to the stored sheet and back
const QStringList LineColumns{QStringLiteral("djh"),  QStringLiteral("bh"),  QStringLiteral("mc"), QStringLiteral("gg"),
                              QStringLiteral("dw"),   QStringLiteral("sl"),  QStringLiteral("dj"), QStringLiteral("je"),
                              QStringLiteral("bzsm"), QStringLiteral("fylb")};

// Each placeholder is the column name behind a colon: columns a and b of table t give "INSERT INTO
// t (a, b) VALUES (:a, :b)".
QString plainInsert(const QString &table, const QStringList &columns)
{
    QStringList params;
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

// A prepared insert run once per row.
struct Inserter {
    DbStatement::Prepared q;
    // Held by reference, so the description must outlive the inserter; the ones passed here are
    // function-local statics and do.
    const TableDesc &table;
    QSqlDatabase db;
    Inserter(QSqlDatabase d, const TableDesc &t, const QStringList &columns)
        : q(d, plainInsert(t.name(), columns)), table(t), db(d)
    {
    }
    bool run(const QVariantMap &values, DbError *error) { return q.run(table.params(db, values), error); }
    // every row in turn; false with the failed statement's error
    bool runAll(const QList<QVariantMap> &rows, DbError *error)
    {
        for (const QVariantMap &r : rows)
            if (!run(r, error))
                return false;
        return true;
    }
};

// A typed text between two "%", its own "%", "_" and "!" taken literally.
QString containsPattern(QString text)
{
    // The escape character has to be doubled first, or the "!" put before "%" and "_" would be
    // doubled as well. The text 5%! becomes 5%!!, then 5!%!!, and is returned as %5!%!!%.
    text.replace(QLatin1Char('!'), QStringLiteral("!!"))
        .replace(QLatin1Char('%'), QStringLiteral("!%"))
        .replace(QLatin1Char('_'), QStringLiteral("!_"));
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// The header columns read back as the status panels show them: general format, 15 digits.
double panelValue(double v)
{
    // Going through the text drops the binary noise of a sum: 0.1 + 0.2 is stored as 0.3 and not
    // as 0.30000000000000004. If the text cannot be read back, the value stays as it was.
    double out = 0;
    return ParseNumberText(GeneralNumberText(v), &out) ? out : v;
}

// Where each cost type's lines come from, and how they fill a sheet line.
struct Source {
    CostList list;
    QString name, extra;   // name column; material columns when extra is set
};
// generate() reads the lists in this order, which thereby becomes the order of the lines in a new
// sheet.
const Source Sources[] = {
    {CostList::Materials, QStringLiteral("clmc"), QStringLiteral("clbh, clxhgg, dw")},
    {CostList::Processing, QStringLiteral("gxmc"), {}},
    {CostList::Outsourced, QStringLiteral("gxmc"), {}},
    {CostList::Other, QStringLiteral("xmmc"), {}},
};
}

SheetProduct SheetProduct::fromRow(const QVariantMap &row)
{
    const auto t = [&row](const char *c) { return row.value(QLatin1String(c)).toString(); };
    // The members are filled by position, so this order must match their declaration. A column
    // absent from the row gives an empty text.
    return {t("djh"), t("cpbh"), t("cpmc"), t("cplb"), t("ddbh"), t("khmc"), t("ywy")};
}

double SheetSubtotals::of(CostList list) const
{
    switch (list) {
    case CostList::Materials:
        return materials;
    case CostList::Processing:
        return processing;
    case CostList::Outsourced:
        return outsourced;
    case CostList::Other:
        return other;
    }
    return 0;
}

// Describes both the server's table and the local working copy of the same name, so a column added
// here has to exist in both databases, and in the print table that stagedHeaders() derives from
// it.
const TableDesc &QuotationStore::headers()
{
    static const TableDesc t(QStringLiteral("g_clbjhzb"), {{QStringLiteral("djh"), T::Text},
                                                           {QStringLiteral("cpbh"), T::Text, QStringLiteral("产品编号")},
                                                           {QStringLiteral("cpmc"), T::Text, QStringLiteral("产品名称")},
                                                           {QStringLiteral("cplb"), T::Text, QStringLiteral("产品类别")},
                                                           {QStringLiteral("ddbh"), T::Text, QStringLiteral("订单编号")},
                                                           {QStringLiteral("khmc"), T::Text, QStringLiteral("客户名称")},
                                                           {QStringLiteral("drq"), T::DateTime},
                                                           {QStringLiteral("ywy"), T::Text, QStringLiteral("业务员")},
                                                           {QStringLiteral("cbje"), T::Number},
                                                           {QStringLiteral("llbl"), T::Number},
                                                           {QStringLiteral("ccje"), T::Number},
                                                           {QStringLiteral("hlbl"), T::Number},
                                                           {QStringLiteral("hlhje"), T::Number},
                                                           {QStringLiteral("yclje"), T::Number},
                                                           {QStringLiteral("jgje"), T::Number},
                                                           {QStringLiteral("qtje"), T::Number},
                                                           {QStringLiteral("wwjgje"), T::Number}});
    return t;
}

// zdjh is the print group, written by numberPrintGroups(). It is not in LineColumns, so neither
// the working copy nor save() carries it.
const TableDesc &QuotationStore::lines()
{
    static const TableDesc t(QStringLiteral("g_clbjmxb"), {{QStringLiteral("djh"), T::Text},
                                                           {QStringLiteral("bh"), T::Text},
                                                           {QStringLiteral("mc"), T::Text},
                                                           {QStringLiteral("gg"), T::Text},
                                                           {QStringLiteral("dw"), T::Text},
                                                           {QStringLiteral("sl"), T::Number},
                                                           {QStringLiteral("dj"), T::Number},
                                                           {QStringLiteral("je"), T::Number},
                                                           {QStringLiteral("bzsm"), T::Text},
                                                           {QStringLiteral("fylb"), T::Text},
                                                           {QStringLiteral("drq"), T::DateTime},
                                                           {QStringLiteral("zdjh"), T::Text}});
    return t;
}

// These texts are stored in the column fylb and compared again when subtotals are formed. Changing
// one would leave the lines already stored with the old text out of every subtotal.
QString QuotationStore::costType(CostList list)
{
    switch (list) {
    case CostList::Materials:
        return QStringLiteral("材料费");
    case CostList::Processing:
        return QStringLiteral("加工费");
    case CostList::Outsourced:
        return QStringLiteral("委外加工费");
    case CostList::Other:
        return QStringLiteral("其它费");
    }
    return {};
}

// The profit is a percentage on top of the cost: 250 with 12 percent gives 1.12 * 250 = 280. The
// result is rounded to two decimals.
double QuotationStore::price(double cost, double profitPercent)
{
    return RoundDecimals((profitPercent / 100 + 1) * cost, 2);
}

// The price is divided by the rate, so 280 at a rate of 7 gives 40. A rate of 0 counts as 1 and
// leaves the amount unchanged, which also avoids dividing by zero.
double QuotationStore::foreignPrice(double price, double rate)
{
    return RoundDecimals(price / (rate == 0 ? 1 : rate), 2);
}

// No condition on djh is needed here, because the local tables hold a single sheet.
QString QuotationStore::workingHeaderSql() { return headers().selectSql({}, {}, QStringLiteral("iid")); }
QString QuotationStore::workingLinesSql() { return lines().selectSql({}, {}, QStringLiteral("iid")); }
QString QuotationStore::storedLinesSql()
{
    return lines().selectSql({}, QStringLiteral("djh = :djh"), QStringLiteral("iid"));
}

namespace {
// Fills *values along with the text. `date` is inserted as an SQL expression and not bound, so it
// must come from the code and not from input; searchQuery() uses this to pass "+drq". The order
// number must match exactly, the customer name may contain the text anywhere.
QString sheetSearchWhere(const QSqlDatabase &db, const SheetSearch &search, QVariantMap *values, const QString &date)
{
    QString where = QStringLiteral("%1 >= :rq0 AND %1 <= :rq1").arg(date);
    values->insert(QStringLiteral(":rq0"), SqlDialect::toDb(db, QDateTime(search.from, QTime(0, 0))));
    values->insert(QStringLiteral(":rq1"), SqlDialect::toDb(db, QDateTime(search.to, QTime(0, 0))));
    if (!search.ddbh.isEmpty()) {
        where += QStringLiteral(" AND ddbh = :ddbh");
        values->insert(QStringLiteral(":ddbh"), search.ddbh);
    }
    if (!search.khmc.isEmpty()) {
        where +=
            QStringLiteral(" AND khmc %1 :khmc%2").arg(SqlDialect::likeOperator(db), QLatin1String(SqlDialect::LikeEscape));
        values->insert(QStringLiteral(":khmc"), containsPattern(search.khmc));
    }
    return where;
}
}

QString QuotationStore::searchSql(const QSqlDatabase &db, const SheetSearch &search, QVariantMap *values)
{
    return headers().selectSql({}, sheetSearchWhere(db, search, values, QStringLiteral("drq")), QStringLiteral("djh, iid"));
}

TGridQuery QuotationStore::searchQuery(const QSqlDatabase &db, const SheetSearch &search)
{
    // The condition may be built twice, but both versions use the same placeholders with the same
    // values, so one q.values serves whichever condition is run.
    TGridQuery q;
    const TableDesc &t = headers();
    q.columns = (QStringList{t.identity()} + t.columnNames()).join(QStringLiteral(", "));
    q.from = t.name();
    // read whole when few: the rows of the date's own index
    q.indexedWhere = sheetSearchWhere(db, search, &q.values, QStringLiteral("drq"));
    // otherwise along the order's index (djh, iid, drq), the date tested there: SQLite would
    // take the date's index and sort the whole range for every block ("+drq" keeps it off it)
    q.where =
        SqlDialect::isPostgres(db) ? q.indexedWhere : sheetSearchWhere(db, search, &q.values, QStringLiteral("+drq"));
    q.orderBy = QStringLiteral("djh, iid");
    return q;
}

// An empty text lists every product. Otherwise code and name are compared with the same bound
// pattern, and the two tests joined by OR stand without parentheses because they are the whole
// condition; a further AND would need them.
QString QuotationStore::productPickSql(const QSqlDatabase &db, const QString &text, QVariantMap *values)
{
    QString where;
    if (!text.isEmpty()) {
        const QString like = SqlDialect::likeOperator(db);
        where = QStringLiteral("cpbh %1 :t%2 OR cpmc %1 :t%2").arg(like, QLatin1String(SqlDialect::LikeEscape));
        values->insert(QStringLiteral(":t"), containsPattern(text));
    }
    return QStringLiteral(
               "SELECT iid, djh, cpbh, cpmc, cplb, ddbh, khmc, bjrq, jhrq, zt FROM g_cpxxb%1 ORDER BY cpbh, cpmc")
        .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
}

QuotationStore::QuotationStore(QSqlDatabase server, QSqlDatabase local) : m_server(server), m_local(local) {}

// Call it inside an open write transaction on the server. On failure it has already rolled that
// transaction back and kept the cause, so the callers just return. Writers that lock the same djh
// wait for each other, which keeps one from mixing its rows into the other's replacement of the
// sheet.
bool QuotationStore::lockSheet(const QString &djh)
{
    DbError error;
    if (SqlDialect::lockKey(m_server, QStringLiteral("g_clbjhzb:") + djh, &error))
        return true;
    m_server.rollback();
    return fail(error);
}

// Writes nothing to the server; the new sheet exists only in the working copy until save(). If
// reading a cost list fails, the previous working copy is still intact.
bool QuotationStore::generate(const SheetProduct &product, double profitPercent, double rate, const QDateTime &date)
{
    m_error = {};
    // Set here and not left to foreignPrice(), because the rate itself is stored in hlbl.
    if (rate == 0)
        rate = 1;
    // read the cost lines before the working copy is touched
    QList<QVariantMap> rows;
    for (const Source &s : Sources) {
        // The lists without material columns select three blanks in their place, so the result
        // positions are the same for all four: 0 to 2 bh, gg and dw, 3 the name, 4 to 6 the
        // numbers, 7 the remark.
        const QString material = s.extra.isEmpty() ? QStringLiteral("' ' AS clbh, ' ' AS clxhgg, ' ' AS dw") : s.extra;
        QSqlQuery q(m_server);
        q.setForwardOnly(true);
        if (!run(m_server, q,
                 QStringLiteral("SELECT %1, %2 AS mc, sl, dj, je, bzsm FROM %3 WHERE djh = :djh ORDER BY iid")
                     .arg(material, s.name, CostStore::table(s.list).name()),
                 {{Djh, product.djh}}))
            return false;
        // Stored with each line in fylb, since the sheet keeps the lines of all four lists in one
        // table.
        const QString type = costType(s.list);
        while (q.next()) {
            const auto num = [&q](int i) { return q.value(i).isNull() ? 0.0 : q.value(i).toDouble(); };
            rows.append({{QStringLiteral("djh"), product.djh},
                         {QStringLiteral("bh"), s.extra.isEmpty() ? QStringLiteral(" ") : q.value(0).toString()},
                         {QStringLiteral("gg"), s.extra.isEmpty() ? QStringLiteral(" ") : q.value(1).toString()},
                         {QStringLiteral("dw"), s.extra.isEmpty() ? QStringLiteral(" ") : q.value(2).toString()},
                         {QStringLiteral("mc"), q.value(3).toString()},
                         {QStringLiteral("sl"), num(4)},
                         {QStringLiteral("dj"), num(5)},
                         {QStringLiteral("je"), num(6)},
                         {QStringLiteral("bzsm"), q.value(7).toString()},
                         {QStringLiteral("fylb"), type}});
        }
    }
    SheetSubtotals sub;
    double cost = 0;
    // Each line counts once in the cost and once in the subtotal of its type. Materials of 100 and
    // 50 and processing of 30 give a cost of 180 with subtotals 150 and 30; at 10 percent profit
    // the price is 198, and at a rate of 7 the foreign price is 28.29.
    for (const QVariantMap &r : rows) {
        const double je = r.value(QStringLiteral("je")).toDouble();
        cost += je;
        const QString t = r.value(QStringLiteral("fylb")).toString();
        for (CostList l : {CostList::Materials, CostList::Processing, CostList::Outsourced, CostList::Other})
            if (t == costType(l))
                (l == CostList::Materials    ? sub.materials
                 : l == CostList::Processing ? sub.processing
                 : l == CostList::Outsourced ? sub.outsourced
                                             : sub.other) += je;
    }
    // The foreign price is computed from this rounded price, not from the unrounded product: a
    // cost of 10.03 with 10 percent gives 11.03, and at a rate of 7 that is 1.58.
    const double ccje = price(cost, profitPercent);
    QVariantMap header{{QStringLiteral("djh"), product.djh},
                       {QStringLiteral("cpbh"), product.cpbh},
                       {QStringLiteral("cpmc"), product.cpmc},
                       {QStringLiteral("cplb"), product.cplb},
                       {QStringLiteral("ddbh"), product.ddbh},
                       {QStringLiteral("khmc"), product.khmc},
                       {QStringLiteral("ywy"), product.ywy},
                       {QStringLiteral("drq"), date},
                       {QStringLiteral("cbje"), cost},
                       {QStringLiteral("llbl"), profitPercent},
                       {QStringLiteral("ccje"), ccje},
                       {QStringLiteral("hlbl"), rate},
                       {QStringLiteral("hlhje"), foreignPrice(ccje, rate)},
                       {QStringLiteral("yclje"), panelValue(sub.materials)},
                       {QStringLiteral("jgje"), panelValue(sub.processing)},
                       {QStringLiteral("qtje"), panelValue(sub.other)},
                       {QStringLiteral("wwjgje"), panelValue(sub.outsourced)}};

    return replaceWorkingCopy({header}, rows);
}

// Empties both local tables whatever sheet they hold, then inserts the given rows in list order;
// the working queries sort by iid, so that order is what they return. Empty lists leave the
// working copy empty. Deleting and inserting share one transaction, so after a failure the former
// sheet is still there.
bool QuotationStore::replaceWorkingCopy(const QList<QVariantMap> &heads, const QList<QVariantMap> &rows)
{
    if (!m_local.transaction())
        return fail(m_local, m_local.lastError());
    QSqlQuery q(m_local);
    const bool ok = run(m_local, q, QStringLiteral("DELETE FROM g_clbjhzb"))
                    && run(m_local, q, QStringLiteral("DELETE FROM g_clbjmxb"))
                    && Inserter(m_local, headers(), headers().columnNames()).runAll(heads, &m_error)
                    && Inserter(m_local, lines(), LineColumns).runAll(rows, &m_error);
    // m_error already holds the failed statement's error; the rollback only restores the tables.
    if (!ok) {
        m_local.rollback();
        return false;
    }
    return SqlDialect::finishTransaction(m_local, true, &m_error);
}

// An empty map has two meanings, which *ok separates: true when there is no sheet, false when the
// read failed. The map includes iid, which save() has to take out.
QVariantMap QuotationStore::workingHeader(bool *ok)
{
    QSqlQuery q(m_local);
    const bool done = run(m_local, q, workingHeaderSql());
    if (ok)
        *ok = done;
    if (!done)
        return {};
    return q.next() ? headers().fromRecord(q.record()) : QVariantMap();
}

// A null djh sums the whole table, which suits the working copy; a djh that is not null, even an
// empty one, restricts the sum to that number. Amounts whose fylb is none of the four cost types
// are left out.
SheetSubtotals QuotationStore::subtotals(QSqlDatabase db, const QString &djh, bool *ok)
{
    SheetSubtotals out;
    QSqlQuery q(db);
    const QString where = djh.isNull() ? QString() : QStringLiteral(" WHERE djh = :djh");
    const bool done = run(db, q, QStringLiteral("SELECT fylb, SUM(je) FROM g_clbjmxb%1 GROUP BY fylb").arg(where),
                          djh.isNull() ? QVariantMap() : QVariantMap{{Djh, djh}});
    if (ok)
        *ok = done;
    if (!done)
        return out;
    while (q.next()) {
        const QString t = q.value(0).toString();
        const double v = q.value(1).toDouble();
        if (t == costType(CostList::Materials))
            out.materials = v;
        else if (t == costType(CostList::Processing))
            out.processing = v;
        else if (t == costType(CostList::Outsourced))
            out.outsourced = v;
        else if (t == costType(CostList::Other))
            out.other = v;
    }
    return out;
}

SheetSubtotals QuotationStore::workingSubtotals(bool *ok) { return subtotals(m_local, QString(), ok); }
SheetSubtotals QuotationStore::storedSubtotals(const QString &djh, bool *ok)
{
    // A null number must not reach subtotals() as null, or it would add up the lines of every
    // stored sheet.
    return subtotals(m_server, djh.isNull() ? QStringLiteral("") : djh, ok);
}

// Replaces the stored sheet of the working copy's djh, header and lines together, or stores it if
// there is none. With onlyDjh given, a working copy of another number is refused as NoSheet and
// the server is not touched. The local rows are read before the server transaction begins, so the
// lock is held just for the deletes and inserts.
QuotationStore::SaveResult QuotationStore::save(const QDateTime &date, const QString &onlyDjh)
{
    m_error = {};
    bool ok = false;
    QVariantMap header = workingHeader(&ok);
    if (!ok)
        return SaveResult::Failed;
    const QString djh = header.value(QStringLiteral("djh")).toString();
    if (header.isEmpty() || (!onlyDjh.isNull() && djh != onlyDjh))
        return SaveResult::NoSheet;
    const SheetSubtotals sub = workingSubtotals(&ok);
    if (!ok)
        return SaveResult::Failed;
    QList<QVariantMap> rows;
    {
        // Columns are limited to LineColumns, so iid and the print group stay behind: the server
        // numbers the new rows itself, and a print group exists again after the next stagePrint().
        QSqlQuery q(m_local);
        q.setForwardOnly(true);
        if (!run(m_local, q, lines().selectSql(LineColumns, {}, QStringLiteral("iid"))))
            return SaveResult::Failed;
        while (q.next()) {
            QVariantMap r = lines().fromRecord(q.record());
            r.insert(QStringLiteral("djh"), djh);   // the working copy holds one sheet
            r.insert(QStringLiteral("drq"), date);
            rows.append(r);
        }
    }
    // The header's keys become the column list of the insert below, so the local iid must not be
    // among them.
    header.remove(QStringLiteral("iid"));
    header.insert(QStringLiteral("drq"), date);
    // The four subtotals are recomputed from the lines. Cost, profit rate, price and exchange rate
    // are stored as the working header has them.
    header.insert(QStringLiteral("yclje"), panelValue(sub.materials));
    header.insert(QStringLiteral("jgje"), panelValue(sub.processing));
    header.insert(QStringLiteral("qtje"), panelValue(sub.other));
    header.insert(QStringLiteral("wwjgje"), panelValue(sub.outsourced));

    if (DbError begun; !SqlDialect::beginWrite(m_server, &begun)) {
        fail(begun);
        return SaveResult::Failed;
    }
    // lockSheet() has already rolled back when it fails, so there is nothing left to undo.
    if (!lockSheet(djh))
        return SaveResult::Failed;
    QSqlQuery q(m_server);
    ok = run(m_server, q, QStringLiteral("DELETE FROM g_clbjhzb WHERE djh = :djh"), {{Djh, djh}})
         && run(m_server, q, QStringLiteral("DELETE FROM g_clbjmxb WHERE djh = :djh"), {{Djh, djh}})
         && Inserter(m_server, headers(), header.keys()).runAll({header}, &m_error)
         && Inserter(m_server, lines(), LineColumns + QStringList{QStringLiteral("drq")}).runAll(rows, &m_error);
    if (!ok) {
        m_server.rollback();
        return SaveResult::Failed;
    }
    return SqlDialect::finishTransaction(m_server, true, &m_error) ? SaveResult::Saved : SaveResult::Failed;
}

// A missing sheet is not an error: the working copy is emptied, the result is that of emptying it,
// and only *found tells the two cases apart. `found` may be null. A failed read on the server
// returns before the local tables are touched.
bool QuotationStore::loadWorkingCopy(const QString &djh, bool *found)
{
    m_error = {};
    if (found)
        *found = false;
    QList<QVariantMap> heads, rows;
    {
        QSqlQuery q(m_server);
        q.setForwardOnly(true);
        // The columns are named explicitly so that the server's iid is not carried into the local
        // insert.
        if (!run(m_server, q,
                 headers().selectSql(headers().columnNames(), QStringLiteral("djh = :djh"), QStringLiteral("iid")),
                 {{Djh, djh}}))
            return false;
        // the working copy holds one sheet: the first header only
        if (q.next())
            heads.append(headers().fromRecord(q.record()));
        // Ends the result early, since further headers of the number are not read, before the same
        // query object is used for the lines.
        q.finish();
        if (heads.isEmpty())   // no stored sheet: the working copy is left empty
            return replaceWorkingCopy({}, {});
        if (found)
            *found = true;
        if (!run(m_server, q, lines().selectSql(LineColumns, QStringLiteral("djh = :djh"), QStringLiteral("iid")),
                 {{Djh, djh}}))
            return false;
        while (q.next())
            rows.append(lines().fromRecord(q.record()));
    }
    return replaceWorkingCopy(heads, rows);
}

// Should several headers share the number, the one with the lowest iid is returned. As with
// workingHeader(), an empty map means "none" only when *ok is true.
QVariantMap QuotationStore::storedHeader(const QString &djh, bool *ok)
{
    QSqlQuery q(m_server);
    const bool done =
        run(m_server, q, headers().selectSql({}, QStringLiteral("djh = :djh"), QStringLiteral("iid")), {{Djh, djh}});
    if (ok)
        *ok = done;
    if (!done)
        return {};
    return q.next() ? headers().fromRecord(q.record()) : QVariantMap();
}

// Deletes the sheet's header and lines, while the product and its cost lists stay. A number
// without a sheet is no failure, because the deletes then simply match no rows.
bool QuotationStore::remove(const QString &djh)
{
    m_error = {};
    DbError begun;
    if (!SqlDialect::beginWrite(m_server, &begun))
        return fail(begun);
    QSqlQuery q(m_server);
    const bool ok = run(m_server, q, QStringLiteral("DELETE FROM g_clbjhzb WHERE djh = :djh"), {{Djh, djh}})
                    && run(m_server, q, QStringLiteral("DELETE FROM g_clbjmxb WHERE djh = :djh"), {{Djh, djh}});
    if (!ok) {
        m_server.rollback();
        return false;
    }
    return SqlDialect::finishTransaction(m_server, true, &m_error);
}

// Returns the number of print groups, or -1 with the cause kept. The numbering on the server is
// committed before the local staging begins, so if the staging fails the stored lines keep their
// new group numbers; the next call numbers them afresh.
int QuotationStore::stagePrint(const QString &djh, const SheetCompany &company)
{
    m_error = {};
    bool ok = false;
    QVariantMap header = storedHeader(djh, &ok);
    if (!ok)
        return -1;
    if (header.isEmpty()) {
        m_error = DbError::failure(QStringLiteral("这张报价单已被删除。"));
        return -1;
    }
    QList<QVariantMap> rows;
    if (!numberPrintGroups(djh, &rows))
        return -1;
    // Division rounded up, but never less than 1, so a sheet without lines still gets a header row
    // to print. With groups of 400, 0 and 400 lines give 1 group and 401 lines give 2.
    const int groups = std::max<int>(1, (int(rows.size()) + PrintGroupRows - 1) / PrintGroupRows);
    return stageLocally(djh, rows, header, company, groups) ? groups : -1;
}

namespace {
// Groups count from 1: the second group of sheet A1 is A1_2. Server rows and staged rows both take
// their number from here, so they agree.
QString printGroup(const QString &djh, int group) { return djh + QLatin1Char('_') + QString::number(group); }

// the sheet's lines as staged for the print: the line table's columns without the date,
// and the print order
const TableDesc &stagedLines()
{
    // Built from lines(), so a column added there must also exist in tb_mxb2.
    static const TableDesc t(
        QStringLiteral("tb_mxb2"),
        [] {
        QList<TableDesc::Column> c;
        for (const TableDesc::Column &l : QuotationStore::lines().columns())
            if (l.name != QLatin1String("drq"))
                c.append(l);
        c.append({QStringLiteral("ixh"), T::Integer});
        return c;
        }(),
        QString());
    return t;
}

const TableDesc &stagedHeaders()
{
    // The print table repeats the header columns, date included, and adds the group number and the
    // company's name, address and phone.
    static const TableDesc t(
        QStringLiteral("tb_khb2"),
        [] {
        QList<TableDesc::Column> c;
        for (const TableDesc::Column &h : QuotationStore::headers().columns())
            c.append(h);
        c.append({QStringLiteral("zdjh"), T::Text});
        c.append({QStringLiteral("gsmc"), T::Text});
        c.append({QStringLiteral("gsdz"), T::Text});
        c.append({QStringLiteral("gsdh"), T::Text});
        return c;
        }(),
        QString());
    return t;
}
}

// Sets zdjh on the stored lines and hands the same lines back in *rows for staging. Both happen in
// one transaction under the sheet's lock, so a save of the same sheet cannot replace the lines
// between reading and numbering them.
bool QuotationStore::numberPrintGroups(const QString &djh, QList<QVariantMap> *rows)
{
    // number the lines in iid order, one range statement per group of 400
    if (DbError begun; !SqlDialect::beginWrite(m_server, &begun))
        return fail(begun);
    if (!lockSheet(djh))
        return false;
    QSqlQuery q(m_server);
    q.setForwardOnly(true);
    QList<int> iids;
    bool ok = run(m_server, q, lines().selectSql({}, QStringLiteral("djh = :djh"), QStringLiteral("iid")), {{Djh, djh}});
    if (ok)
        while (q.next()) {
            QVariantMap r = lines().fromRecord(q.record());
            // iid is needed only for the ranges below. It and the date are taken out because the
            // staging table has neither column.
            iids.append(r.take(QStringLiteral("iid")).toInt());
            r.remove(QStringLiteral("drq"));
            rows->append(r);
        }
    ok = ok
         && run(m_server, q, QStringLiteral("UPDATE g_clbjmxb SET zdjh = :blank WHERE djh = :djh"),
                {{Djh, djh}, {QStringLiteral(":blank"), QString(QLatin1String(""))}});
    // For 850 lines in groups of 400 the index ranges are 0 to 399, 400 to 799 and 800 to 849;
    // min() cuts the last one short. Without lines the loop does not run.
    for (int g = 0; ok && g * PrintGroupRows < iids.size(); ++g) {
        const int last = std::min<int>(iids.size(), (g + 1) * PrintGroupRows) - 1;
        // The condition on djh is essential: iids of other sheets may lie between the first and
        // last of this group.
        ok = run(m_server, q,
                 QStringLiteral("UPDATE g_clbjmxb SET zdjh = :zdjh WHERE djh = :djh AND iid >= :a AND iid <= :b"),
                 {{Djh, djh},
                  {QStringLiteral(":zdjh"), printGroup(djh, g + 1)},
                  {QStringLiteral(":a"), iids[g * PrintGroupRows]},
                  {QStringLiteral(":b"), iids[last]}});
    }
    if (!ok) {
        m_server.rollback();
        return false;   // the runner kept the cause
    }
    return SqlDialect::finishTransaction(m_server, true, &m_error);
}

// The print tables hold one sheet at a time and are emptied first. `header` is taken by value
// because it is changed for each group.
bool QuotationStore::stageLocally(const QString &djh, const QList<QVariantMap> &rows, QVariantMap header,
                                  const SheetCompany &company, int groups)
{
    // the staging: one local transaction
    if (!m_local.transaction())
        return fail(m_local, m_local.lastError());
    QSqlQuery l(m_local);
    bool ok = run(m_local, l, QStringLiteral("DELETE FROM tb_khb2"))
              && run(m_local, l, QStringLiteral("DELETE FROM tb_mxb2"));
    if (ok) {
        Inserter ins(m_local, stagedLines(), stagedLines().columnNames());
        for (int i = 0; ok && i < rows.size(); ++i) {
            QVariantMap r = rows[i];
            // Uses the same row order and group size as numberPrintGroups(), so a line gets the
            // same number in both places: index 399 falls in group 1, index 400 in group 2.
            r.insert(QStringLiteral("zdjh"), printGroup(djh, i / PrintGroupRows + 1));
            // Runs through the whole sheet and does not restart with each group.
            r.insert(QStringLiteral("ixh"), i + 1);
            ok = ins.run(r, &m_error);
        }
    }
    if (ok) {
        header.remove(QStringLiteral("iid"));
        header.insert(QStringLiteral("gsmc"), company.name);
        header.insert(QStringLiteral("gsdz"), company.address);
        header.insert(QStringLiteral("gsdh"), company.phone);
        Inserter ins(m_local, stagedHeaders(), stagedHeaders().columnNames());
        // One header row per group, alike except for zdjh, so that the lines of each group find a
        // header under their own number.
        for (int g = 1; ok && g <= groups; ++g) {
            header.insert(QStringLiteral("zdjh"), printGroup(djh, g));
            ok = ins.run(header, &m_error);
        }
    }
    if (!ok) {
        m_local.rollback();
        return false;   // the runner kept the cause
    }
    return SqlDialect::finishTransaction(m_local, true, &m_error);
}

// An empty map with *ok true means there is no such product. Values are returned as text.
QVariantMap QuotationStore::product(const QString &djh, bool *ok)
{
    QSqlQuery q(m_server);
    const bool done =
        run(m_server, q, QStringLiteral("SELECT djh, cpbh, cpmc, cplb, ddbh, khmc, ywy FROM g_cpxxb WHERE djh = :djh"),
            {{Djh, djh}});
    if (ok)
        *ok = done;
    if (!done)
        return {};
    QVariantMap out;
    if (q.next())
        for (int i = 0; i < 7; ++i)
            out.insert(q.record().fieldName(i).toLower(), q.value(i).toString());
    return out;
}

// Replaces the target's four cost lists and its sheet by copies from the source, all in one
// transaction, so a failure leaves the target as it was. The two numbers must differ, because the
// target's rows are deleted before the source's are read. The target product must exist, since its
// own identity goes into the copied header.
bool QuotationStore::copyCostLists(const QString &sourceDjh, const QString &targetDjh, const QDateTime &today)
{
    m_error = {};
    bool ok = false;
    const QVariantMap target = product(targetDjh, &ok);
    if (!ok)
        return false;
    if (target.isEmpty()) {
        m_error = DbError::failure(QStringLiteral("新产品已被删除。"));
        return false;
    }
    if (DbError begun; !SqlDialect::beginWrite(m_server, &begun))
        return fail(begun);
    if (!lockSheet(targetDjh))
        return false;
    QSqlQuery q(m_server);
    const QVariantMap keys{{QStringLiteral(":s"), sourceDjh},
                           {QStringLiteral(":t"), targetDjh},
                           {QStringLiteral(":drq"), SqlDialect::toDb(m_server, today)}};
    // a parameter in a select list has no type of its own on PostgreSQL
    const QString stamp = QStringLiteral("CAST(:drq AS %1)").arg(SqlDialect::dateTimeType(m_server));
    // one INSERT … SELECT per list: the copies keep the source's entry order
    for (CostList list : {CostList::Materials, CostList::Processing, CostList::Other, CostList::Outsourced}) {
        const TableDesc &t = CostStore::table(list);
        QStringList copied;
        // The number and date are supplied by parameters; the remaining columns are copied
        // unchanged. The same list serves the INSERT and the SELECT, which keeps the two in step.
        for (const QString &c : t.columnNames())
            if (c != QLatin1String("djh") && c != QLatin1String("drq"))
                copied << c;
        const QString cols = copied.join(QStringLiteral(", "));
        ok =
            run(m_server, q, QStringLiteral("DELETE FROM %1 WHERE djh = :t").arg(t.name()),
                {{QStringLiteral(":t"), targetDjh}})
            && run(m_server, q,
                   QStringLiteral("INSERT INTO %1 (djh, drq, %2) SELECT :t, %3, %2 FROM %1 WHERE djh = :s ORDER BY iid")
                       .arg(t.name(), cols, stamp),
                   keys);
        // Later steps start with a test of `ok`, so leaving the loop leads straight to the
        // rollback.
        if (!ok)
            break;
    }
    // the sheet: source's header and lines under the target's number and identity
    ok = ok
         && run(m_server, q, QStringLiteral("DELETE FROM g_clbjhzb WHERE djh = :t"), {{QStringLiteral(":t"), targetDjh}})
         && run(m_server, q, QStringLiteral("DELETE FROM g_clbjmxb WHERE djh = :t"), {{QStringLiteral(":t"), targetDjh}});
    if (ok) {
        QVariantMap v = keys;
        QStringList identity;
        // Binds each identity column to the target product's value, in the same order as the
        // column list, so code, name, order and customer are not taken from the source.
        for (const QString &c : HeaderIdentity) {
            identity << QLatin1Char(':') + c;
            v.insert(QLatin1Char(':') + c, target.value(c).toString());
        }
        // Takes the source's first header only, should there be several. A source without a sheet
        // inserts nothing here and is no failure.
        ok = run(m_server, q,
                 QStringLiteral("INSERT INTO g_clbjhzb (djh, drq, %1, %2) SELECT :t, %4, %3, %2 FROM g_clbjhzb "
                                "WHERE djh = :s AND iid = (SELECT MIN(iid) FROM g_clbjhzb WHERE djh = :s)")
                     .arg(HeaderIdentity.join(QStringLiteral(", ")), HeaderAmounts.join(QStringLiteral(", ")),
                          identity.join(QStringLiteral(", ")), stamp),
                 v);
        const QString lineCols = QStringLiteral("bh, mc, gg, dw, sl, dj, je, bzsm, fylb");
        // The EXISTS test sees the header inserted just before in the same transaction. If the
        // source had none, its lines are not copied either, so the target never gets lines without
        // a header. The print group is not copied, as it contains the source's number.
        ok = ok
             && run(m_server, q,
                    QStringLiteral("INSERT INTO g_clbjmxb (djh, drq, %1) SELECT :t, %2, %1 FROM g_clbjmxb "
                                   "WHERE djh = :s AND EXISTS (SELECT 1 FROM g_clbjhzb WHERE djh = :t) ORDER BY iid")
                        .arg(lineCols, stamp),
                    keys);
    }
    if (!ok) {
        m_server.rollback();
        return false;
    }
    return SqlDialect::finishTransaction(m_server, true, &m_error);
}
