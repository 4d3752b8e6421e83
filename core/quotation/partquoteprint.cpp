#include "core/quotation/partquoteprint.h"
#include "core/data/clock.h"
#include "core/data/dbaccess.h"
#include "core/data/numbertext.h"
#include "core/quotation/partquote.h"
#include "core/quotation/partquotestore.h"
#include "core/data/rounding.h"
#include "core/data/tabledesc.h"
#include "core/data/tglobal.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
using T = TableDesc::Type;

// the detail columns a print copies, in the table's order
const QStringList CopiedColumns{
    QStringLiteral("djh"),   QStringLiteral("ljbh"),   QStringLiteral("ljmc"),     QStringLiteral("clbh"),
    QStringLiteral("clmc"),  QStringLiteral("sl"),     QStringLiteral("zzl"),      QStringLiteral("zs"),
    QStringLiteral("clje"),  QStringLiteral("jgje"),   QStringLiteral("rclje"),    QStringLiteral("bmclje"),
    QStringLiteral("tlje"),  QStringLiteral("sje"),    QStringLiteral("cljer"),    QStringLiteral("jgjer"),
    QStringLiteral("dygje"), QStringLiteral("dlje"),   QStringLiteral("jxje"),     QStringLiteral("qtje"),
    QStringLiteral("gljez"), QStringLiteral("lljez"),  QStringLiteral("hjdj"),     QStringLiteral("hjje"),
    QStringLiteral("cpbh"),  QStringLiteral("ljbz"),   QStringLiteral("ljbh_djh"), QStringLiteral("swje")};
const QStringList TextColumns{QStringLiteral("djh"),  QStringLiteral("ljbh"), QStringLiteral("ljmc"),
                              QStringLiteral("clbh"), QStringLiteral("clmc"), QStringLiteral("cpbh"),
                              QStringLiteral("ljbz"), QStringLiteral("ljbh_djh")};

const TableDesc &lineTable()
{
    static const TableDesc t(QStringLiteral("g_mxb"), [] {
        QList<TableDesc::Column> c;
        for (const QString &n : CopiedColumns)
            c.append({n, TextColumns.contains(n) ? T::Text : T::Number});
        c.append({QStringLiteral("jiid"), T::Integer});
        c.append({QStringLiteral("ixh"), T::Integer});
        return c;
    }());
    return t;
}

const TableDesc &headerTable()
{
    static const TableDesc t(QStringLiteral("g_khb"), [] {
        QList<TableDesc::Column> c;
        for (const char *n : {"djh", "cpbh", "cpmc", "khmc", "ddh", "bjdh", "bzsm", "tjbz", "gsmc_z", "gsdz_z",
                              "gsdh_z", "gslxr_z", "gsczhm_z", "khlxr", "khlxdh", "fplx"})
            c.append({QString::fromLatin1(n), T::Text});
        c.append({QStringLiteral("bjrq"), T::DateTime});
        for (const char *n : {"hjje", "dwje", "llbl", "llje", "swll", "zgs", "clje", "jgje", "rclje", "bmclje", "tflje",
                              "wgjje", "wwtje", "glje", "bzje", "ysje", "clfdbl", "jgjefdbl", "clfd", "jgfd", "glbl",
                              "zsl", "zzl", "zjje", "sqje", "swje", "xjje", "plje", "dygje", "dlje", "jxje"})
            c.append({QString::fromLatin1(n), T::Number});
        return c;
    }());
    return t;
}

// A window field read as a number, named by its caption when it holds none. The fees and
// rates are the visible fields as the window computes with them, not the copies its load
// step took: a print after "重计算报价单" carries the rates of that computation.
struct NumberField {
    const char *name;
    const char *caption;
    bool emptyAllowed;   // an empty field reads as `empty`
    double empty;
};

const NumberField Numbers[] = {
    {"Edit29", "材料费浮动(正数上浮/负数下浮)", false, 0},
    {"Edit30", "加工费浮动(正数上浮/负数下浮)", false, 0},
    {"ebz", "包装费", false, 0},
    {"eys", "运输费", false, 0},
    {"esj", "设计费", false, 0},
    {"egz", "工装费", false, 0},
    {"egll", "管理费率", true, 5},   // the computation's own defaults
    {"ell", "利润率", true, 10},
    {"esl", "税率", false, 0},
    {"Edit42", "+外购件费上浮", true, 0},   // an empty mark-up prints as 0
    {"Edit15", "⑧)外协", true, 0},
    {"Edit38", "②辅料费", true, 0},
    {"Edit39", "人工费", true, 0},
    {"Edit40", "+动力费", true, 0},
    {"Edit41", "+机械费", true, 0},
};

double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }
}

PartQuotePrint::PartQuotePrint(QSqlDatabase server, QSqlDatabase local) : m_server(server), m_local(local) {}

PartQuotePrint::Result PartQuotePrint::fail(const QString &text)
{
    m_error = DbError::failure(text);
    return Result::BadNumber;
}

PartQuotePrint::Result PartQuotePrint::failDb(const DbError &e)
{
    m_error = e;
    return Result::Failed;
}

PartQuotePrint::Result PartQuotePrint::stage(const Input &in)
{
    m_error = {};
    const auto text = [&in](const char *name) { return in.fields.value(QString::fromLatin1(name)); };
    const QString cpbh = text("Edit2").trimmed();
    if (cpbh.isEmpty()) {
        m_error = DbError::failure(NoProductCodeText);
        return Result::NoProductCode;
    }

    // every field converted before anything is read or written
    QHash<QString, double> f;
    for (const NumberField &n : Numbers) {
        const QString t = text(n.name);
        double v = 0;
        if (t.trimmed().isEmpty() && n.emptyAllowed)
            v = n.empty;
        else if (!ParseNumberText(t, &v))
            return fail(QStringLiteral("“%1”不是有效的数字：%2").arg(QString::fromUtf8(n.caption), t));
        f.insert(QString::fromLatin1(n.name), v);
    }

    // the product's detail rows, its purchased parts and, for the brief form, its customer
    QList<QVariantMap> details;
    QVariantMap total;   // the total row; its values count as 0 when it is missing
    QSqlQuery q(m_server);
    q.setForwardOnly(true);
    DbError err;
    const auto bindCode = [&cpbh](QSqlQuery &s) { s.bindValue(QStringLiteral(":cpbh"), cpbh); };
    if (!DbAccess::read(m_server, q, [&](QSqlQuery &s) {
            s.prepare(QStringLiteral("SELECT %1, iid FROM g_cpbjmxb WHERE cpbh = :cpbh ORDER BY iid")
                          .arg(CopiedColumns.join(QStringLiteral(", "))));
            bindCode(s);
        }, &err))
        return failDb(err);
    while (q.next()) {
        QVariantMap r;
        for (int i = 0; i < CopiedColumns.size(); ++i)
            r.insert(CopiedColumns[i], q.value(i));
        r.insert(QStringLiteral("jiid"), q.value(CopiedColumns.size()));
        if (total.isEmpty() && r.value(QStringLiteral("ljbh")).toString() == PartQuote::TotalRow)
            total = r;
        details.append(r);
    }
    struct Purchased {
        QString wlbh, wlmc;
        QVariant sl;
        double dj, je;
    };
    QList<Purchased> parts;
    double sumJe = 0, sumSl = 0;
    if (!DbAccess::read(m_server, q, [&](QSqlQuery &s) {
            s.prepare(QStringLiteral("SELECT wlbh, wlmc, sl, dj, je FROM g_wgjmxb WHERE cpbh = :cpbh ORDER BY iid"));
            bindCode(s);
        }, &err))
        return failDb(err);
    while (q.next()) {
        parts.append({q.value(0).toString(), q.value(1).toString(), q.value(2), num(q.value(3)), num(q.value(4))});
        sumJe += parts.last().je;
        sumSl += num(q.value(2));
    }
    QString contact, phone;
    if (in.brief) {
        if (!DbAccess::read(m_server, q, [&](QSqlQuery &s) {
                s.prepare(QStringLiteral("SELECT lxr, lxdh FROM dd_khmcb WHERE khmc = :khmc ORDER BY iid"));
                s.bindValue(QStringLiteral(":khmc"), text("Edit1").trimmed());
            }, &err))
            return failDb(err);
        if (q.next())
            contact = q.value(0).toString(), phone = q.value(1).toString();
    }
    q.finish();

    // The header's amounts follow the product's current total row, not the sums the window
    // took when it opened: those count material rows twice and miss later computations. Its
    // build-up takes the fees and rates the window computes with now.
    const auto t = [&total](const char *c) { return num(total.value(QString::fromLatin1(c))); };
    const auto field = [&f](const char *name) { return f.value(QString::fromLatin1(name)); };
    const double clje = t("clje"), jgje = t("jgje"), rclje = t("rclje"), bmclje = t("bmclje"), tlje = t("tlje");
    const double wgjje = sumJe, plje = field("Edit38"), wwtje = field("Edit15");
    const double ebz = field("ebz"), eys = field("eys"), esj = field("esj"), egz = field("egz");
    const bool onAll = Global->strllbz == PartQuote::ProfitOnAll;
    PartQuoteStore::Summary m;
    m.material = clje, m.processing = jgje, m.heat = rclje, m.surface = bmclje, m.scrap = tlje;
    m.purchased = wgjje, m.auxiliary = plje, m.outsourced = wwtje, m.packaging = ebz, m.transport = eys;
    m.feeRate = field("egll");
    m.profitRate = field("ell");
    m.taxRate = field("esl");
    m = PartQuoteStore::costUp(m, onAll);
    // The quotation's one total is the window's "合计金额": the parts' price, the fees and
    // the purchased parts with their mark-up, as the lines below add up to it.
    const double purchased = PartQuoteStore::markedUpPurchases(sumJe, field("Edit42"));
    const double hjje = PartQuoteStore::quotationTotal(t("hjje"), ebz, eys, esj, egz, purchased);
    double taxSetting = 0;
    ParseNumberText(Global->s_sl, &taxSetting);

    const QVariantMap header{
        {QStringLiteral("djh"), text("edjh").trimmed()},
        {QStringLiteral("cpbh"), cpbh},
        {QStringLiteral("cpmc"), text("Edit3")},
        {QStringLiteral("khmc"), text("Edit1").trimmed()},
        {QStringLiteral("ddh"), text("Edit4").trimmed()},
        {QStringLiteral("bjdh"), text("Edit5").trimmed()},
        {QStringLiteral("bjrq"), QDateTime(Clock::today(), QTime(0, 0))},
        {QStringLiteral("hjje"), hjje},
        {QStringLiteral("dwje"), hjje},
        {QStringLiteral("llbl"), m.profitRate},
        {QStringLiteral("llje"), m.profit},
        {QStringLiteral("swll"), m.taxRate},
        {QStringLiteral("zgs"), t("zs")},
        {QStringLiteral("clje"), clje},
        {QStringLiteral("jgje"), jgje},
        {QStringLiteral("rclje"), rclje},
        {QStringLiteral("bmclje"), bmclje},
        {QStringLiteral("tflje"), tlje},
        {QStringLiteral("wgjje"), wgjje},
        {QStringLiteral("wwtje"), wwtje},
        {QStringLiteral("glje"), m.fee},
        {QStringLiteral("bzje"), ebz},
        {QStringLiteral("ysje"), eys},
        {QStringLiteral("clfdbl"), field("Edit29")},
        {QStringLiteral("jgjefdbl"), field("Edit30")},
        {QStringLiteral("bzsm"), text("Memo1")},
        {QStringLiteral("tjbz"), in.softwareCounted ? QStringLiteral("软件统计") : QStringLiteral("手工估价")},
        {QStringLiteral("clfd"), field("Edit29")},
        {QStringLiteral("jgfd"), field("Edit30")},
        {QStringLiteral("glbl"), m.feeRate},
        {QStringLiteral("zsl"), t("sl")},
        {QStringLiteral("zzl"), t("zzl")},
        {QStringLiteral("zjje"), m.direct},
        {QStringLiteral("sqje"), m.beforeTax},
        {QStringLiteral("swje"), m.tax},
        {QStringLiteral("xjje"), m.subtotal},
        {QStringLiteral("plje"), plje},
        {QStringLiteral("dygje"), field("Edit39")},
        {QStringLiteral("dlje"), field("Edit40")},
        {QStringLiteral("jxje"), field("Edit41")},
        {QStringLiteral("gsmc_z"), Global->s_gsmc},
        {QStringLiteral("gsdz_z"), Global->s_gsdz},
        {QStringLiteral("gsdh_z"), Global->s_lxdh},
        {QStringLiteral("gslxr_z"), Global->s_lxr},
        {QStringLiteral("gsczhm_z"), Global->s_czhm},
        {QStringLiteral("khlxr"), in.brief ? QVariant(contact) : QVariant()},
        {QStringLiteral("khlxdh"), in.brief ? QVariant(phone) : QVariant()},
        {QStringLiteral("fplx"), taxSetting > 0 ? QStringLiteral("含税") : QStringLiteral("不含税")},
    };

    // the lines in print order; ixh follows. The brief form leaves the material rows out:
    // without their material columns they would read as repeated part rows.
    QList<QVariantMap> lines;
    for (const QVariantMap &r : std::as_const(details))
        if (!in.brief || r.value(QStringLiteral("ljbz")).toString() != PartQuote::MaterialFlag)
            lines << r;
    const auto row = [&cpbh](const QString &ljbh, const QString &ljmc, const QString &clmc) {
        return QVariantMap{{QStringLiteral("ljbh"), ljbh},
                           {QStringLiteral("ljmc"), ljmc},
                           {QStringLiteral("clmc"), clmc},
                           {QStringLiteral("cpbh"), cpbh}};
    };
    lines << row(PurchasedHeading, {}, {})
          << row(QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单价"));
    // each purchased part at the window's precision, so the lines add up to their total
    const double markUp = 1 + field("Edit42") / 100;
    for (const Purchased &p : parts) {
        const QString price = QString::number(p.dj * markUp, 'f', 3);
        QVariantMap r = row(p.wlbh, p.wlmc, in.brief ? QString() : price);
        r.insert(QStringLiteral("sl"), p.sl);
        if (in.brief)
            r.insert(QStringLiteral("hjdj"), price.toDouble());
        r.insert(QStringLiteral("hjje"), RoundDecimals(p.je * markUp, 3));
        lines << r;
    }
    const auto amount = [&row](const QString &ljbh, double v) {
        QVariantMap r = row(ljbh, {}, {});
        r.insert(QStringLiteral("hjje"), v);
        return r;
    };
    lines << amount(PurchasedTotal, purchased) << amount(QStringLiteral("包装费"), ebz)
          << amount(QStringLiteral("运输费"), eys) << amount(QStringLiteral("设计费"), esj)
          << amount(QStringLiteral("工装费"), egz);
    QVariantMap grand = amount(GrandTotal, hjje);
    grand.insert(QStringLiteral("sl"), t("sl") + sumSl);
    for (const char *c : {"zzl", "zs", "clje", "jgje", "rclje", "bmclje", "tlje"})
        grand.insert(QString::fromLatin1(c), t(c));
    lines << grand;

    // one transaction: the previous print stays whole when this one fails
    if (!m_local.transaction())
        return failDb(DbAccess::writeFailed(m_local, m_local.lastError()));
    QSqlQuery w(m_local);
    bool ok = run(m_local, w, QStringLiteral("DELETE FROM g_khb")) && run(m_local, w, QStringLiteral("DELETE FROM g_mxb"));
    if (ok) {
        const QStringList cols = headerTable().columnNames();
        w.prepare(headerTable().insertSql(cols));
        headerTable().bind(w, m_local, header);
        ok = runPrepared(m_local, w);
    }
    if (ok) {
        w.prepare(lineTable().insertSql(lineTable().columnNames()));
        for (int i = 0; ok && i < lines.size(); ++i) {
            QVariantMap r;
            for (const QString &c : lineTable().columnNames())   // every column bound: none left from the row before
                r.insert(c, lines[i].value(c));
            r.insert(QStringLiteral("ixh"), i + 1);
            lineTable().bind(w, m_local, r);
            ok = runPrepared(m_local, w);
        }
    }
    if (!ok) {   // the runner kept the cause
        w.finish();
        m_local.rollback();
        return Result::Failed;
    }
    w.finish();
    if (!m_local.commit()) {
        const QSqlError e = m_local.lastError();
        m_local.rollback();
        return failDb(DbAccess::writeFailed(m_local, e));
    }
    return Result::Staged;
}
