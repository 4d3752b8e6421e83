/*
 * Replaces, reloads and deletes the one saved copy a product's quotation has, and builds the two
 * grouped selects that sum its hours and materials. Each writing command clears the error, calls
 * begin for a transaction and a lock, chains its statements so that the first failure stops the
 * rest, and hands the outcome to finish, which commits or rolls back. Rows are replaced by
 * deleting and copying inside that transaction, so a failure brings the old ones back. The
 * summaries write nothing: summarize stores the select for the grid and reads its totals.
 */
#include "core/quotation/partquotehistory.h"
#include "core/data/dbaccess.h"
#include "core/costing/productlinestore.h"
#include "core/quotation/partquote.h"
#include "core/quotation/partquotestore.h"
#include "core/data/sqldialect.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
using T = TableDesc::Type;

const QString Cpbh = QStringLiteral(":cpbh");

// The columns a saved copy carries between the working detail rows and the saved ones.
const QStringList TextColumns{QStringLiteral("djh"),  QStringLiteral("ljbh"),     QStringLiteral("ljmc"),
                              QStringLiteral("clbh"), QStringLiteral("clmc"),     QStringLiteral("cpbh"),
                              QStringLiteral("ljbz"), QStringLiteral("ljbh_djh"), QStringLiteral("zdbh")};
// The list a column stands in decides what replaces NULL, so a column added to both tables belongs
// in exactly one of them. iid is in neither: the copy does not carry the source's row keys.
const QStringList NumberColumns{QStringLiteral("sl"),     QStringLiteral("zzl"),   QStringLiteral("zs"),
                                QStringLiteral("clje"),   QStringLiteral("jgje"),  QStringLiteral("rclje"),
                                QStringLiteral("bmclje"), QStringLiteral("tlje"),  QStringLiteral("sje"),
                                QStringLiteral("cljer"),  QStringLiteral("jgjer"), QStringLiteral("dygje"),
                                QStringLiteral("dlje"),   QStringLiteral("jxje"),  QStringLiteral("qtje"),
                                QStringLiteral("gljez"),  QStringLiteral("lljez"), QStringLiteral("hjdj"),
                                QStringLiteral("hjje"),   QStringLiteral("swje"),  QStringLiteral("jiid")};

// What the window's fields give the saved header (the rest comes from the total row).
const QStringList WindowColumns{
    QStringLiteral("cpmc"),   QStringLiteral("khmc"),   QStringLiteral("ddh"),    QStringLiteral("bjdh"),
    QStringLiteral("bjrq"),   QStringLiteral("hjje"),   QStringLiteral("llbl"),   QStringLiteral("swll"),
    QStringLiteral("wgjje"),  QStringLiteral("wgll"),   QStringLiteral("wgjhje"), QStringLiteral("glbl"),
    QStringLiteral("bzje"),   QStringLiteral("ysje"),   QStringLiteral("sjje"),   QStringLiteral("gzje"),
    QStringLiteral("clfdll"), QStringLiteral("jgfdll"), QStringLiteral("bzsm")};

// One statement copying a product's rows from one detail table to another in iid order; an
// empty value becomes the empty text or 0.
QString copyRowsSql(const QString &from, const QString &to)
{
    QStringList columns, values;
    for (const QString &c : TextColumns) {
        columns << c;
        values << QStringLiteral("COALESCE(%1, '')").arg(c);
    }
    for (const QString &c : NumberColumns) {
        columns << c;
        values << QStringLiteral("COALESCE(%1, 0)").arg(c);
    }
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE cpbh = :cpbh ORDER BY iid")
        .arg(to, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), from);
}

// The product's purchased-part lines copied to its saved quotation, in iid order.
QString copyPurchasedSql()
{
    // One list serves both sides, so the saved table must have these columns under the same names;
    // NULLs are copied as they are.
    const QStringList columns = ProductLineStore::tableOf(ProductLineStore::Kind::PurchasedParts).columnNames();
    const QString list = columns.join(QStringLiteral(", "));
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM g_wgjmxb WHERE cpbh = :cpbh ORDER BY iid")
        .arg(PartQuoteStore::SavedPurchasedTable, list);
}

// The database's rounding to n decimals, as a double on both engines.
QString roundSql(const QSqlDatabase &db, const QString &expr, int n)
{
    // PostgreSQL rounds to a number of digits only for NUMERIC, hence the cast there and back.
    // expr must hold no % markers, as n is filled in by a second pass.
    if (SqlDialect::isPostgres(db))
        return QStringLiteral("CAST(ROUND(CAST(%1 AS NUMERIC), %2) AS DOUBLE PRECISION)").arg(expr).arg(n);
    return QStringLiteral("ROUND(%1, %2)").arg(expr).arg(n);
}
}

const TableDesc &PartQuoteHistory::headers() { return PartQuoteStore::savedHeaders(); }

QString PartQuoteHistory::searchSql(const QSqlDatabase &db, const PartQuoteSearch &search, QVariantMap *values)
{
    const QString like = SqlDialect::likeOperator(db);
    const QString escape = QLatin1String(SqlDialect::LikeEscape);
    // an empty text still leaves out rows without a code and a name
    QString where = QStringLiteral("(cpbh %1 :t%2 OR cpmc %1 :t%2)").arg(like, escape);
    // :t stands twice in the condition but is bound once by name. Each further filter adds its
    // clause and its value together, so a search by customer alone ends with just :t and :khmc.
    values->insert(QStringLiteral(":t"), SqlDialect::startsWithPattern(search.text));
    if (!search.khmc.isEmpty()) {
        where += QStringLiteral(" AND khmc %1 :khmc%2").arg(like, escape);
        values->insert(QStringLiteral(":khmc"), SqlDialect::startsWithPattern(search.khmc));
    }
    if (!search.ddh.isEmpty()) {
        where += QStringLiteral(" AND ddh = :ddh");
        values->insert(QStringLiteral(":ddh"), search.ddh);
    }
    if (!search.bjdh.isEmpty()) {
        where += QStringLiteral(" AND bjdh = :bjdh");
        values->insert(QStringLiteral(":bjdh"), search.bjdh);
    }
    return headers().selectSql({}, where, QStringLiteral("bjrq, cpbh, cpmc"));
}

PartQuoteHistory::PartQuoteHistory(QSqlDatabase server) : m_db(server) {}

// A write transaction that holds `key` until it ends: one command per product at a time, or
// two desks saving at once could each leave a header.
// False with the cause kept.
bool PartQuoteHistory::begin(const QString &key)
{
    DbError e;
    if (!SqlDialect::beginWrite(m_db, &e))
        return fail(e);
    if (SqlDialect::lockNumbering(m_db, key, &e))
        return true;
    // The transaction is already open when the lock fails; left open, it would take in whatever
    // this connection runs next.
    m_db.rollback();
    return fail(e);
}

// A failed statement kept its cause.
bool PartQuoteHistory::finish(bool ok, QSqlQuery &q)
{
    q.finish();   // an open result keeps SQLite from committing
    if (ok)
        return SqlDialect::finishTransaction(m_db, true, &m_error);
    m_db.rollback();
    return false;
}

// The header is completed and fitted first, then the detail rows, the purchased lines and the
// header row are replaced in turn, all under one lock on the product.
bool PartQuoteHistory::save(const QString &cpbh, const QVariantMap &header, bool keepSavedPurchases)
{
    m_error = {};
    QVariantMap row;
    // Only the listed names pass: a clje in the header, say, is not taken over.
    for (const QString &c : WindowColumns)
        if (header.contains(c))
            row.insert(c, header.value(c));
    row.insert(QStringLiteral("cpbh"), cpbh);
    // the saved copy keeps the header's document number, which its auxiliary materials use
    row.insert(QStringLiteral("djh"), header.value(QStringLiteral("djh")).toString());

    if (!begin(QStringLiteral("g_cpbjhzbbak:") + cpbh))
        return false;
    QSqlQuery q(m_db);
    bool ok = PartQuoteStore::completeHeader(m_db, cpbh, &row, &m_error);
    if (ok) {
        m_error = PartQuoteStore::fitTexts(m_db, headers(), &row);
        // fitTexts returns its error instead of a bool, so this exit rolls back by itself; nothing
        // has run on q yet.
        if (m_error.isError()) {
            m_db.rollback();
            return false;
        }
    }
    ok = ok && run(m_db, q, QStringLiteral("DELETE FROM g_cpbjmxbbakz WHERE cpbh = :cpbh"), {{Cpbh, cpbh}})
         && run(m_db, q, copyRowsSql(QStringLiteral("g_cpbjmxb"), QStringLiteral("g_cpbjmxbbakz")), {{Cpbh, cpbh}});
    // With the flag set the saved lines are neither deleted nor copied anew, since the working
    // lines may have changed in the meantime.
    if (!keepSavedPurchases)
        ok = ok
             && run(m_db, q, QStringLiteral("DELETE FROM %1 WHERE cpbh = :cpbh").arg(PartQuoteStore::SavedPurchasedTable),
                    {{Cpbh, cpbh}})
             && run(m_db, q, copyPurchasedSql(), {{Cpbh, cpbh}});
    // Deleted by product code, not by iid, which keeps the saved headers at one per product.
    ok = ok && run(m_db, q, QStringLiteral("DELETE FROM g_cpbjhzbbak WHERE cpbh = :cpbh"), {{Cpbh, cpbh}});
    ok = ok && run(m_db, q, headers().insertSql(row.keys()), headers().params(m_db, row));
    return finish(ok, q);
}

bool PartQuoteHistory::load(const QString &cpbh)
{
    m_error = {};
    // Another key than save and remove use: this one guards the working rows, which the roll-up
    // and the computation also rewrite.
    if (!begin(PartQuote::rowsLockKey(cpbh)))
        return false;
    QSqlQuery q(m_db);
    // Only the detail rows come back; the header is left to savedHeader, and the purchased lines
    // stay in their saved table.
    const bool ok =
        run(m_db, q, QStringLiteral("DELETE FROM g_cpbjmxb WHERE cpbh = :cpbh"), {{Cpbh, cpbh}})
        && run(m_db, q, copyRowsSql(QStringLiteral("g_cpbjmxbbakz"), QStringLiteral("g_cpbjmxb")), {{Cpbh, cpbh}});
    return finish(ok, q);
}

bool PartQuoteHistory::remove(const QString &cpbh, int iid)
{
    m_error = {};
    if (!begin(QStringLiteral("g_cpbjhzbbak:") + cpbh))
        return false;
    QSqlQuery q(m_db);
    // Details and purchased lines go by product code, the header by iid, so the caller must pass
    // an iid of that same product.
    const bool ok =
        run(m_db, q, QStringLiteral("DELETE FROM g_cpbjmxbbakz WHERE cpbh = :cpbh"), {{Cpbh, cpbh}})
        && run(m_db, q, QStringLiteral("DELETE FROM %1 WHERE cpbh = :cpbh").arg(PartQuoteStore::SavedPurchasedTable),
               {{Cpbh, cpbh}})
        && run(m_db, q, QStringLiteral("DELETE FROM g_cpbjhzbbak WHERE iid = :iid"), {{QStringLiteral(":iid"), iid}});
    return finish(ok, q);
}

QVariantMap PartQuoteHistory::savedHeader(int iid, bool *ok)
{
    m_error = {};
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    const bool read =
        DbStore::read(m_db, q, headers().selectSql({}, QStringLiteral("iid = :iid")), {{QStringLiteral(":iid"), iid}});
    if (ok)
        *ok = read;
    if (!read || !q.next())
        return {};
    return headers().fromRecord(q.record());
}

// select must come without its ORDER BY, bind nothing but :cpbh and give the two named columns,
// because it is used twice: with the order for the grid, and wrapped as a subquery for the totals.
bool PartQuoteHistory::summarize(const QString &select, const QString &orderBy, const QString &firstColumn,
                                 const QString &secondColumn, const QString &cpbh, bool outside, PartQuoteSummary *out)
{
    m_error = {};
    *out = {};
    out->outside = outside;
    out->values.insert(Cpbh, cpbh);
    out->sql = select + QStringLiteral(" ORDER BY ") + orderBy;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    const QString totals = QStringLiteral("SELECT COUNT(*), COALESCE(SUM(%1), 0), COALESCE(SUM(%2), 0) FROM (%3) t")
                               .arg(firstColumn, secondColumn, select);
    if (!read(m_db, q, totals, {{Cpbh, cpbh}}))
        return false;
    q.next();   // an aggregate gives one row
    out->rows = q.value(0).toInt();
    out->first = q.value(1).toDouble();
    out->second = q.value(2).toDouble();
    return true;
}

bool PartQuoteHistory::hoursSummary(const QString &cpbh, const QString &basis, PartQuoteSummary *out)
{
    const bool outside = basis == PartQuote::OutsidePrice;
    // an empty set-up or unit time counts as 0 minutes instead of dropping the other
    const QString hours = roundSql(m_db, QStringLiteral("SUM((COALESCE(g.zbgs, 0) + COALESCE(g.djgs, 0)) / 60.0)"), 2);
    // Hours are rounded per part and process before the quantity is applied: 20 and 5 minutes make
    // 0.42 hours, so 3 pieces give 1.26 rather than 1.25. The quantity comes from the part's first
    // g_gyljxxb row by iid; a part without one counts 0 pieces, so its hours and cost are 0.
    // ROW_NUMBER supplies the row key that a grouped row lacks.
    const QString select =
        QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY gxmc, ljbh) AS iid, ljbh, ljsl, gxmc, "
                       "hours * ljsl AS hjgs, cost * ljsl AS hjje FROM ("
                       "SELECT g.ljbh AS ljbh, g.gxmc AS gxmc, %1 AS hours, COALESCE(SUM(g.%2), 0) AS cost, "
                       "COALESCE((SELECT p.zsl FROM g_gyljxxb p WHERE p.cpbh = :cpbh AND p.ljbh = g.ljbh "
                       "ORDER BY p.iid LIMIT 1), 0) AS ljsl "
                       "FROM g_gygxmcb g WHERE g.cpbh = :cpbh GROUP BY g.ljbh, g.gxmc) s")
            .arg(hours, outside ? QStringLiteral("jgje") : QStringLiteral("jgje_l"));
    return summarize(select, QStringLiteral("gxmc"), QStringLiteral("hjgs"), QStringLiteral("hjje"), cpbh, outside, out);
}

// Weights are summed per code before the price list is joined, so the price applies to the whole
// weight: 12.5 at a price of 8 gives 100. The left join keeps a code the list does not know, with
// empty texts, price 0 and amount 0; its weight still counts in the first total.
bool PartQuoteHistory::materialSummary(const QString &cpbh, const QString &basis, PartQuoteSummary *out)
{
    const bool outside = basis == PartQuote::OutsidePrice;
    // an empty code names no material: it gets no price-list row
    const QString select =
        QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY s.clbh) AS iid, s.clbh AS clbh, "
                       "COALESCE(m.clmcgg, '') AS clmc, COALESCE(m.xhgg, '') AS xhgg, s.zzl AS zzl, "
                       "COALESCE(m.%1, 0) AS dj, s.zzl * COALESCE(m.%1, 0) AS je FROM ("
                       "SELECT clbh, COALESCE(SUM(zzl), 0) AS zzl FROM g_gyclxxb WHERE cpbh = :cpbh GROUP BY clbh) s "
                       "LEFT JOIN g_ycljgb m ON m.clbh = s.clbh AND s.clbh <> ''")
            .arg(outside ? QStringLiteral("dj1") : QStringLiteral("dj2"));
    return summarize(select, QStringLiteral("clmc"), QStringLiteral("zzl"), QStringLiteral("je"), cpbh, outside, out);
}
