/*
 * Finds, inserts and updates the parts of g_wgjb and describes the table for the lookup list.
 * Insert and update both fit the texts on a copy of the record and bind the editable columns
 * through one helper. Beyond that, the insert files the part under a category and writes its
 * supplier, joined in one transaction, while the update is a single statement. Failures leave
 * their reason in m_error.
 */
#include "core/purchasedpartstore.h"
#include "core/categoryfiling.h"
#include "core/dbaccess.h"
#include "core/sqldialect.h"
#include "core/supplierstore.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

TListSource PurchasedPartStore::source()
{
    TListSource s;
    s.table = QStringLiteral("g_wgjb");
    s.search = {{QStringLiteral("wlbh")}, {QStringLiteral("wlmc")}, {QStringLiteral("pyzjh")}};
    s.searchOrder = QStringLiteral("wlbh, wlmc");
    // The same column that insert() fills with the category's caption.
    s.captionCopy = QStringLiteral("wgjlb");
    return s;
}

PurchasedPartStore::PurchasedPartStore(QSqlDatabase db) : m_db(db) {}

int PurchasedPartStore::iidByCode(const QString &wlbh)
{
    m_error = DbError();
    // Answered without a query, so a row stored with an empty code is never reported as a match.
    if (wlbh.isEmpty())
        return 0;
    QSqlQuery q(m_db);
    const bool ok = DbAccess::read(m_db, q, [&](QSqlQuery &r) {
        r.prepare(QStringLiteral("SELECT iid FROM g_wgjb WHERE wlbh = :wlbh"));
        r.bindValue(QStringLiteral(":wlbh"), wlbh);
    }, &m_error);
    // The separate value keeps a failed lookup from passing for a free code. Callers must test for
    // greater than 0, because -1 also counts as true.
    if (!ok)
        return -1;
    return q.next() ? q.value(0).toInt() : 0;
}

bool PurchasedPartStore::fitTexts(Record &r, QString *caption)
{
    // The caption is not part of the record, so it comes in by its own pointer and is fitted to
    // wgjlb together with the other texts. The assignment also clears the error of an earlier
    // call.
    m_error = DbAccess::fitTexts(m_db, QStringLiteral("g_wgjb"),
                                 {{QStringLiteral("wlbh"), QStringLiteral("物料编号"), &r.wlbh},
                                  {QStringLiteral("wlmc"), QStringLiteral("物料名称"), &r.wlmc},
                                  {QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), &r.pyzjh},
                                  {QStringLiteral("xh"), QStringLiteral("型号规格"), &r.xh},
                                  {QStringLiteral("gg"), QStringLiteral("规格"), &r.gg},
                                  {QStringLiteral("dw"), QStringLiteral("计量单位"), &r.dw},
                                  {QStringLiteral("gysmc"), QStringLiteral("供应商名称"), &r.gysmc},
                                  {QStringLiteral("lxr"), QStringLiteral("联系人"), &r.lxr},
                                  {QStringLiteral("lxdh"), QStringLiteral("联系电话"), &r.lxdh},
                                  {QStringLiteral("czhm"), QStringLiteral("传真号码"), &r.czhm},
                                  {QStringLiteral("zdbh"), QStringLiteral("自动生成编号"), &r.zdbh},
                                  {QStringLiteral("wgjlb"), QStringLiteral("类别名称"), caption}});
    return !m_error.isError();
}

namespace {
// The columns an edit may change; the insert writes them too.
void bindOwn(QSqlQuery &q, const QSqlDatabase &db, const PurchasedPartStore::Record &r)
{
    // Each placeholder bound here must occur in both statements. The code, the caption and the
    // generated number are missing on purpose: insert() binds them itself and update() leaves them
    // as stored.
    q.bindValue(QStringLiteral(":wlmc"), r.wlmc);
    q.bindValue(QStringLiteral(":pyzjh"), r.pyzjh);
    q.bindValue(QStringLiteral(":xh"), r.xh);
    q.bindValue(QStringLiteral(":gg"), r.gg);
    q.bindValue(QStringLiteral(":dw"), r.dw);
    q.bindValue(QStringLiteral(":dj"), r.dj);
    q.bindValue(QStringLiteral(":gysmc"), r.gysmc);
    q.bindValue(QStringLiteral(":lxr"), r.lxr);
    q.bindValue(QStringLiteral(":lxdh"), r.lxdh);
    q.bindValue(QStringLiteral(":czhm"), r.czhm);
    q.bindValue(QStringLiteral(":drq"), SqlDialect::toDb(db, r.drq));
}
}

int PurchasedPartStore::insert(const Record &typed, int nodeId, const QString &typedCaption)
{
    Record r = typed;
    QString caption = typedCaption;
    if (!fitTexts(r, &caption))
        return 0;
    // Looked up before the transaction starts. It supplies jiid and fid to fid8, which nothing
    // else in this method binds.
    const TCategoryFiling filing = CategoryFilingOf(m_db, CategoryTable, nodeId);
    QSqlError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = DbAccess::writeFailed(m_db, begun);
        return 0;
    }
    // Doubles as the success flag: it stays 0 through each failing step, and the transaction is
    // ended as successful only when it is above 0.
    int iid = 0;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO g_wgjb (wlbh, wlmc, pyzjh, xh, gg, dw, dj, gysmc, lxr, lxdh, czhm, drq, "
                             "wgjlb, zdbh, jiid, fid, fid2, fid3, fid4, fid5, fid6, fid7, fid8) VALUES (:wlbh, "
                             ":wlmc, :pyzjh, :xh, :gg, :dw, :dj, :gysmc, :lxr, :lxdh, :czhm, :drq, :wgjlb, :zdbh, "
                             ":jiid, :fid, :fid2, :fid3, :fid4, :fid5, :fid6, :fid7, :fid8)"));
    q.bindValue(QStringLiteral(":wlbh"), r.wlbh);
    bindOwn(q, m_db, r);
    q.bindValue(QStringLiteral(":wgjlb"), caption);
    q.bindValue(QStringLiteral(":zdbh"), r.zdbh);
    filing.bindTo(q);
    if (q.exec()) {
        SupplierStore suppliers(m_db);
        // Runs on the same connection and so inside the open transaction; if the supplier cannot
        // be written, the part is not kept either. It receives the fitted texts, not the typed
        // ones.
        if (suppliers.upsert({r.gysmc, r.lxr, r.lxdh, r.czhm})) {
            iid = q.lastInsertId().toInt();
            // A driver that reports no id gives an invalid value, which toInt() turns into 0. The
            // row is then looked up by its code, which works before the commit because the same
            // connection sees its own insert.
            if (iid <= 0) {
                QSqlQuery k(m_db);
                k.prepare(QStringLiteral("SELECT iid FROM g_wgjb WHERE wlbh = :wlbh"));
                k.bindValue(QStringLiteral(":wlbh"), r.wlbh);
                iid = k.exec() && k.next() ? k.value(0).toInt() : 0;
                // A lookup that ran but found no row has no driver error to pass on, so it gets a
                // message of its own.
                if (iid <= 0)
                    m_error = k.lastError().isValid() ? DbAccess::writeFailed(m_db, k.lastError())
                                                      : DbError::failure(QStringLiteral("新增的记录没有找到。"));
            }
        } else {
            m_error = suppliers.lastDbError();
        }
    } else {
        m_error = DbAccess::writeFailed(m_db, q.lastError());
    }
    // An id above 0 is not enough: if ending the transaction fails, the caller still gets 0.
    return SqlDialect::finishTransaction(m_db, iid > 0, &m_error) ? iid : 0;
}

bool PurchasedPartStore::update(int iid, const Record &typed)
{
    Record r = typed;
    // Only fills the place fitTexts() asks for; the update does not write wgjlb.
    QString caption;
    if (!fitTexts(r, &caption))
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE g_wgjb SET wlmc = :wlmc, pyzjh = :pyzjh, xh = :xh, gg = :gg, dw = :dw, dj = :dj, "
                             "gysmc = :gysmc, lxr = :lxr, lxdh = :lxdh, czhm = :czhm, drq = :drq WHERE iid = :iid"));
    // The code and generated number in the record are ignored here, so changing them in the
    // editor's copy has no effect on the row.
    bindOwn(q, m_db, r);
    q.bindValue(QStringLiteral(":iid"), iid);
    if (!q.exec()) {
        m_error = DbAccess::writeFailed(m_db, q.lastError());
        return false;
    }
    // An update whose iid matches nothing is no SQL error, so a row deleted in the meantime shows
    // only in the count.
    if (q.numRowsAffected() == 0) {
        m_error = DbError::failure(QStringLiteral("这条记录已不存在（可能已被其他用户删除），没有保存。"));
        return false;
    }
    return true;
}
