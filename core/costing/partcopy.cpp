#include "core/costing/partcopy.h"
#include "core/data/appconst.h"
#include "core/data/clock.h"
#include "core/data/dbaccess.h"
#include "core/data/docnumbers.h"
#include "core/data/pinyin.h"
#include "core/quotation/quotationstore.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>

namespace {
// A material form and the table of its blank dimensions.
struct Dimension {
    const char *column;
    bool text;
};
struct Form {
    const char *name;   // bz of the material line
    const char *table;
    QList<Dimension> dimensions;
};
const QList<Form> &forms()
{
    static const QList<Form> f{
        {"板料", "g_gygsb_bl", {{"hd", false}, {"cd", false}, {"kd", false}}},
        {"棒料", "g_gygsb_ybl", {{"d2", false}, {"cd", false}}},
        {"圆管料", "g_gygsb_ygl", {{"wjcd", false}, {"hd", false}, {"cd", false}, {"bz", true}}},
        {"方钢管", "g_gygsb_fgg", {{"c", false}, {"kd", false}, {"hd", false}, {"cdr", false}}},
        {"特殊钢", "g_gygsb_tsg", {{"cd", false}, {"dj", false}, {"cllx", true}}},
        {"毛坯", "g_gygsb_mp", {{"gg", true}, {"zl", false}}},
    };
    return f;
}
const Form *formOf(const QString &bz)
{
    for (const Form &f : forms())
        if (bz == QString::fromUtf8(f.name))
            return &f;
    return nullptr;
}

QStringList columnsOf(const QList<Dimension> &dims)
{
    QStringList out;
    for (const Dimension &d : dims)
        out << QLatin1String(d.column);
    return out;
}

// Material line columns copied as they are (jgg is left out).
const QStringList MaterialCopied{
    "djh", "ljbh", "ljmc", "clbh", "clmc", "gg", "sl", "zl", "zzl", "clje", "djmj", "khszl", "sclje", "bz",
    "khsje", "zmj", "khszlz", "ggr", "cldj", "fldj", "dj", "ljbh_djh", "cldj_l", "dj_l"};
const QStringList PurchasedCopied{"wlbh", "wlmc", "xh", "gg", "dw", "dj", "sl", "je", "djh", "bzsm", "gysmc"};

QString joined(const QStringList &l) { return l.join(QStringLiteral(", ")); }
QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return joined(p);
}

// The copy's statements through the one runner: rows read into lists, inserts bound by
// position; false keeps the cause in the copy's error.
class Runner
{
public:
    Runner(QSqlDatabase db, DbError &error) : m_db(std::move(db)), m_error(error) {}
    bool exec(const QString &sql, const QVariantMap &values)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        return DbStatement::run(m_db, q, sql, values, &m_error);
    }
    // Every row of a select, each as its values in select order.
    bool rows(const QString &sql, const QVariantMap &values, QVector<QVariantList> *out)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!DbStatement::run(m_db, q, sql, values, &m_error))
            return false;
        const int n = q.record().count();
        while (q.next()) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row << q.value(i);
            out->append(row);
        }
        return true;
    }
    // A prepared insert run once per row with positional values.
    bool insert(QSqlQuery &q, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        return DbStatement::runPrepared(m_db, q, {}, &m_error);
    }
    // The outcome of a step run on a query of the caller's (a prepare).
    bool check(const QSqlQuery &q, bool ok)
    {
        if (!ok)
            m_error = DbAccess::writeFailed(m_db, q.lastError());
        return ok;
    }
private:
    QSqlDatabase m_db;
    DbError &m_error;
};
}

PartCopy::PartCopy(QSqlDatabase db) : m_db(std::move(db)) {}

QString PartCopy::refusal(const QString &source, const QString &target)
{
    if (source.isEmpty() || target.isEmpty())
        return SheetText::NoCode;
    if (source == target)
        return SheetText::SameCode;
    return {};
}

bool PartCopy::run(const QString &source, const Target &target, const Progress &progress)
{
    m_error = {};
    m_headerDocNo.clear();
    const QString why = refusal(source, target.cpbh);
    if (!why.isEmpty()) {
        m_error = DbError::failure(why);
        return false;
    }
    QSqlError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = DbAccess::writeFailed(m_db, begun);
        return false;
    }
    const bool ok = copy(source, target, progress);
    DbError finished;
    if (!SqlDialect::finishTransaction(m_db, ok, &finished)) {
        if (ok)
            m_error = finished;
        m_headerDocNo.clear();
        return false;
    }
    return true;
}

bool PartCopy::copy(const QString &source, const Target &target, const Progress &progress)
{
    Runner r(m_db, m_error);
    const auto failed = [] { return false; };   // the runner kept the cause
    const auto step = [&](int done) {
        if (progress)
            progress(done, 6);
    };
    // numbers drawn here stay unique while another desk copies too
    for (const char *key : {"g_gyclxxb", "g_cpbjhzb"}) {
        QSqlError locked;
        if (!SqlDialect::lockNumbering(m_db, QLatin1String(key), &locked)) {
            m_error = DbAccess::writeFailed(m_db, locked);
            return false;
        }
    }

    // Everything read and worked out before the first delete.
    const QDate today = Clock::today();
    const QVariant todayDb = SqlDialect::toDb(m_db, today);
    const QString todayText = today.toString(AppConst::DateFormat);
    const QString stamp = QStringLiteral("CAST(:today AS %1)").arg(SqlDialect::dateTimeType(m_db));

    QVector<QVariantList> lines;
    if (!r.rows(QStringLiteral("SELECT zdbh, %1 FROM g_gyclxxb WHERE cpbh = :s ORDER BY iid").arg(joined(MaterialCopied)),
                {{QStringLiteral(":s"), source}}, &lines))
        return failed();
    const int bzAt = 1 + MaterialCopied.indexOf(QStringLiteral("bz"));
    // the first dimension row of each source line, by form
    QHash<const Form *, QHash<QString, QVariantList>> dims;
    for (const QVariantList &l : std::as_const(lines)) {
        const Form *f = formOf(l[bzAt].toString());
        if (!f || dims.contains(f))
            continue;
        QVector<QVariantList> rows;
        if (!r.rows(QStringLiteral("SELECT zdbh, %1 FROM %2 WHERE zdbh IN (SELECT zdbh FROM g_gyclxxb WHERE cpbh = :s) "
                                   "ORDER BY iid")
                        .arg(joined(columnsOf(f->dimensions)), QLatin1String(f->table)),
                    {{QStringLiteral(":s"), source}}, &rows))
            return failed();
        QHash<QString, QVariantList> &first = dims[f];
        for (QVariantList &row : rows) {
            const QString zdbh = row.takeFirst().toString();
            if (!first.contains(zdbh))
                first.insert(zdbh, row);
        }
    }
    QString numberError;
    const QStringList numbers =
        DocNumbers::nextNumbers(m_db, DocNumbers::kindOf(DocNumbers::Doc::PartMaterial), int(lines.size()), &numberError);
    if (numbers.size() != lines.size()) {
        m_error = DbError::failure(numberError);
        return false;
    }

    QVector<QVariantList> purchased;
    if (!r.rows(QStringLiteral("SELECT %1 FROM g_wgjmxb WHERE cpbh = :s ORDER BY iid").arg(joined(PurchasedCopied)),
                {{QStringLiteral(":s"), source}}, &purchased))
        return failed();

    QVector<QVariantList> header;
    if (!r.rows(QStringLiteral("SELECT iid FROM g_cpbjhzb WHERE cpbh = :s ORDER BY iid"), {{QStringLiteral(":s"), source}},
                &header))
        return failed();
    if (!header.isEmpty()) {
        // a target that had a numbered header keeps its number, and so its auxiliary materials
        QVector<QVariantList> kept;
        if (!r.rows(QStringLiteral("SELECT djh FROM g_cpbjhzb WHERE cpbh = :t AND djh IS NOT NULL AND djh <> '' "
                                   "ORDER BY iid"),
                    {{QStringLiteral(":t"), target.cpbh}}, &kept))
            return failed();
        if (!kept.isEmpty()) {
            m_headerDocNo = kept.first().first().toString();
        } else {
            m_headerDocNo = DocNumbers::next(m_db, DocNumbers::kindOf(DocNumbers::Doc::PartQuoteDoc), &numberError);
            if (m_headerDocNo.isEmpty()) {
                m_error = DbError::failure(numberError);
                return false;
            }
        }
    }

    // A group copied whole: the target's rows replaced by the source's, in entry order, with
    // `set` columns given `values` and the `copied` ones as they are.
    const auto replace = [&](const char *table, const QString &set, const QString &values, const QString &copied,
                             QVariantMap binds) {
        binds.insert(QStringLiteral(":s"), source);
        binds.insert(QStringLiteral(":t"), target.cpbh);
        const QString t = QLatin1String(table);
        return r.exec(QStringLiteral("DELETE FROM %1 WHERE cpbh = :t").arg(t), {{QStringLiteral(":t"), target.cpbh}})
               && r.exec(QStringLiteral("INSERT INTO %1 (%2, %4) SELECT %3, %4 FROM %1 WHERE cpbh = :s ORDER BY iid")
                             .arg(t, set, values, copied),
                         binds);
    };

    // 1. process lines
    if (!replace("g_gygxmcb", QStringLiteral("cpbh, pxxh"), QStringLiteral(":t, 0"),
                 QStringLiteral("djh, ljbh, ljmc, gxbh, gxmc, gxnr, zbgs, djgs, rzbl, ygxm, jgje, bzsm, jgfs, clbh, dj, "
                                "ljbh_djh, jgje_l, dj_l"),
                 {}))
        return failed();
    step(1);

    // 2. parts
    if (!replace("g_gyljxxb", QStringLiteral("cpbh"), QStringLiteral(":t"),
                 QStringLiteral("djh, ljbh, ljmc, clmc, czy, drq, zsl, zzl, zclje, zflje, sclje, zbmj, nyxs, path, path2, "
                                "path3, gyr"),
                 {}))
        return failed();
    step(2);

    // 3. material lines, each with one blank-dimension row under its new number
    if (!r.exec(QStringLiteral("DELETE FROM g_gyclxxb WHERE cpbh = :t"), {{QStringLiteral(":t"), target.cpbh}}))
        return failed();
    for (auto it = dims.cbegin(); it != dims.cend(); ++it)
        if (!r.exec(QStringLiteral("DELETE FROM %1 WHERE cpbh = :t").arg(QLatin1String(it.key()->table)),
                    {{QStringLiteral(":t"), target.cpbh}}))
            return failed();
    QSqlQuery lineInsert(m_db);
    if (!r.check(lineInsert, lineInsert.prepare(QStringLiteral("INSERT INTO g_gyclxxb (zdbh, cpbh, %1) VALUES (?, ?, %2)")
                                                     .arg(joined(MaterialCopied), placeholders(int(MaterialCopied.size()))))))
        return failed();
    QHash<const Form *, QSqlQuery> dimInsert;
    for (auto it = dims.cbegin(); it != dims.cend(); ++it) {
        const Form *f = it.key();
        QSqlQuery q(m_db);
        if (!r.check(q, q.prepare(QStringLiteral("INSERT INTO %1 (gl_iid, djh, ljbh, cpbh, zdbh, clbh, %2) "
                                                 "VALUES (0, '', ?, ?, ?, ?, %3)")
                                      .arg(QLatin1String(f->table), joined(columnsOf(f->dimensions)),
                                           placeholders(int(f->dimensions.size()))))))
            return failed();
        dimInsert.insert(f, q);
    }
    const int ljbhAt = 1 + MaterialCopied.indexOf(QStringLiteral("ljbh"));
    const int clbhAt = 1 + MaterialCopied.indexOf(QStringLiteral("clbh"));
    for (int i = 0; i < lines.size(); ++i) {
        const QVariantList &l = lines[i];
        QVariantList values{numbers[i], target.cpbh};
        values.append(l.mid(1));
        if (!r.insert(lineInsert, values))
            return failed();
        const Form *f = formOf(l[bzAt].toString());
        if (!f)
            continue;
        QVariantList dim = dims[f].value(l[0].toString());
        if (dim.isEmpty())
            for (const Dimension &d : f->dimensions)
                dim << (d.text ? QVariant(QString(QLatin1String(""))) : QVariant(0.0));
        QVariantList dv{l[ljbhAt], target.cpbh, numbers[i], l[clbhAt]};
        dv.append(dim);
        if (!r.insert(dimInsert[f], dv))
            return failed();
    }
    step(3);

    // 4. the part-level quotation header, under its own document number
    const QString headerCols = QStringLiteral("hjje, llbl, llje, swll, zgs, clje, jgje, rclje, bmclje, tflje, wgjje, "
                                              "wgll, wgjhje, glbl, glje, bzje, ysje, sjje, gzje, clfdll, jgfdll, bzsm, "
                                              "yclfbz, jgfbz");
    if (!r.exec(QStringLiteral("DELETE FROM g_cpbjhzb WHERE cpbh = :t"), {{QStringLiteral(":t"), target.cpbh}}))
        return failed();
    if (!header.isEmpty()) {
        QVariantMap v{{QStringLiteral(":t"), target.cpbh},
                      {QStringLiteral(":djh"), m_headerDocNo},
                      {QStringLiteral(":cpmc"), target.cpmc},
                      {QStringLiteral(":khmc"), target.khmc},
                      {QStringLiteral(":today"), todayDb},
                      {QStringLiteral(":iid"), header.first().first()}};
        if (!r.exec(QStringLiteral("INSERT INTO g_cpbjhzb (djh, ddh, bjdh, cpbh, cpmc, khmc, bjrq, swje, %1) "
                                   "SELECT :djh, '', '', :t, :cpmc, :khmc, %2, 0, %1 FROM g_cpbjhzb WHERE iid = :iid")
                        .arg(headerCols, stamp),
                    v))
            return failed();
    }
    step(4);

    // 5. per-part unit costs
    if (!replace("g_cpxxbhljb", QStringLiteral("cpbh, cpmc, khmc, ddbh, lxr, lxdh, xgrq, czy"),
                 QStringLiteral(":t, :cpmc, '', '', '', '', :xgrq, :czy"),
                 QStringLiteral("dgzl, dgclje, dgflje, dgjje, dgljdj, dgbmj, gyr, tcrq, wcrq, djgs, djjgje, ljbh, rwjb, "
                                "djjgje_rcl, djjgje_bmcl, ljsl, ljbh_djh, gljez, lljez, dgclje_l, djjgje_l, jhrq"),
                 {{QStringLiteral(":cpmc"), target.cpmc},
                  {QStringLiteral(":xgrq"), todayText},
                  {QStringLiteral(":czy"), CurrentOperatorCode}}))
        return failed();
    step(5);

    // 6. purchased-part lines, their mnemonic from the name
    if (!r.exec(QStringLiteral("DELETE FROM g_wgjmxb WHERE cpbh = :t"), {{QStringLiteral(":t"), target.cpbh}}))
        return failed();
    QSqlQuery wgj(m_db);
    if (!r.check(wgj, wgj.prepare(QStringLiteral("INSERT INTO g_wgjmxb (cpbh, cpmc, drq, pyzjh, %1) VALUES (?, ?, ?, ?, %2)")
                                      .arg(joined(PurchasedCopied), placeholders(int(PurchasedCopied.size()))))))
        return failed();
    const int wlmcAt = PurchasedCopied.indexOf(QStringLiteral("wlmc"));
    for (const QVariantList &p : std::as_const(purchased)) {
        QVariantList values{target.cpbh, target.cpmc, todayDb, pyzjh(p[wlmcAt].toString())};
        values.append(p);
        if (!r.insert(wgj, values))
            return failed();
    }
    step(6);
    return true;
}
