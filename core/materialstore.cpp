/*
 * Reads and writes rows of the material price table, and puts a picture row and a material row in
 * together. insert() and update() share one path: copy the typed record, fit its texts, open a
 * transaction, add the picture, write the material row, then let SqlDialect::finishTransaction()
 * end it with the outcome so far. Reasons for a failed write gather in m_error, while the const
 * lookups report none and fall back to an empty list or zeros.
 */
#include "core/materialstore.h"
#include "core/picturestore.h"
#include "core/sqldialect.h"
#include "core/dbaccess.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

MaterialStore::MaterialStore(QSqlDatabase db) : m_db(db) {}

QStringList MaterialStore::units() const
{
    QStringList out;
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("SELECT DISTINCT dw FROM g_ycljgb WHERE dw IS NOT NULL AND dw <> '' ORDER BY dw")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

int MaterialStore::iidByCode(const QString &clbh) const
{
    if (clbh.isEmpty())
        return 0;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT iid FROM g_ycljgb WHERE clbh = :clbh"));
    q.bindValue(QStringLiteral(":clbh"), clbh);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

// Climbs the category table one parent at a time, each PID found becoming the next ID asked for.
// With fid 12 under 5 and 5 under the root 0, the result is 5, 0, 0, 0, 0, 0, 0: the third pass
// sees id 0 and stops. Seven slots also bound the climb should the parents ever form a loop.
std::array<int, 7> MaterialStore::upperAncestors(int fid) const
{
    // The braces zero every slot, which the early exits below rely on.
    std::array<int, 7> out{};
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT PID FROM jf_qybcl WHERE ID = :id"));
    int id = fid;
    for (int &slot : out) {
        if (id == 0)
            break;
        q.bindValue(QStringLiteral(":id"), id);
        if (!q.exec() || !q.next())
            break;
        id = q.value(0).toInt();
        slot = id;
    }
    return out;
}

bool MaterialStore::fitTexts(Record &r)
{
    // The helper gets the addresses of r's own texts, so r has to be the caller's private copy.
    // The assignment also replaces the error of an earlier write.
    m_error = DbAccess::fitTexts(m_db, QStringLiteral("g_ycljgb"),
                                 {{QStringLiteral("clbh"), QStringLiteral("材料编号"), &r.clbh},
                                  {QStringLiteral("zdclbh"), QStringLiteral("自动生成编号"), &r.zdclbh},
                                  {QStringLiteral("clmcgg"), QStringLiteral("材料名称"), &r.clmcgg},
                                  {QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), &r.pyzjh},
                                  {QStringLiteral("xhgg"), QStringLiteral("规格"), &r.xhgg},
                                  {QStringLiteral("dw"), QStringLiteral("单位"), &r.dw},
                                  {QStringLiteral("jffs"), QStringLiteral("材料金额计算方式"), &r.jffs},
                                  {QStringLiteral("bzsm"), QStringLiteral("备注说明"), &r.bzsm},
                                  {QStringLiteral("cllb"), QStringLiteral("类别名称"), &r.cllb}});
    return !m_error.isError();
}

bool MaterialStore::addPicture(const Record &r, const Picture &picture)
{
    // No picture counts as success, so the material row is still written.
    if (picture.jpeg.isEmpty())
        return true;
    // Works on the same connection, so the picture row belongs to the transaction the caller has
    // opened.
    PictureStore pictures(m_db);
    if (pictures.add(r.clbh.trimmed(), r.clmcgg.trimmed(), picture.tpmc.trimmed(), picture.jpeg) == 0) {
        m_error = pictures.lastDbError();
        return false;
    }
    return true;
}

// The fields an edit may change; both the insert and the update write them. The outside
// price follows the in-house price.
void MaterialStore::bindEditable(QSqlQuery &q, const Record &r) const
{
    // Each name bound here has to appear in both statements; the fields only an insert sets are
    // bound in insert().
    q.bindValue(QStringLiteral(":clmcgg"), r.clmcgg);
    q.bindValue(QStringLiteral(":dj1"), r.dj2);
    q.bindValue(QStringLiteral(":dj2"), r.dj2);
    q.bindValue(QStringLiteral(":tldj"), r.tldj);
    q.bindValue(QStringLiteral(":clbz"), r.clbz);
    q.bindValue(QStringLiteral(":drq"), SqlDialect::toDb(m_db, r.drq));
    q.bindValue(QStringLiteral(":xhgg"), r.xhgg);
    q.bindValue(QStringLiteral(":jffs"), r.jffs);
    q.bindValue(QStringLiteral(":dw"), r.dw);
    q.bindValue(QStringLiteral(":bzsm"), r.bzsm);
}

int MaterialStore::insert(const Record &typed, const Picture &picture)
{
    Record r = typed;
    // Fitted before the transaction opens, so a refusal can return with nothing to roll back.
    if (!fitTexts(r))
        return 0;
    const std::array<int, 7> up = upperAncestors(r.fid);
    if (!m_db.transaction()) {
        m_error = DbAccess::writeFailed(m_db, m_db.lastError());
        return 0;
    }
    int iid = 0;
    // A failed picture skips the material insert and leaves iid at 0, which ends the transaction
    // as failed.
    if (addPicture(r, picture)) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral(
            "INSERT INTO g_ycljgb (clmcgg, pyzjh, dj1, dj2, tldj, clbz, drq, xhgg, jiid, fid, fid2, fid3, "
            "fid4, fid5, fid6, fid7, fid8, clbh, zdclbh, xcmmzl, cllb, jffs, dw, bzsm) VALUES (:clmcgg, "
            ":pyzjh, :dj1, :dj2, :tldj, :clbz, :drq, :xhgg, :jiid, :fid, :fid2, :fid3, :fid4, :fid5, :fid6, "
            ":fid7, :fid8, :clbh, :zdclbh, :xcmmzl, :cllb, :jffs, :dw, :bzsm)"));
        bindEditable(q, r);
        q.bindValue(QStringLiteral(":pyzjh"), r.pyzjh);
        q.bindValue(QStringLiteral(":jiid"), r.jiid);
        q.bindValue(QStringLiteral(":fid"), r.fid);
        // up[0] goes to :fid2 and up[6] to :fid8; fid itself is the parent and is bound above.
        for (int i = 0; i < 7; ++i)
            q.bindValue(QStringLiteral(":fid%1").arg(i + 2), up[static_cast<size_t>(i)]);
        q.bindValue(QStringLiteral(":clbh"), r.clbh);
        q.bindValue(QStringLiteral(":zdclbh"), r.zdclbh);
        q.bindValue(QStringLiteral(":xcmmzl"), r.xcmmzl);
        q.bindValue(QStringLiteral(":cllb"), r.cllb);
        if (q.exec()) {
            iid = q.lastInsertId().toInt();
            // Without an id from the driver the row just written is looked up by its code, within
            // the same transaction.
            if (iid == 0)
                iid = iidByCode(r.clbh);
            if (iid == 0)
                iid = -1;   // written; a code-less row has no key to look it up by
        } else {
            m_error = DbAccess::writeFailed(m_db, q.lastError());
        }
    }
    // iid doubles as the success flag: any value but 0 is passed on as success, and -1 reaches the
    // caller as written without a known key.
    return SqlDialect::finishTransaction(m_db, iid != 0, &m_error) ? iid : 0;
}

bool MaterialStore::update(int iid, const Record &typed, const Picture &picture)
{
    Record r = typed;
    if (!fitTexts(r))
        return false;
    if (!m_db.transaction()) {
        m_error = DbAccess::writeFailed(m_db, m_db.lastError());
        return false;
    }
    bool ok = addPicture(r, picture);
    if (ok) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("UPDATE g_ycljgb SET dj1 = :dj1, dj2 = :dj2, tldj = :tldj, clbz = :clbz, "
                                 "drq = :drq, clmcgg = :clmcgg, xhgg = :xhgg, jffs = :jffs, dw = :dw, "
                                 "bzsm = :bzsm WHERE iid = :iid"));
        bindEditable(q, r);
        q.bindValue(QStringLiteral(":iid"), iid);
        ok = q.exec();
        if (!ok)
            m_error = DbAccess::writeFailed(m_db, q.lastError());
    }
    return SqlDialect::finishTransaction(m_db, ok, &m_error);
}
