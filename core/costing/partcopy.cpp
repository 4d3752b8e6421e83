/*
 * Replaces the part-level rows of a target product with copies of a source product's rows.
 * PartCopy::run checks the two codes, opens the write transaction and calls copy, which drives a
 * Copier through locking, reading and six replacing steps. Reading fills the Copier's lists of
 * lines, dimensions, purchased parts and header, and draws the new numbers, before the first
 * delete runs. Some groups are then copied inside the database by one INSERT ... SELECT, others
 * row by row from those lists. The first failure stops the chain, and its cause travels from the
 * Copier's error to m_error.
 */
#include "core/costing/partcopy.h"
#include "core/costing/coststore.h"
#include "core/data/appconst.h"
#include "core/data/clock.h"
#include "core/data/dbaccess.h"
#include "core/data/dbstore.h"
#include "core/data/docnumbers.h"
#include "core/data/pinyin.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>
#include <iterator>
#include <map>
#include <memory>

namespace {
// A material form and the table of its blank dimensions.
struct Dimension {
    // Goes into the SQL text as a name, while the dimension's value is bound.
    const char *column;
    // Picks the filler for a line without a dimension row: an empty string when true, 0.0 when
    // false.
    bool text;
};
struct Form {
    const char *name;   // bz of the material line
    const char *table;
    QList<Dimension> dimensions;
};
const QList<Form> &forms()
{
    // Built once and never changed, so the addresses of its entries stay valid. Those addresses
    // serve as keys in m_dims and in the prepared inserts, so a Form must be passed by pointer and
    // not copied.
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
    // An unknown bz is no error: its material line is copied without a dimension row.
    return nullptr;
}

QStringList columnsOf(const QList<Dimension> &dims)
{
    // Keeps the order of the form's list. The select, the insert's column list and the filler
    // values rely on that same order, because the values are bound by position.
    QStringList out;
    for (const Dimension &d : dims)
        out << QLatin1String(d.column);
    return out;
}

// Material line columns copied as they are (jgg is left out).
const QStringList MaterialCopied{"djh",    "ljbh", "ljmc", "clbh",  "clmc",  "gg",       "sl",     "zl",
                                 "zzl",    "clje", "djmj", "khszl", "sclje", "bz",       "khsje",  "zmj",
                                 "khszlz", "ggr",  "cldj", "fldj",  "dj",    "ljbh_djh", "cldj_l", "dj_l"};
const QStringList PurchasedCopied{"wlbh", "wlmc", "xh", "gg", "dw", "dj", "sl", "je", "djh", "bzsm", "gysmc"};

QString joined(const QStringList &l) { return l.join(QStringLiteral(", ")); }
QString placeholders(int n)
{
    // Gives one question mark per column: placeholders(3) returns "?, ?, ?".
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
    // Holds a reference to the caller's error, which must outlive the runner.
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
        // The width comes from the result itself, so one method serves selects of any number of
        // columns.
        const int n = q.record().count();
        while (q.next()) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row << q.value(i);
            // Rows are appended and the list is not cleared first, so a caller hands in an empty
            // one.
            out->append(row);
        }
        return true;
    }
    // A prepared insert run once per row with positional values.
    bool insert(DbStatement::Prepared &q, const QVariantList &values) { return q.run(values, &m_error); }

private:
    QSqlDatabase m_db;
    DbError &m_error;
};
}

PartCopy::PartCopy(QSqlDatabase db) : m_db(std::move(db)) {}

QString PartCopy::refusal(const QString &source, const QString &target)
{
    if (source.isEmpty() || target.isEmpty())
        return CostText::NoCode;
    // Equal codes have to stop here: each step deletes the target's rows before it inserts, and
    // with one code for both it would delete the rows it is about to read.
    if (source == target)
        return CostText::SameCode;
    return {};
}

bool PartCopy::run(const QString &source, const Target &target, const Progress &progress)
{
    // The object can run more than once, so the cause and the number of an earlier run are cleared
    // before the first check can return.
    m_error = {};
    m_headerDocNo.clear();
    const QString why = refusal(source, target.cpbh);
    if (!why.isEmpty()) {
        m_error = DbError::failure(why);
        return false;
    }
    DbError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return false;
    }
    const bool ok = copy(source, target, progress);
    DbError finished;
    // The copy's result goes in, and a false return covers a failed copy as well as a failed
    // commit. The call is made in both cases because the transaction has to end either way.
    if (!SqlDialect::finishTransaction(m_db, ok, &finished)) {
        // After a failed copy m_error already holds the cause, so only a failure of the commit
        // itself may overwrite it.
        if (ok)
            m_error = finished;
        // copy has set the number already, but no header was stored under it.
        m_headerDocNo.clear();
        return false;
    }
    return true;
}

namespace {
// One copy's statements, in the order they run: everything read and worked out before the
// first delete, then each group replaced whole. A failure keeps its error.
class Copier
{
public:
    Copier(QSqlDatabase db, const QString &source, const PartCopy::Target &target)
        : m_db(db), r(db, error), m_source(source), m_target(target)
    {
        // The date is taken once, so the groups agree on it even when the copy runs past midnight.
        // It is kept in two shapes: a database value for bjrq and drq, and formatted text for
        // xgrq.
        const QDate today = Clock::today();
        m_todayDb = SqlDialect::toDb(m_db, today);
        m_todayText = today.toString(AppConst::DateFormat);
    }
    // The runner writes into this member through its reference, while numbering and lock failures
    // are assigned to it directly.
    DbError error;
    QString headerDocNo;

    // numbers drawn here stay unique while another desk copies too
    bool lockNumbering()
    {
        // The first key covers the material line numbers, the second the header's document number.
        // Two copies take them in the same order, so neither can hold one lock while waiting for
        // the other's.
        for (const char *key : {"g_gyclxxb", "g_cpbjhzb"}) {
            DbError locked;
            if (!SqlDialect::lockNumbering(m_db, QLatin1String(key), &locked)) {
                error = locked;
                return false;
            }
        }
        return true;
    }

    // The order matters: readDimensions walks the lines that readMaterialLines has loaded. The &&
    // chain stops at the first failure, so its error is not overwritten.
    bool readSource() { return readMaterialLines() && readDimensions() && readPurchasedParts() && readHeader(); }

    // The lines keep the source's values except for cpbh, which becomes the target's, and pxxh,
    // which is written as 0.
    bool copyProcessLines()
    {
        return replace(
            "g_gygxmcb", QStringLiteral("cpbh, pxxh"), QStringLiteral(":t, 0"),
            QStringLiteral("djh, ljbh, ljmc, gxbh, gxmc, gxnr, zbgs, djgs, rzbl, ygxm, jgje, bzsm, jgfs, clbh, "
                           "dj, ljbh_djh, jgje_l, dj_l"),
            {});
    }

    // The part's djh is copied unchanged. The other groups carry it as ljbh_djh, also unchanged,
    // so together with the target's cpbh those rows still find their part.
    bool copyParts()
    {
        return replace(
            "g_gyljxxb", QStringLiteral("cpbh"), QStringLiteral(":t"),
            QStringLiteral("djh, ljbh, ljmc, clmc, czy, drq, zsl, zzl, zclje, zflje, sclje, zbmj, nyxs, path, "
                           "path2, path3, gyr"),
            {});
    }

    // material lines, each with one blank-dimension row under its new number
    bool copyMaterialLines()
    {
        // Old lines and old dimension rows go first, both by the target's cpbh. Nothing needed
        // later is lost, since the source rows and the new numbers are already in memory.
        if (!deleteTarget(QStringLiteral("g_gyclxxb")))
            return failed();
        for (auto it = m_dims.cbegin(); it != m_dims.cend(); ++it)
            if (!deleteTarget(QLatin1String(it.key()->table)))
                return failed();
        DbStatement::Prepared lineInsert(m_db,
                                         QStringLiteral("INSERT INTO g_gyclxxb (zdbh, cpbh, %1) VALUES (?, ?, %2)")
                                             .arg(joined(MaterialCopied), placeholders(int(MaterialCopied.size()))));
        // Prepared once per form and reused, so many lines of one form share a single statement.
        DimensionInserts dimInsert = prepareDimensionInserts();
        // m_lines and m_numbers run in parallel: the line at index i gets the number at index i.
        for (int i = 0; i < m_lines.size(); ++i)
            if (!insertMaterialLine(m_lines[i], m_numbers[i], lineInsert, dimInsert))
                return failed();
        return true;
    }

    // the part-level quotation header, under its own document number
    bool copyHeader()
    {
        const QString headerCols = QStringLiteral("hjje, llbl, llje, swll, zgs, clje, jgje, rclje, bmclje, tflje, "
                                                  "wgjje, wgll, wgjhje, glbl, glje, bzje, ysje, sjje, gzje, clfdll, "
                                                  "jgfdll, bzsm, yclfbz, jgfbz");
        // The delete comes before the test for a source header, so a source without one leaves the
        // target without one too.
        if (!deleteTarget(QStringLiteral("g_cpbjhzb")))
            return failed();
        if (m_header.isEmpty())
            return true;
        const QString stamp = QStringLiteral("CAST(:today AS %1)").arg(SqlDialect::dateTimeType(m_db));
        // Only the source header with the lowest iid is copied, as readHeader sorts by iid and the
        // first row is used here.
        const QVariantMap v{
            {QStringLiteral(":t"), m_target.cpbh},    {QStringLiteral(":djh"), headerDocNo},
            {QStringLiteral(":cpmc"), m_target.cpmc}, {QStringLiteral(":khmc"), m_target.khmc},
            {QStringLiteral(":today"), m_todayDb},    {QStringLiteral(":iid"), m_header.first().first()}};
        // Order and quotation numbers start empty and swje starts at 0. The columns of %1 come
        // straight from the source row, which is why the list appears on both sides of the
        // statement.
        return r.exec(QStringLiteral("INSERT INTO g_cpbjhzb (djh, ddh, bjdh, cpbh, cpmc, khmc, bjrq, swje, %1) "
                                     "SELECT :djh, '', '', :t, :cpmc, :khmc, %2, 0, %1 FROM g_cpbjhzb WHERE iid = :iid")
                          .arg(headerCols, stamp),
                      v)
               || failed();
    }

    // per-part unit costs
    bool copyUnitCosts()
    {
        // Contact and order fields are blanked, and xgrq and czy name today and the current
        // operator instead of the source's values. The entries of the second and third argument
        // pair up by position.
        return replace(
            "g_cpxxbhljb", QStringLiteral("cpbh, cpmc, khmc, ddbh, lxr, lxdh, xgrq, czy"),
            QStringLiteral(":t, :cpmc, '', '', '', '', :xgrq, :czy"),
            QStringLiteral("dgzl, dgclje, dgflje, dgjje, dgljdj, dgbmj, gyr, tcrq, wcrq, djgs, djjgje, ljbh, "
                           "rwjb, djjgje_rcl, djjgje_bmcl, ljsl, ljbh_djh, gljez, lljez, dgclje_l, djjgje_l, "
                           "jhrq"),
            {{QStringLiteral(":cpmc"), m_target.cpmc},
             {QStringLiteral(":xgrq"), m_todayText},
             {QStringLiteral(":czy"), CurrentOperatorCode}});
    }

    // purchased-part lines, their mnemonic from the name
    bool copyPurchasedParts()
    {
        // These rows pass through memory instead of an INSERT ... SELECT because pyzjh works out
        // the mnemonic in the program, not in the database.
        if (!deleteTarget(QStringLiteral("g_wgjmxb")))
            return failed();
        DbStatement::Prepared wgj(m_db, QStringLiteral("INSERT INTO g_wgjmxb (cpbh, cpmc, drq, pyzjh, %1) "
                                                       "VALUES (?, ?, ?, ?, %2)")
                                            .arg(joined(PurchasedCopied), placeholders(int(PurchasedCopied.size()))));
        // Purchased rows are read without a leading key, so the list index is the position itself,
        // with no offset as for material lines.
        const int wlmcAt = PurchasedCopied.indexOf(QStringLiteral("wlmc"));
        for (const QVariantList &p : std::as_const(m_purchased)) {
            // The first four values follow the insert's fixed columns cpbh, cpmc, drq and pyzjh;
            // the copied ones come after them in PurchasedCopied order.
            QVariantList values{m_target.cpbh, m_target.cpmc, m_todayDb, pyzjh(p[wlmcAt].toString())};
            values.append(p);
            if (!r.insert(wgj, values))
                return failed();
        }
        return true;
    }

private:
    bool failed() { return false; }   // the runner kept the cause
    // For failures that do not pass through the runner, such as drawing a number.
    bool refused(const DbError &why)
    {
        error = why;
        return false;
    }
    QVariantMap source() const { return {{QStringLiteral(":s"), m_source}}; }
    // A table name cannot be bound, so it is placed in the text; the names come from literals in
    // the code.
    bool deleteTarget(const QString &table)
    {
        return r.exec(QStringLiteral("DELETE FROM %1 WHERE cpbh = :t").arg(table), {{QStringLiteral(":t"), m_target.cpbh}});
    }

    // the source's material lines, and a new line number for each
    bool readMaterialLines()
    {
        // The old zdbh is read first because readDimensions keys its rows by it. Sorting by iid
        // hands out the new numbers in entry order.
        if (!r.rows(QStringLiteral("SELECT zdbh, %1 FROM g_gyclxxb WHERE cpbh = :s ORDER BY iid").arg(joined(MaterialCopied)),
                    source(), &m_lines))
            return failed();
        DbError numberError;
        m_numbers = DocNumbers::nextNumbers(m_db, DocNumbers::kindOf(DocNumbers::Doc::PartMaterial),
                                            int(m_lines.size()), &numberError);
        // A list of another length than the lines counts as failure, so copyMaterialLines can
        // index both lists with one counter.
        return m_numbers.size() == m_lines.size() || refused(numberError);
    }

    // the first dimension row of each source line, by form
    bool readDimensions()
    {
        for (const QVariantList &l : std::as_const(m_lines)) {
            const Form *f = formOf(l[BzAt].toString());
            // One select fetches a form's rows for the whole source, so later lines of that form
            // are skipped: three 板料 lines cause a single read of g_gygsb_bl.
            if (!f || m_dims.contains(f))
                continue;
            QVector<QVariantList> rows;
            if (!r.rows(QStringLiteral("SELECT zdbh, %1 FROM %2 WHERE zdbh IN (SELECT zdbh FROM g_gyclxxb WHERE "
                                       "cpbh = :s) ORDER BY iid")
                            .arg(joined(columnsOf(f->dimensions)), QLatin1String(f->table)),
                        source(), &rows))
                return failed();
            // The entry is created even when the select found no rows. The target's delete and the
            // prepared insert both go by these keys, so the form must be present.
            QHash<QString, QVariantList> &first = m_dims[f];
            for (QVariantList &row : rows) {
                // Taking zdbh off the front leaves just the dimensions, in the form's column
                // order, ready to be bound.
                const QString zdbh = row.takeFirst().toString();
                if (!first.contains(zdbh))
                    first.insert(zdbh, row);
            }
        }
        return true;
    }

    bool readPurchasedParts()
    {
        return r.rows(QStringLiteral("SELECT %1 FROM g_wgjmxb WHERE cpbh = :s ORDER BY iid").arg(joined(PurchasedCopied)),
                      source(), &m_purchased)
               || failed();
    }

    // a target that had a numbered header keeps its number, and so its auxiliary materials
    bool readHeader()
    {
        if (!r.rows(QStringLiteral("SELECT iid FROM g_cpbjhzb WHERE cpbh = :s ORDER BY iid"), source(), &m_header))
            return failed();
        if (m_header.isEmpty())
            return true;
        // This must be read before copyHeader deletes the target's header, or the number to keep
        // would be gone.
        QVector<QVariantList> kept;
        if (!r.rows(QStringLiteral("SELECT djh FROM g_cpbjhzb WHERE cpbh = :t AND djh IS NOT NULL AND djh <> '' "
                                   "ORDER BY iid"),
                    {{QStringLiteral(":t"), m_target.cpbh}}, &kept))
            return failed();
        if (!kept.isEmpty()) {
            headerDocNo = kept.first().first().toString();
            return true;
        }
        DbError numberError;
        // A number is drawn only when the source has a header and the target has none with a
        // number. It happens under the lock from lockNumbering, and an empty result means failure.
        headerDocNo = DocNumbers::next(m_db, DocNumbers::kindOf(DocNumbers::Doc::PartQuoteDoc), &numberError);
        return !headerDocNo.isEmpty() || refused(numberError);
    }

    // A group copied whole: the target's rows replaced by the source's, in entry order, with
    // `set` columns given `values` and the `copied` ones as they are.
    bool replace(const char *table, const QString &set, const QString &values, const QString &copied, QVariantMap binds)
    {
        // The caller passes only the binds its own values mention; the two product codes are added
        // here.
        binds.insert(QStringLiteral(":s"), m_source);
        binds.insert(QStringLiteral(":t"), m_target.cpbh);
        const QString t = QLatin1String(table);
        return (deleteTarget(t)
                && r.exec(QStringLiteral("INSERT INTO %1 (%2, %4) SELECT %3, %4 FROM %1 WHERE cpbh = :s ORDER BY iid")
                              .arg(t, set, values, copied),
                          binds))
               || failed();
    }

    using DimensionInserts = std::map<const Form *, std::unique_ptr<DbStatement::Prepared>>;
    // Makes one insert for each form found in the source. The binding order is ljbh, cpbh, zdbh,
    // clbh and then the dimensions, and insertMaterialLine builds its values in that order.
    DimensionInserts prepareDimensionInserts()
    {
        DimensionInserts out;
        for (auto it = m_dims.cbegin(); it != m_dims.cend(); ++it) {
            const Form *f = it.key();
            out[f] = std::make_unique<DbStatement::Prepared>(
                m_db, QStringLiteral(
                          "INSERT INTO %1 (gl_iid, djh, ljbh, cpbh, zdbh, clbh, %2) VALUES (0, '', ?, ?, ?, ?, %3)")
                          .arg(QLatin1String(f->table), joined(columnsOf(f->dimensions)),
                               placeholders(int(f->dimensions.size()))));
        }
        return out;
    }

    bool insertMaterialLine(const QVariantList &l, const QString &number, DbStatement::Prepared &lineInsert,
                            DimensionInserts &dimInsert)
    {
        QVariantList values{number, m_target.cpbh};
        // Drops the old zdbh at position 0; the new number has taken its place at the front.
        values.append(l.mid(1));
        if (!r.insert(lineInsert, values))
            return false;
        const Form *f = formOf(l[BzAt].toString());
        if (!f)
            return true;
        // Looked up by the old zdbh, since the dimension rows were read under the source's
        // numbers. A source line without such a row gets fillers: for 圆管料 that is 0, 0, 0 and an
        // empty text.
        QVariantList dim = m_dims[f].value(l[0].toString());
        if (dim.isEmpty())
            for (const Dimension &d : f->dimensions)
                dim << (d.text ? QVariant(QString(QLatin1String(""))) : QVariant(0.0));
        QVariantList dv{l[LjbhAt], m_target.cpbh, number, l[ClbhAt]};
        dv.append(dim);
        return r.insert(*dimInsert.at(f), dv);
    }

    // positions in a material line as read: zdbh, then MaterialCopied
    const int BzAt = 1 + int(MaterialCopied.indexOf(QStringLiteral("bz")));
    // The added 1 skips zdbh: ljbh is entry 1 of MaterialCopied and so sits at position 2, clbh is
    // entry 3 and sits at 4.
    const int LjbhAt = 1 + int(MaterialCopied.indexOf(QStringLiteral("ljbh")));
    const int ClbhAt = 1 + int(MaterialCopied.indexOf(QStringLiteral("clbh")));

    QSqlDatabase m_db;
    Runner r;
    QString m_source;
    PartCopy::Target m_target;
    QVariant m_todayDb;
    QString m_todayText;
    // Rows of m_lines begin with the old zdbh, rows of m_purchased have no key, and a row of
    // m_header holds only an iid.
    QVector<QVariantList> m_lines, m_purchased, m_header;
    QStringList m_numbers;
    // Form, then old zdbh, then the dimension values of that line.
    QHash<const Form *, QHash<QString, QVariantList>> m_dims;
};
}

bool PartCopy::copy(const QString &source, const Target &target, const Progress &progress)
{
    Copier c(m_db, source, target);
    bool ok = c.lockNumbering() && c.readSource();
    // Taken over whether or not reading succeeded; run clears it again on failure.
    m_headerDocNo = c.headerDocNo;
    // the groups in this order, each replaced whole
    using Step = bool (Copier::*)();
    const Step steps[] = {&Copier::copyProcessLines, &Copier::copyParts,     &Copier::copyMaterialLines,
                          &Copier::copyHeader,       &Copier::copyUnitCosts, &Copier::copyPurchasedParts};
    const int count = int(std::size(steps));
    // Progress counts finished steps, not rows, from (1, 6) to (6, 6). It is called inside the
    // open transaction with the numbering locks held, so a slow callback keeps other desks
    // waiting.
    for (int i = 0; ok && i < count; ++i)
        if ((ok = (c.*steps[i])()) && progress)
            progress(i + 1, count);
    if (!ok)
        m_error = c.error;
    return ok;
}
