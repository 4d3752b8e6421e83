/*
 * Rebuilds the stored part-level quotation detail of one product, and builds the query that lists
 * quotation headers. run() opens the write transaction, takes the product's lock and hands over to
 * rollUp(), which reads the source tables into memory, deletes the old rows, inserts the part and
 * material rows, then the total row, and last copies the result into the base table. That order
 * matters: the total is summed from the part rows already inserted, and the copy takes what the
 * detail table holds at that moment. When a step fails, the transaction is rolled back and the
 * product keeps its former rows.
 */
#include "core/quotation/partrollup.h"
#include "core/data/dbaccess.h"
#include "core/data/numbertext.h"
#include "core/quotation/partfigures.h"
#include "core/quotation/partquote.h"
#include "core/data/rounding.h"
#include "core/data/sqldialect.h"
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>
#include <memory>

namespace {
const QString Cpbh = QStringLiteral(":cpbh");

// djh is the key that finds the part's summary and material lines; ljbh and ljmc are just carried
// into the rows written.
struct Part {
    QString djh, ljbh, ljmc;
    double zsl;
};
// cldj and cldj_l are the two candidates for a material row's clje; Bases::materialOutside picks
// cldj.
struct Line {
    QString clbh, clmc;
    double zl, cldj, cldj_l;
};
// The costs in `s` feed the profit and fee calculation. dgclje_l and djjgje_l take no part in it;
// they are stored in place of s.dgclje and s.djjgje when the matching base is not the outside one.
struct Unit {
    PartRollUp::Summary s;
    double dgzl = 0, djgs = 0, dgclje_l = 0, djjgje_l = 0;
};

double num(const QSqlQuery &q, int i) { return q.value(i).toDouble(); }   // null reads as 0
// A null typed as double, so the detail row holds NULL and not 0; writeBaseRows() turns it into 0
// in the copy.
QVariant noValue() { return QVariant(QMetaType::fromType<double>()); }

// A blank text, spaces included, is replaced by `def` before parsing, so the caller's text shows
// the rate really used. A text that does not parse is left as typed and quoted in *why.
bool readRate(QString *text, const QString &def, const QString &name, double *out, QString *why)
{
    if (text->trimmed().isEmpty())
        *text = def;
    if (ParseNumberText(*text, out))
        return true;
    *why = QStringLiteral("%1设置“%2”不是有效的数字，请先改正。").arg(name, *text);
    return false;
}
}

// The profit rate is read first and a failure stops there: *why names one setting at a time, and a
// blank fee text has then not yet received its default.
bool PartRollUp::readRates(QString *profitText, QString *feeText, Rates *out, QString *why)
{
    return readRate(profitText, QStringLiteral("10"), QStringLiteral("利润率"), &out->profit, why)
           && readRate(feeText, QStringLiteral("5"), QStringLiteral("管理费率"), &out->fee, why);
}

PartRollUp::Figures PartRollUp::figures(const Summary &s, double zsl, bool profitOnAll, const Rates &rates)
{
    // the unit amounts as they stand, without mark-ups and without tax
    PartFigures::Rates r;
    // Three fields are set here; the other rates keep the defaults of PartFigures::Rates.
    r.profit = rates.profit;
    r.managementFee = rates.fee;
    r.profitOnAll = profitOnAll;
    // The amounts are passed by position with the part quantity last, so a changed order would
    // silently shift one cost into another.
    const PartFigures::Price p = PartFigures::priceOf({s.dgclje, s.djjgje, s.djjgje_rcl, s.djjgje_bmcl, s.dgflje, zsl}, r);
    return {p.profit, p.fee, p.unitPrice, p.total};
}

PartRollUp::PartRollUp(QSqlDatabase db) : m_db(std::move(db)) {}

bool PartRollUp::run(const QString &cpbh, const Bases &bases, const Rates &rates, const Progress &progress)
{
    m_error = {};
    DbError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return false;
    }
    // one command on a product's quotation rows at a time: a second roll-up would otherwise
    // delete only the rows its statement saw and add its own beside this one's
    DbError locked;
    if (!SqlDialect::lockKey(m_db, PartQuote::rowsLockKey(cpbh), &locked)) {
        // The transaction is already open at this point and has to be ended before returning.
        m_error = locked;
        m_db.rollback();
        return false;
    }
    const bool ok = rollUp(cpbh, bases, rates, progress);
    DbError finished;
    if (!SqlDialect::finishTransaction(m_db, ok, &finished)) {
        // After a failed roll-up m_error already names the statement that caused it, so an error
        // from ending the transaction is kept only when the roll-up itself succeeded.
        if (ok)
            m_error = finished;
        return false;
    }
    return true;
}

namespace {
// What a roll-up reads before its first delete; one read per table, not one per part.
struct Sources {
    QVector<Part> parts;
    // The key here and in `lines` is the column ljbh_djh, and it is looked up with Part::djh, not
    // with Part::ljbh.
    QHash<QString, Unit> units;            // a part's first summary row by ljbh
    QHash<QString, QVector<Line>> lines;   // a part's material lines by ljbh
    // Positions follow the SELECT list of readSums(), and writeTotal() reads them by index: 3 and
    // 4 are dgclje and djjgje, 10 and 11 their _l counterparts.
    double sums[12] = {};                  // over every summary row, each weighted by the part quantity
};

// The statements of one product's roll-up; false keeps the failed statement's error.
class RollUpWriter
{
public:
    // One query object serves the statements run through exec(), so a result must be read out
    // before the next exec(). Row inserts go through the separate prepared statement.
    RollUpWriter(QSqlDatabase db, const QString &cpbh) : m_db(db), m_q(db), m_cpbh(cpbh) { m_q.setForwardOnly(true); }
    DbError error;

    bool read(Sources *s) { return readParts(s) && readUnits(s) && readLines(s) && readSums(s); }

    bool clear()
    {
        return exec(QStringLiteral("DELETE FROM g_cpbjmxb WHERE cpbh = :cpbh"))
               && exec(QStringLiteral("DELETE FROM g_cpbjmxb_bak WHERE cpbh = :cpbh"));
    }

    // Must run before the first insert(). Values are bound by position, so the lists in
    // writePart() and writeTotal() have to keep these 19 columns in this order.
    void prepareRows()
    {
        m_row = std::make_unique<DbStatement::Prepared>(
            m_db, QStringLiteral("INSERT INTO g_cpbjmxb (ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, rclje, "
                                 "bmclje, tlje, gljez, lljez, hjdj, hjje, cpbh, ljbz, ljbh_djh) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }

    // a part's row and its material rows
    bool writePart(const Part &p, const Sources &s, const PartRollUp::Bases &bases, const PartRollUp::Rates &rates)
    {
        // A part without a summary row gets a default Unit: its costs are 0, but its row is still
        // written.
        const Unit u = s.units.value(p.djh);
        const PartRollUp::Figures f = PartRollUp::figures(u.s, p.zsl, bases.profitOnAll, rates);
        const QVector<Line> partLines = s.lines.value(p.djh);
        // With two material lines clmc reads “含2种材料”. The bases choose what is stored in clje and
        // jgje only; the profit, fee and prices come from figures() and do not change with them.
        if (!insert({p.ljbh, p.ljmc, QString(QLatin1String("")), QStringLiteral("含%1种材料").arg(partLines.size()),
                     p.zsl, u.dgzl, u.djgs, bases.materialOutside ? u.s.dgclje : u.dgclje_l,
                     bases.processingOutside ? u.s.djjgje : u.djjgje_l, u.s.djjgje_rcl, u.s.djjgje_bmcl, u.s.dgflje,
                     f.gljez, f.lljez, f.hjdj, f.hjje, m_cpbh, PartQuote::PartFlag, p.djh}))
            return false;
        // A material row repeats the part's quantity in sl and puts its own weight and price in
        // zzl and clje; gljez and lljez are 0 and the amounts that do not apply stay null.
        for (const Line &l : partLines)
            if (!insert({p.ljbh, p.ljmc, l.clbh, l.clmc, p.zsl, l.zl, noValue(),
                         bases.materialOutside ? l.cldj : l.cldj_l, noValue(), noValue(), noValue(), noValue(), 0.0,
                         0.0, noValue(), noValue(), m_cpbh, PartQuote::MaterialFlag, p.djh}))
                return false;
        return true;
    }

    bool writeTotal(const Sources &s, const PartRollUp::Bases &bases)
    {
        // Summed before the total row goes in, because that row carries PartFlag too and would be
        // counted as a part. Parts with hjje 120 and 80 give 200.
        if (!exec(QStringLiteral("SELECT SUM(hjje) FROM g_cpbjmxb WHERE cpbh = :cpbh AND ljbz = '%1'").arg(PartQuote::PartFlag)))
            return false;
        const double partsTotal = m_q.next() ? num(m_q, 0) : 0;
        const QString blank2 = QStringLiteral("  ");
        const double *sums = s.sums;
        // Unlike the part rows, these amounts are weighted by quantity: 3 pieces at dgclje 10 and
        // 2 at 5 store 40 in clje.
        return insert({PartQuote::TotalRow, blank2, blank2, blank2, sums[0], sums[1], sums[2],
                       bases.materialOutside ? sums[3] : sums[10], bases.processingOutside ? sums[4] : sums[11],
                       sums[5], sums[6], sums[7], sums[8], sums[9], noValue(), partsTotal, m_cpbh, PartQuote::PartFlag,
                       QStringLiteral("     ")});
    }

    // base rows: numbers without a value become 0, texts the empty text
    bool writeBaseRows()
    {
        // The expressions must follow the column order of the INSERT below. The detail row's iid
        // goes into jiid, which ties each base row to the row it was copied from.
        QStringList cols;
        for (const char *c : {"djh", "ljbh", "ljmc", "clbh", "clmc"})
            cols << QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(c));
        for (const char *c : {"sl", "zzl", "zs", "clje", "jgje", "rclje", "bmclje", "tlje", "sje", "cljer", "jgjer",
                              "dygje", "dlje", "jxje", "qtje", "gljez", "lljez", "hjdj", "hjje"})
            cols << QStringLiteral("COALESCE(%1, 0)").arg(QLatin1String(c));
        for (const char *c : {"cpbh", "ljbz", "ljbh_djh"})
            cols << QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(c));
        return exec(
            QStringLiteral("INSERT INTO g_cpbjmxb_bak (djh, ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, "
                           "rclje, bmclje, tlje, sje, cljer, jgjer, dygje, dlje, jxje, qtje, gljez, lljez, hjdj, "
                           "hjje, cpbh, ljbz, ljbh_djh, jiid) SELECT %1, iid FROM g_cpbjmxb WHERE cpbh = :cpbh "
                           "ORDER BY iid")
                .arg(cols.join(QStringLiteral(", "))));
    }

private:
    bool readParts(Sources *s)
    {
        if (!exec(QStringLiteral("SELECT djh, ljbh, ljmc, zsl FROM g_gyljxxb WHERE cpbh = :cpbh "
                                 "ORDER BY ljbh, ljmc, iid")))
            return false;
        while (m_q.next())
            s->parts.append({m_q.value(0).toString(), m_q.value(1).toString(), m_q.value(2).toString(), num(m_q, 3)});
        return true;
    }
    bool readUnits(Sources *s)
    {
        if (!exec(QStringLiteral("SELECT ljbh_djh, dgclje, djjgje, djjgje_rcl, djjgje_bmcl, dgflje, dgzl, djgs, "
                                 "dgclje_l, djjgje_l FROM g_cpxxbhljb WHERE cpbh = :cpbh ORDER BY ljbh, iid")))
            return false;
        while (m_q.next()) {
            const QString key = m_q.value(0).toString();
            // The rows arrive by ljbh and iid, and the first one for a key wins; readSums() still
            // adds up the later ones.
            if (s->units.contains(key))
                continue;
            Unit u;
            u.s = {num(m_q, 1), num(m_q, 2), num(m_q, 3), num(m_q, 4), num(m_q, 5)};
            u.dgzl = num(m_q, 6);
            u.djgs = num(m_q, 7);
            u.dgclje_l = num(m_q, 8);
            u.djjgje_l = num(m_q, 9);
            s->units.insert(key, u);
        }
        return true;
    }
    bool readLines(Sources *s)
    {
        if (!exec(QStringLiteral("SELECT ljbh_djh, clbh, clmc, zl, cldj, cldj_l FROM g_gyclxxb WHERE cpbh = :cpbh "
                                 "ORDER BY clbh, clmc, iid")))
            return false;
        while (m_q.next())
            s->lines[m_q.value(0).toString()].append(
                {m_q.value(1).toString(), m_q.value(2).toString(), num(m_q, 3), num(m_q, 4), num(m_q, 5)});
        return true;
    }
    bool readSums(Sources *s)
    {
        if (!exec(QStringLiteral("SELECT SUM(ljsl), SUM(ljsl * dgzl), SUM(ljsl * djgs), SUM(ljsl * dgclje), "
                                 "SUM(ljsl * djjgje), SUM(ljsl * djjgje_rcl), SUM(ljsl * djjgje_bmcl), "
                                 "SUM(ljsl * dgflje), SUM(ljsl * gljez), SUM(ljsl * lljez), SUM(ljsl * dgclje_l), "
                                 "SUM(ljsl * djjgje_l) FROM g_cpxxbhljb WHERE cpbh = :cpbh")))
            return false;
        // Without summary rows SUM yields one row of nulls, which num() turns into zeros.
        if (m_q.next())
            for (int i = 0; i < 12; ++i)
                s->sums[i] = num(m_q, i);
        return true;
    }
    bool exec(const QString &sql) { return DbStatement::run(m_db, m_q, sql, {{Cpbh, m_cpbh}}, &error); }
    bool insert(const QVariantList &values) { return m_row->run(values, &error); }
    QSqlDatabase m_db;
    QSqlQuery m_q;
    std::unique_ptr<DbStatement::Prepared> m_row;
    QString m_cpbh;
};
}

bool PartRollUp::rollUp(const QString &cpbh, const Bases &bases, const Rates &rates, const Progress &progress)
{
    RollUpWriter w(m_db, cpbh);
    Sources s;
    if (!w.read(&s) || !w.clear())
        return failed(w.error);
    w.prepareRows();
    // The total row and the base copy count as one more step: three parts report 1/4, 2/4, 3/4 and
    // finally 4/4. Without parts the total row is still written and 1/1 reported. The callback
    // runs inside the open transaction, so a slow one holds the product's lock longer.
    const int total = int(s.parts.size());
    for (int i = 0; i < total; ++i) {
        if (!w.writePart(s.parts[i], s, bases, rates))
            return failed(w.error);
        if (progress)
            progress(i + 1, total + 1);
    }
    if (!w.writeTotal(s, bases) || !w.writeBaseRows())
        return failed(w.error);
    if (progress)
        progress(total + 1, total + 1);
    return true;
}

bool PartRollUp::failed(const DbError &e) const { return fail(e); }

QString PartQuoteList::searchSql(const QSqlDatabase &db, const QString &codeOrName, const QString &customer,
                                 const QString &order, QVariantMap *values)
{
    const QString like = SqlDialect::likeOperator(db);
    const QString escape = QLatin1String(SqlDialect::LikeEscape);
    // The condition on code or name stays in even for an empty text, while customer and order are
    // added only when given. The escape clause is appended directly to the placeholder, so its
    // text must begin with something that ends the name.
    QString sql =
        QStringLiteral("SELECT iid, djh, cpbh, cpmc, khmc, ddh, bjdh, bjrq, zt, ywy, hjje, llje, swll, zgs, clje, "
                       "jgje, rclje, bmclje, tflje, wgjje, glje, bzje, ysje, sjje, gzje, bzsm FROM g_cpbjhzb "
                       "WHERE (cpbh %1 :cpbh%2 OR cpmc %1 :cpmc%2)")
            .arg(like, escape);
    const QString start = SqlDialect::startsWithPattern(codeOrName);
    values->insert(QStringLiteral(":cpbh"), start);
    values->insert(QStringLiteral(":cpmc"), start);
    if (!customer.isEmpty()) {
        sql += QStringLiteral(" AND khmc %1 :khmc%2").arg(like, escape);
        values->insert(QStringLiteral(":khmc"), SqlDialect::startsWithPattern(customer));
    }
    if (!order.isEmpty()) {
        sql += QStringLiteral(" AND ddh = :ddh");
        values->insert(QStringLiteral(":ddh"), order);
    }
    return sql + QStringLiteral(" ORDER BY cpbh, cpmc");
}
