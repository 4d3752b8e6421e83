/*
 * Reads and changes the parts of a product, along with the material, process, unit cost and
 * drawing rows that hang on them. Part rows are tied to their part by cpbh together with ljbh_djh,
 * which holds the part's djh. The static methods only return select texts whose placeholders are
 * left to bind. Each change that spans several statements opens a write transaction, carries an ok
 * flag or a result through its steps and ends with finishTransaction, whether the steps worked or
 * not. Where a check must still hold at the time of the write, a lock is taken before the check.
 */
#include "core/costing/partstore.h"
#include "core/data/dbaccess.h"
#include "core/data/docnumbers.h"
#include "core/data/rounding.h"
#include "core/data/sqldialect.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QString Cpbh = QStringLiteral(":cpbh");
const QString Djh = QStringLiteral(":djh");
// The tables deletePart clears. Each needs both ljbh_djh and cpbh, as the delete filters on the
// two.
const char *const PartLineTables[] = {"g_gyclxxb", "g_gygxmcb", "g_cpxxbhljb"};
}

PartStore::PartStore(QSqlDatabase db) : m_db(std::move(db)) {}

QString PartStore::partsSql()
{
    // One placeholder, :cpbh, has to be bound before the statement runs.
    return QStringLiteral("SELECT iid, djh, ljbh, ljmc, zsl, gyr, cpbh FROM g_gyljxxb WHERE cpbh = :cpbh "
                          "ORDER BY ljbh, ljmc");
}

QString PartStore::takeOverSql()
{
    // Searches across products, as there is no cpbh filter. Both :text and :text2 need a value,
    // and any wildcard must be part of it, since LIKE gets none here.
    return QStringLiteral("SELECT iid, ljbh, ljmc FROM g_gyljxxb WHERE ljbh LIKE :text OR ljmc LIKE :text2 "
                          "ORDER BY ljbh");
}

namespace {
// The rows of one part in `table`, in entry order.
QString partRowsSql(const char *columns, const char *table)
{
    // iid is always the first column, ahead of those asked for, so a caller's first own column
    // sits at position 1.
    return QStringLiteral("SELECT iid, %1 FROM %2 WHERE cpbh = :cpbh AND ljbh_djh = :djh ORDER BY iid")
        .arg(QLatin1String(columns), QLatin1String(table));
}
}

QString PartStore::drawingsSql() { return partRowsSql("cpbh, ljbh, ljbh_djh, ljmc, wjm, wjpath, bzsm", "dd_bjwjb"); }

QString PartStore::partMaterialsSql() { return partRowsSql("clbh, clmc, ggr, gg, sl, zzl, clje", "g_gyclxxb"); }

QString PartStore::partProcessesSql() { return partRowsSql("pxxh, gxmc, gxnr, zbgs, djgs, jgje", "g_gygxmcb"); }

// Returns -1 when the query fails, so callers can tell a failure from a true count of 0.
int PartStore::count(const QString &sql, const QVariantMap &values)
{
    QSqlQuery q(m_db);
    if (!run(m_db, q, sql, values))
        return -1;
    return q.next() ? q.value(0).toInt() : 0;
}

QStringList PartStore::plannerNames()
{
    QStringList out;
    QSqlQuery q(m_db);
    // A failed query gives the same empty list as a table without names.
    if (!run(m_db, q, QStringLiteral("SELECT DISTINCT ygxm FROM jf_ygb WHERE ygxm IS NOT NULL ORDER BY ygxm")))
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Returns Done only after the commit. Duplicate means the product already has this ljbh, and
// NumberTaken means the proposed djh is in use and nothing was stored. On success the number used
// is in part.djh.
PartStore::Saved PartStore::insertPart(NewPart &part, QString *fresh)
{
    DbError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return Saved::Failed;
    }
    const DocNumbers::Kind kind = DocNumbers::kindOf(DocNumbers::Doc::PartDoc);
    Saved result = Saved::Failed;
    DbError locked;
    // Taken before the duplicate check and the numbering, so another desk using the same lock
    // cannot slip in a part between the checks and the insert.
    if (!SqlDialect::lockNumbering(m_db, QStringLiteral("g_gyljxxb"), &locked)) {
        m_error = locked;
    } else {
        // A failed count gives -1, which matches none of the branches below, so the result stays
        // Failed.
        const int same = count(QStringLiteral("SELECT COUNT(*) FROM g_gyljxxb WHERE ljbh = :ljbh AND cpbh = :cpbh"),
                               {{QStringLiteral(":ljbh"), part.ljbh}, {Cpbh, part.cpbh}});
        QString djh = part.djh;
        if (same > 0) {
            result = Saved::Duplicate;
        } else if (same == 0 && djh.isEmpty()) {
            djh = DocNumbers::next(m_db, kind, &m_error);
        } else if (same == 0) {
            // An answer equal to djh means the number can be used, another number means it is
            // taken, and an empty one means failure. If 12 was proposed and 13 comes back, fresh
            // receives 13 and the caller gets NumberTaken.
            const QString free = DocNumbers::stillFree(m_db, kind, djh, nullptr, &m_error);
            if (!free.isEmpty() && free != djh) {
                if (fresh)
                    *fresh = free;
                result = Saved::NumberTaken;
                // An emptied djh is what keeps the insert below from running.
                djh.clear();
            } else if (free.isEmpty()) {
                djh.clear();
            }
        }
        if (same == 0 && !djh.isEmpty()) {
            part.djh = djh;
            const bool ok = run(m_db,
                                QStringLiteral("INSERT INTO g_gyljxxb (djh, ljbh, ljmc, czy, drq, path, path2, path3, "
                                               "cpbh, zsl, gyr) VALUES (:djh, :ljbh, :ljmc, :czy, :drq, :path, :path2, "
                                               ":path3, :cpbh, :zsl, :gyr)"),
                                {{Djh, djh},
                                 {QStringLiteral(":ljbh"), part.ljbh},
                                 {QStringLiteral(":ljmc"), part.ljmc},
                                 {QStringLiteral(":czy"), part.czy},
                                 {QStringLiteral(":drq"), SqlDialect::toDb(m_db, part.drq)},
                                 {QStringLiteral(":path"), part.path},
                                 {QStringLiteral(":path2"), part.path2},
                                 {QStringLiteral(":path3"), part.path3},
                                 {Cpbh, part.cpbh},
                                 {QStringLiteral(":zsl"), part.zsl},
                                 {QStringLiteral(":gyr"), part.gyr}});
            result = ok ? Saved::Done : Saved::Failed;
        }
    }
    DbError finished;
    // The call ends the transaction for every result, but only Done can turn into Failed here.
    // Duplicate and NumberTaken also end without a commit and must reach the caller as they are.
    if (!SqlDialect::finishTransaction(m_db, result == Saved::Done, &finished) && result == Saved::Done) {
        m_error = finished;
        result = Saved::Failed;
    }
    return result;
}

// The dependent lines are deleted by djh and cpbh, the part itself by iid, so the three arguments
// must describe the same part.
bool PartStore::deletePart(const QString &cpbh, const QString &djh, int iid)
{
    DbError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return false;
    }
    bool ok = true;
    // After the first failure the remaining tables are skipped, and the whole delete is undone
    // with the transaction.
    for (const char *table : PartLineTables)
        if (ok)
            ok = run(m_db,
                     QStringLiteral("DELETE FROM %1 WHERE ljbh_djh = :djh AND cpbh = :cpbh").arg(QLatin1String(table)),
                     {{Djh, djh}, {Cpbh, cpbh}});
    ok = ok && run(m_db, QStringLiteral("DELETE FROM g_gyljxxb WHERE iid = :iid"), {{QStringLiteral(":iid"), iid}});
    DbError finished;
    // Called after a failure too, because the open transaction has to end; its own error is kept
    // only when the deletes had worked.
    const bool committed = SqlDialect::finishTransaction(m_db, ok, &finished);
    if (ok && !committed)
        m_error = finished;
    return ok && committed;
}

// The part's djh stays the same and is the key by which its rows are found; ljbh and ljmc are
// repeated in other tables and have to change with it.
PartStore::Saved PartStore::renamePart(const QString &cpbh, const QString &djh, const QString &ljbh,
                                       const QString &ljmc, const QString &gyr)
{
    DbError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return Saved::Failed;
    }
    // the number is checked free and taken under the lock an insert of a part holds
    DbError locked;
    if (!SqlDialect::lockNumbering(m_db, QStringLiteral("g_gyljxxb"), &locked)) {
        m_error = locked;
        // This return leaves before finishTransaction, so the transaction is rolled back by hand.
        m_db.rollback();
        return Saved::Failed;
    }
    // Serves both the count and the last update, which use the same three placeholders.
    const QVariantMap key{{Djh, djh}, {Cpbh, cpbh}, {QStringLiteral(":ljbh"), ljbh}};
    // The part itself is left out of the count, so changing only its name or gyr while keeping
    // ljbh is not taken for a duplicate.
    const int others =
        count(QStringLiteral("SELECT COUNT(*) FROM g_gyljxxb WHERE cpbh = :cpbh AND ljbh = :ljbh AND djh <> :djh"), key);
    // A failed count of -1 also clears ok but is not above 0, so it ends as Failed and not as
    // Duplicate.
    bool ok = others == 0;
    if (ok)
        ok = run(m_db,
                 QStringLiteral("UPDATE g_gyljxxb SET ljbh = :ljbh, ljmc = :ljmc, gyr = :gyr "
                                "WHERE djh = :djh AND cpbh = :cpbh"),
                 {{Djh, djh},
                  {Cpbh, cpbh},
                  {QStringLiteral(":ljbh"), ljbh},
                  {QStringLiteral(":ljmc"), ljmc},
                  {QStringLiteral(":gyr"), gyr}});
    // These four tables repeat both the number and the name. g_cpxxbhljb is updated separately
    // below, with ljbh alone.
    for (const char *table : {"g_gyclxxb", "g_gygxmcb", "g_cpbjmxb", "g_cpbjmxbbakz"})
        if (ok)
            ok = run(m_db,
                     QStringLiteral("UPDATE %1 SET ljbh = :ljbh, ljmc = :ljmc WHERE ljbh_djh = :djh AND cpbh = :cpbh")
                         .arg(QLatin1String(table)),
                     {{Djh, djh}, {Cpbh, cpbh}, {QStringLiteral(":ljbh"), ljbh}, {QStringLiteral(":ljmc"), ljmc}});
    if (ok)
        ok = run(m_db, QStringLiteral("UPDATE g_cpxxbhljb SET ljbh = :ljbh WHERE ljbh_djh = :djh AND cpbh = :cpbh"), key);
    DbError finished;
    const bool committed = SqlDialect::finishTransaction(m_db, ok, &finished);
    // Checked only after the transaction has ended, so a duplicate does not leave it open.
    if (others > 0)
        return Saved::Duplicate;
    if (ok && !committed)
        m_error = finished;
    return ok && committed ? Saved::Done : Saved::Failed;
}

bool PartStore::changeQuantity(const QString &cpbh, const QString &djh, double quantity)
{
    DbError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return false;
    }
    const QVariantMap key{{Djh, djh}, {Cpbh, cpbh}};
    QSqlQuery old(m_db);
    // the part's row stays locked until the commit: a second desk changing the quantity waits
    // and then scales from the quantity this one wrote, not from the one both read
    bool ok =
        run(m_db, old,
            QStringLiteral("SELECT zsl FROM g_gyljxxb WHERE djh = :djh AND cpbh = :cpbh") + SqlDialect::forUpdate(m_db),
            key);
    // A missing row or an empty zsl counts as 0, which leads to factor 1 below.
    const double before = ok && old.next() ? old.value(0).toDouble() : 0;
    // Closes the select before the next statement runs on the same connection; the row lock
    // belongs to the transaction and stays.
    old.finish();
    ok = ok
         && run(m_db, QStringLiteral("UPDATE g_gyljxxb SET zsl = :zsl WHERE djh = :djh AND cpbh = :cpbh"),
                {{Djh, djh}, {Cpbh, cpbh}, {QStringLiteral(":zsl"), quantity}});
    // the totals are for the whole quantity; without a quantity before there is nothing to scale
    if (ok && before != quantity) {
        // Going from 4 to 10 gives a factor of 2.5, so a clje of 12.5 becomes 31.25. From 0 the
        // factor is 1: the totals keep their stored values and only sl changes.
        const double factor = before != 0 ? quantity / before : 1;
        // Same order as the columns of the select below, since the loop pairs name i with column i
        // + 1; column 0 is iid.
        static const char *const totals[] = {"zzl", "clje", "zmj", "khszlz", "sclje"};
        QSqlQuery lines(m_db);
        ok = run(m_db, lines,
                 QStringLiteral("SELECT iid, zzl, clje, zmj, khszlz, sclje FROM g_gyclxxb "
                                "WHERE ljbh_djh = :djh AND cpbh = :cpbh ORDER BY iid")
                     + SqlDialect::forUpdate(m_db),
                 key);
        // New values are gathered first and written after the select is closed, so no update runs
        // while its rows are still being read.
        QList<QVariantMap> updates;
        while (ok && lines.next()) {
            QVariantMap v{{QStringLiteral(":iid"), lines.value(0)}, {QStringLiteral(":sl"), quantity}};
            for (int i = 0; i < 5; ++i) {
                const QVariant stored = lines.value(i + 1);
                // An empty total stays empty instead of becoming 0, and with factor 1 the stored
                // value is passed on without rounding. Otherwise the result is rounded to three
                // decimals.
                v.insert(QStringLiteral(":") + QLatin1String(totals[i]),
                         stored.isNull() || factor == 1 ? stored : QVariant(RoundDecimals(stored.toDouble() * factor, 3)));
            }
            updates << v;
        }
        lines.finish();
        for (const QVariantMap &v : updates)
            if (ok)
                ok = run(m_db,
                         QStringLiteral("UPDATE g_gyclxxb SET sl = :sl, zzl = :zzl, clje = :clje, zmj = :zmj, "
                                        "khszlz = :khszlz, sclje = :sclje WHERE iid = :iid"),
                         v);
    }
    DbError finished;
    const bool committed = SqlDialect::finishTransaction(m_db, ok, &finished);
    if (ok && !committed)
        m_error = finished;
    return ok && committed;
}

bool PartStore::addDrawing(const QVariantMap &row)
{
    QVariantMap values;
    // Only these seven keys are taken from row, each as text, and other keys are ignored. czy is
    // bound separately and is not read from row.
    for (const char *c : {"cpbh", "ljbh", "ljbh_djh", "ljmc", "wjpath", "wjm", "bzsm"})
        values.insert(QStringLiteral(":") + QLatin1String(c), row.value(QLatin1String(c)).toString());
    values.insert(QStringLiteral(":czy"), QString());
    return run(m_db,
               QStringLiteral("INSERT INTO dd_bjwjb (cpbh, ljbh, ljbh_djh, ljmc, wjpath, czy, bzsm, wjm) "
                              "VALUES (:cpbh, :ljbh, :ljbh_djh, :ljmc, :wjpath, :czy, :bzsm, :wjm)"),
               values);
}

// Removes the row but not the file: when no other row names the stored copy, its path is handed
// back through orphan for the caller to remove.
bool PartStore::deleteDrawing(int iid, QString *orphan)
{
    DbError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return false;
    }
    // the rows naming a stored copy are counted while no other desk deletes one of them, so
    // the last row's delete always hands the copy back for removal
    DbError locked;
    if (!SqlDialect::lockKey(m_db, QStringLiteral("dd_bjwjb"), &locked)) {
        m_error = locked;
        m_db.rollback();
        return false;
    }
    const QVariantMap key{{QStringLiteral(":iid"), iid}};
    QSqlQuery q(m_db);
    bool ok = run(m_db, q, QStringLiteral("SELECT wjpath FROM dd_bjwjb WHERE iid = :iid"), key);
    // Empty when the row does not exist or names no file; the count is then skipped and there is
    // nothing to hand back.
    const QString path = ok && q.next() ? q.value(0).toString() : QString();
    q.finish();
    int sharing = 0;
    if (ok && !path.isEmpty()) {
        // Counts the other rows naming the same path. With three rows sharing a file, deleting one
        // finds 2 and the file stays; deleting the last finds 0 and its path is returned.
        sharing = count(QStringLiteral("SELECT COUNT(*) FROM dd_bjwjb WHERE wjpath = :wjpath AND iid <> :iid"),
                        {{QStringLiteral(":wjpath"), path}, {QStringLiteral(":iid"), iid}});
        // A failed count must stop the delete, because it would leave open whether the file is
        // still in use.
        ok = sharing >= 0;
    }
    ok = ok && run(m_db, QStringLiteral("DELETE FROM dd_bjwjb WHERE iid = :iid"), key);
    DbError finished;
    const bool committed = SqlDialect::finishTransaction(m_db, ok, &finished);
    if (ok && !committed)
        m_error = finished;
    // Set only after the commit: had the delete been undone, the row would still need its file. On
    // failure orphan is left untouched.
    if (ok && committed && orphan)
        *orphan = sharing == 0 ? path : QString();
    return ok && committed;
}
