#include "core/quotation/partrollup.h"
#include "core/data/dbaccess.h"
#include "core/data/numbertext.h"
#include "core/quotation/partquote.h"
#include "core/data/rounding.h"
#include "core/data/sqldialect.h"
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>

namespace {
const QString Cpbh = QStringLiteral(":cpbh");

struct Part {
    QString djh, ljbh, ljmc;
    double zsl;
};
struct Line {
    QString clbh, clmc;
    double zl, cldj, cldj_l;
};
struct Unit {
    PartRollUp::Summary s;
    double dgzl = 0, djgs = 0, dgclje_l = 0, djjgje_l = 0;
};

double num(const QSqlQuery &q, int i) { return q.value(i).toDouble(); }   // null reads as 0
QVariant noValue() { return QVariant(QMetaType::fromType<double>()); }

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

bool PartRollUp::readRates(QString *profitText, QString *feeText, Rates *out, QString *why)
{
    return readRate(profitText, QStringLiteral("10"), QStringLiteral("利润率"), &out->profit, why)
           && readRate(feeText, QStringLiteral("5"), QStringLiteral("管理费率"), &out->fee, why);
}

PartRollUp::Figures PartRollUp::figures(const Summary &s, double zsl, bool profitOnAll, const Rates &rates)
{
    const double processing = s.djjgje + s.djjgje_rcl + s.djjgje_bmcl - s.dgflje;
    const double cost = s.dgclje + s.djjgje + s.djjgje_rcl + s.djjgje_bmcl - s.dgflje;
    const double base = profitOnAll ? cost : processing;
    Figures f;
    f.lljez = RoundDecimals(rates.profit / 100 * base, 2);
    f.gljez = RoundDecimals(rates.fee / 100 * cost, 2);
    f.hjdj = RoundDecimals(cost + f.gljez + f.lljez, 3);
    f.hjje = RoundDecimals(zsl * f.hjdj, 3);
    return f;
}

PartRollUp::PartRollUp(QSqlDatabase db) : m_db(std::move(db)) {}

bool PartRollUp::run(const QString &cpbh, const Bases &bases, const Rates &rates, const Progress &progress)
{
    m_error = {};
    QSqlError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = DbAccess::writeFailed(m_db, begun);
        return false;
    }
    const bool ok = rollUp(cpbh, bases, rates, progress);
    DbError finished;
    if (!SqlDialect::finishTransaction(m_db, ok, &finished)) {
        if (ok)
            m_error = finished;
        return false;
    }
    return true;
}

bool PartRollUp::rollUp(const QString &cpbh, const Bases &bases, const Rates &rates, const Progress &progress)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    const auto exec = [&](const QString &sql) { return DbStatement::run(m_db, q, sql, {{Cpbh, cpbh}}, &m_error); };
    const auto failed = [](const QSqlQuery &) { return false; };   // the runner kept the cause

    // Everything read before the first delete; one read per table, not one per part.
    QVector<Part> parts;
    if (!exec(QStringLiteral("SELECT djh, ljbh, ljmc, zsl FROM g_gyljxxb WHERE cpbh = :cpbh ORDER BY ljbh, ljmc, iid")))
        return failed(q);
    while (q.next())
        parts.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), num(q, 3)});

    QHash<QString, Unit> units;   // a part's first summary row by ljbh
    if (!exec(QStringLiteral("SELECT ljbh_djh, dgclje, djjgje, djjgje_rcl, djjgje_bmcl, dgflje, dgzl, djgs, dgclje_l, "
                             "djjgje_l FROM g_cpxxbhljb WHERE cpbh = :cpbh ORDER BY ljbh, iid")))
        return failed(q);
    while (q.next()) {
        const QString key = q.value(0).toString();
        if (units.contains(key))
            continue;
        Unit u;
        u.s = {num(q, 1), num(q, 2), num(q, 3), num(q, 4), num(q, 5)};
        u.dgzl = num(q, 6);
        u.djgs = num(q, 7);
        u.dgclje_l = num(q, 8);
        u.djjgje_l = num(q, 9);
        units.insert(key, u);
    }

    QHash<QString, QVector<Line>> lines;
    if (!exec(QStringLiteral("SELECT ljbh_djh, clbh, clmc, zl, cldj, cldj_l FROM g_gyclxxb WHERE cpbh = :cpbh "
                             "ORDER BY clbh, clmc, iid")))
        return failed(q);
    while (q.next())
        lines[q.value(0).toString()].append({q.value(1).toString(), q.value(2).toString(), num(q, 3), num(q, 4), num(q, 5)});

    // sums over every summary row of the product, each weighted by the part quantity
    double sums[12] = {};
    if (!exec(QStringLiteral("SELECT SUM(ljsl), SUM(ljsl * dgzl), SUM(ljsl * djgs), SUM(ljsl * dgclje), "
                             "SUM(ljsl * djjgje), SUM(ljsl * djjgje_rcl), SUM(ljsl * djjgje_bmcl), SUM(ljsl * dgflje), "
                             "SUM(ljsl * gljez), SUM(ljsl * lljez), SUM(ljsl * dgclje_l), SUM(ljsl * djjgje_l) "
                             "FROM g_cpxxbhljb WHERE cpbh = :cpbh")))
        return failed(q);
    if (q.next())
        for (int i = 0; i < 12; ++i)
            sums[i] = num(q, i);

    if (!exec(QStringLiteral("DELETE FROM g_cpbjmxb WHERE cpbh = :cpbh"))
        || !exec(QStringLiteral("DELETE FROM g_cpbjmxb_bak WHERE cpbh = :cpbh")))
        return failed(q);

    QSqlQuery row(m_db);
    if (!row.prepare(QStringLiteral("INSERT INTO g_cpbjmxb (ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, rclje, "
                                    "bmclje, tlje, gljez, lljez, hjdj, hjje, cpbh, ljbz, ljbh_djh) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return fail(m_db, row.lastError());
    const auto insert = [&](const QVariantList &values) {
        for (int i = 0; i < values.size(); ++i)
            row.bindValue(i, values[i]);
        return runPrepared(m_db, row);
    };

    const int total = int(parts.size());
    for (int i = 0; i < total; ++i) {
        const Part &p = parts[i];
        const Unit u = units.value(p.djh);
        const Figures f = figures(u.s, p.zsl, bases.profitOnAll, rates);
        const QVector<Line> partLines = lines.value(p.djh);
        if (!insert({p.ljbh, p.ljmc, QString(QLatin1String("")),
                     QStringLiteral("含%1种材料").arg(partLines.size()), p.zsl, u.dgzl, u.djgs,
                     bases.materialOutside ? u.s.dgclje : u.dgclje_l, bases.processingOutside ? u.s.djjgje : u.djjgje_l,
                     u.s.djjgje_rcl, u.s.djjgje_bmcl, u.s.dgflje, f.gljez, f.lljez, f.hjdj, f.hjje, cpbh,
                     PartQuote::PartFlag, p.djh}))
            return failed(row);
        for (const Line &l : partLines)
            if (!insert({p.ljbh, p.ljmc, l.clbh, l.clmc, p.zsl, l.zl, noValue(),
                         bases.materialOutside ? l.cldj : l.cldj_l, noValue(), noValue(), noValue(), noValue(), 0.0, 0.0,
                         noValue(), noValue(), cpbh, PartQuote::MaterialFlag, p.djh}))
                return failed(row);
        if (progress)
            progress(i + 1, total + 1);
    }

    if (!exec(QStringLiteral("SELECT SUM(hjje) FROM g_cpbjmxb WHERE cpbh = :cpbh AND ljbz = '%1'").arg(PartQuote::PartFlag)))
        return failed(q);
    const double partsTotal = q.next() ? num(q, 0) : 0;
    const QString blank2 = QStringLiteral("  ");
    if (!insert({PartQuote::TotalRow, blank2, blank2, blank2, sums[0], sums[1], sums[2],
                 bases.materialOutside ? sums[3] : sums[10], bases.processingOutside ? sums[4] : sums[11], sums[5],
                 sums[6], sums[7], sums[8], sums[9], noValue(), partsTotal, cpbh, PartQuote::PartFlag,
                 QStringLiteral("     ")}))
        return failed(row);

    // base rows: numbers without a value become 0, texts the empty text
    QStringList cols;
    for (const char *c : {"djh", "ljbh", "ljmc", "clbh", "clmc"})
        cols << QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(c));
    for (const char *c : {"sl", "zzl", "zs", "clje", "jgje", "rclje", "bmclje", "tlje", "sje", "cljer", "jgjer", "dygje",
                          "dlje", "jxje", "qtje", "gljez", "lljez", "hjdj", "hjje"})
        cols << QStringLiteral("COALESCE(%1, 0)").arg(QLatin1String(c));
    for (const char *c : {"cpbh", "ljbz", "ljbh_djh"})
        cols << QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(c));
    if (!exec(QStringLiteral("INSERT INTO g_cpbjmxb_bak (djh, ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, rclje, "
                             "bmclje, tlje, sje, cljer, jgjer, dygje, dlje, jxje, qtje, gljez, lljez, hjdj, hjje, cpbh, "
                             "ljbz, ljbh_djh, jiid) SELECT %1, iid FROM g_cpbjmxb WHERE cpbh = :cpbh ORDER BY iid")
                  .arg(cols.join(QStringLiteral(", ")))))
        return failed(q);
    if (progress)
        progress(total + 1, total + 1);
    return true;
}

QString PartQuoteList::searchSql(const QSqlDatabase &db, const QString &codeOrName, const QString &customer,
                                 const QString &order, QVariantMap *values)
{
    const QString like = SqlDialect::likeOperator(db);
    const QString escape = QLatin1String(SqlDialect::LikeEscape);
    QString sql = QStringLiteral("SELECT iid, djh, cpbh, cpmc, khmc, ddh, bjdh, bjrq, zt, ywy, hjje, llje, swll, zgs, clje, "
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
