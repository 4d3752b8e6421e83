/*
 * Saves, loads and lists the products of g_cpxxb. A save works on a copy: the texts are fitted to
 * the table first, then a stored product goes through one update-or-insert, while a new one loops
 * over finding a free number and inserting. The caller's product receives the copy only after
 * success. m_error is shared by these steps: the public operations clear it at their start, the
 * private ones fill it, and the retry loop decides by the kind of error the last write left there.
 */
#include "core/productstore.h"
#include "core/dbaccess.h"
#include "core/docnumbers.h"
#include "core/sqldialect.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Entry i is the column of paths[i] and, with a colon in front, its placeholder. load() spells the
// same columns out in this order, so a change here must be made there too.
const char *const PathColumns[] = {"path", "path2", "path3"};
const QString ListColumns =
    QStringLiteral("iid, djh, cpbh, cpmc, cplb, ddbh, khmc, bjrq, jhrq, ywy, zt, bzsm");
// a save that keeps meeting numbers other desks take gives up after this many
constexpr int SaveAttempts = 5;

// an empty text is stored as one, never as NULL
QString notNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }
}

ProductStore::ProductStore(QSqlDatabase db) : m_db(db) {}

QString ProductStore::allProductsSql()
{
    return QStringLiteral("SELECT %1 FROM g_cpxxb ORDER BY jhrq, cpbh").arg(ListColumns);
}

QString ProductStore::customerProductsSql()
{
    // Selects the same columns in the same order as the unfiltered list, so one view can show
    // either result.
    return QStringLiteral("SELECT %1 FROM g_cpxxb WHERE khmc = :khmc ORDER BY jhrq, cpbh").arg(ListColumns);
}

QString ProductStore::customersSql() { return QStringLiteral("SELECT iid, khmc FROM dd_khmcb ORDER BY khmc"); }

// Each entry carries a pointer to the text itself, so the helper can change the product in place;
// save() therefore passes its copy.
bool ProductStore::fitTexts(Product &p)
{
    QList<DbAccess::TextField> fields = {
        {QStringLiteral("djh"), QStringLiteral("单据号"), &p.djh},
        {QStringLiteral("cpbh"), QStringLiteral("产品编号"), &p.cpbh},
        {QStringLiteral("cpmc"), QStringLiteral("产品名称"), &p.cpmc},
        {QStringLiteral("cplb"), QStringLiteral("产品类别"), &p.cplb},
        {QStringLiteral("khmc"), QStringLiteral("客户名称"), &p.khmc},
        {QStringLiteral("ddbh"), QStringLiteral("订单编号"), &p.ddbh},
        {QStringLiteral("czy"), QStringLiteral("操作员"), &p.czy},
        {QStringLiteral("bjrq"), QStringLiteral("报价日期"), &p.bjrq},
        {QStringLiteral("zt"), QStringLiteral("状态"), &p.zt},
        {QStringLiteral("ywy"), QStringLiteral("业务员"), &p.ywy},
        {QStringLiteral("bzsm"), QStringLiteral("备注说明"), &p.bzsm},
    };
    for (size_t i = 0; i < p.paths.size(); ++i)
        fields.append({QLatin1String(PathColumns[i]), QStringLiteral("图纸或图片所在目录"), &p.paths[i]});
    // This assignment also replaces an earlier error, so m_error is empty after a successful fit.
    m_error = DbAccess::fitTexts(m_db, Table, fields);
    return !m_error.isError();
}

// One transaction: the update by djh (when asked for) and, when it found no row, the insert.
bool ProductStore::write(const Product &p, bool update, bool *updated)
{
    *updated = false;
    // When the transaction cannot be started there is nothing to finish, so this is the one way
    // out that skips finishTransaction().
    QSqlError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = DbAccess::writeFailed(m_db, begun);
        return false;
    }
    // Binds what both statements have in common. The file columns are left out because the update
    // names only some of them, while the insert names all three.
    auto bindCommon = [&](QSqlQuery &q) {
        q.bindValue(QStringLiteral(":djh"), notNull(p.djh));
        q.bindValue(QStringLiteral(":cpbh"), notNull(p.cpbh));
        q.bindValue(QStringLiteral(":cpmc"), notNull(p.cpmc));
        q.bindValue(QStringLiteral(":cplb"), notNull(p.cplb));
        q.bindValue(QStringLiteral(":khmc"), notNull(p.khmc));
        q.bindValue(QStringLiteral(":ddbh"), notNull(p.ddbh));
        q.bindValue(QStringLiteral(":czy"), notNull(p.czy));
        // Unlike bjrq, which is kept as text, this is a real date and goes through the dialect's
        // conversion; load() reverses it.
        q.bindValue(QStringLiteral(":jhrq"), SqlDialect::toDb(m_db, p.jhrq));
        q.bindValue(QStringLiteral(":bjrq"), notNull(p.bjrq));
        q.bindValue(QStringLiteral(":zt"), notNull(p.zt));
        q.bindValue(QStringLiteral(":ywy"), notNull(p.ywy));
        q.bindValue(QStringLiteral(":bzsm"), notNull(p.bzsm));
    };
    // the statements outlive the transaction's end: a failed one is freed after the rollback
    QSqlQuery change(m_db), add(m_db);
    bool ok = true;
    if (update) {
        QString sql = QStringLiteral("UPDATE g_cpxxb SET cpbh = :cpbh, cpmc = :cpmc, cplb = :cplb, khmc = :khmc, "
                                     "ddbh = :ddbh, czy = :czy, jhrq = :jhrq, bjrq = :bjrq, zt = :zt, ywy = :ywy, "
                                     "bzsm = :bzsm");
        // an empty file row keeps the file attached earlier
        for (size_t i = 0; i < p.paths.size(); ++i)
            if (!p.paths[i].isEmpty())
                sql += QStringLiteral(", %1 = :%1").arg(QLatin1String(PathColumns[i]));
        // djh appears only in the condition and not among the assignments, so an update cannot
        // renumber a product.
        sql += QStringLiteral(" WHERE djh = :djh");
        QSqlQuery &q = change;
        q.prepare(sql);
        bindCommon(q);
        // Repeats the test used while building the text, so placeholders and bindings agree. With
        // paths "a", "" and "c" the statement gains path = :path and path3 = :path3, only those
        // two are bound, and path2 keeps its stored value.
        for (size_t i = 0; i < p.paths.size(); ++i)
            if (!p.paths[i].isEmpty())
                q.bindValue(QLatin1Char(':') + QLatin1String(PathColumns[i]), notNull(p.paths[i]));
        ok = q.exec();
        if (!ok)
            m_error = DbAccess::writeFailed(m_db, q.lastError());
        else
            *updated = q.numRowsAffected() > 0;
    }
    // Reached when no update was asked for or when the update reported no row. A failed update
    // leaves ok false, so it is never followed by an insert.
    if (ok && !*updated) {
        QSqlQuery &q = add;
        q.prepare(QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, khmc, ddbh, czy, jhrq, path, path2, path3, "
                                 "cplb, bjrq, zt, ywy, bzsm) VALUES (:djh, :cpbh, :cpmc, :khmc, :ddbh, :czy, :jhrq, "
                                 ":path, :path2, :path3, :cplb, :bjrq, :zt, :ywy, :bzsm)"));
        bindCommon(q);
        // There is no earlier value to keep in a new row, so empty paths are bound too and stored
        // as empty text.
        for (size_t i = 0; i < p.paths.size(); ++i)
            q.bindValue(QLatin1Char(':') + QLatin1String(PathColumns[i]), notNull(p.paths[i]));
        ok = q.exec();
        if (!ok)
            m_error = DbAccess::writeFailed(m_db, q.lastError());
    }
    // The result is that of ending the transaction, so a statement that ran is not yet a saved
    // product. The updated flag means something only when this returns true.
    return SqlDialect::finishTransaction(m_db, ok, &m_error);
}

ProductStore::Saved ProductStore::save(Product &typed, Origin origin)
{
    m_error = {};
    // A failed save returns without touching the caller's product, so the typed texts and the
    // number stay as they were.
    Product p = typed;
    if (!fitTexts(p))
        return Saved::Failed;
    bool updated = false;
    if (origin == Origin::Stored) {
        // Without this check the update would look for an empty djh and, finding none, insert a
        // product without a number.
        if (p.djh.isEmpty()) {
            m_error = DbError::failure(QStringLiteral("这个产品没有单据号，不能保存修改。"));
            return Saved::Failed;
        }
        if (!write(p, true, &updated))
            return Saved::Failed;
        typed = p;
        // Inserted means here that no row carried the number any more and the product was written
        // anew under the same one.
        return updated ? Saved::Updated : Saved::Inserted;
    }

    const DocNumbers::Kind kind = DocNumbers::kindOf(DocNumbers::Doc::ProductDoc);
    for (int attempt = 0; attempt < SaveAttempts; ++attempt) {
        // never onto another desk's row: a number taken since it was proposed makes way
        // for the next free one
        const QString proposed = p.djh.isEmpty() ? DocNumbers::next(m_db, kind) : p.djh;
        // The reason for a missing number is kept by DocNumbers and has to be copied, while
        // stillFree() below writes straight into m_error.
        if (proposed.isEmpty()) {
            m_error = DocNumbers::lastDbError();
            return Saved::Failed;
        }
        const QString free = DocNumbers::stillFree(m_db, kind, proposed, nullptr, &m_error);
        if (free.isEmpty())
            return Saved::Failed;
        // Keeps the number being tried for the next pass. If the insert then meets a duplicate,
        // that pass does not ask for a fresh proposal but checks this same number again, finds it
        // taken and moves on to the next free one.
        p.djh = free;
        if (write(p, false, &updated)) {
            typed = p;
            return Saved::Inserted;
        }
        // taken between the look-up and the insert: the unique index refused it
        if (m_error.kind() != DbError::Kind::Duplicate)
            return Saved::Failed;
    }
    // Reached only after the last attempt also met a duplicate; m_error still holds that error for
    // the caller.
    return Saved::Failed;
}

bool ProductStore::load(int iid, Product *p)
{
    m_error = {};
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    const bool ok = DbAccess::read(m_db, q, [iid](QSqlQuery &r) {
        r.prepare(QStringLiteral("SELECT djh, cpbh, cpmc, cplb, khmc, ddbh, czy, jhrq, bjrq, zt, ywy, bzsm, path, "
                                 "path2, path3 FROM g_cpxxb WHERE iid = :iid"));
        r.bindValue(QStringLiteral(":iid"), iid);
    }, &m_error);
    // m_error is set only if the read failed, which lets a caller tell that from a missing row. In
    // both cases the target product is left unchanged.
    if (!ok || !q.next())
        return false;
    // Running column index: each read advances it by one, so the assignments must keep the order
    // of the SELECT. jhrq is read at index 7 and the three paths at 12 to 14.
    int c = 0;
    auto text = [&q, &c] { return q.value(c++).toString(); };
    p->djh = text();
    p->cpbh = text();
    p->cpmc = text();
    p->cplb = text();
    p->khmc = text();
    p->ddbh = text();
    p->czy = text();
    p->jhrq = SqlDialect::dateTimeFromDb(q.value(c++));
    p->bjrq = text();
    p->zt = text();
    p->ywy = text();
    p->bzsm = text();
    for (QString &path : p->paths)
        path = text();
    return true;
}

QStringList ProductStore::categories()
{
    m_error = {};
    QStringList out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!DbAccess::read(m_db, q, [](QSqlQuery &r) {
            // The comparison also drops rows where cplb is NULL, since comparing NULL with a text
            // is not true in SQL.
            r.prepare(QStringLiteral("SELECT DISTINCT cplb FROM g_cpxxb WHERE cplb <> '' ORDER BY cplb"));
        }, &m_error))
        return out;
    // An empty list can mean no categories or a failed read; only m_error tells them apart.
    while (q.next())
        out << q.value(0).toString();
    return out;
}
