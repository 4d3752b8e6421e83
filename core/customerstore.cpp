#include "core/customerstore.h"
#include "core/categoryfiling.h"
#include "core/docnumbers.h"
#include "core/pinyin.h"
#include "core/rowbatch.h"
#include "core/sqldialect.h"
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

struct Column {
    const char *name;
    int length;
    const char *caption;
};
// the widths of the schema, with the captions the editor gives the fields
const Column Columns[] = {
    {"khbh", 30, "客户编号"},  {"khmc", 100, "客户名称"}, {"khdz", 200, "客户地址"},
    {"lxr", 50, "联系人"},     {"lxdh", 50, "联系电话"},  {"czhm", 50, "传真号"},
    {"bzsm", 255, "备注说明"}, {"khyh", 100, "开户银行"}, {"gszh", 50, "公司账号"},
    {"gssh", 50, "税号"},      {"zdkhbh", 10, "自动编号"}, {"lb", 100, "类别名称"},
};

const Column *columnOf(const QString &name)
{
    for (const Column &c : Columns)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

CustomerStore::ListQuery listWhere(const QSqlDatabase &db, const QString &text, bool telephone,
                                   const QString &order)
{
    const QString like = SqlDialect::likeOperator(db);
    CustomerStore::ListQuery q;
    q.sql = QStringLiteral("SELECT %1 FROM dd_khmcb WHERE khbh %2 :khbh OR khmc %2 :khmc OR pyzjh %2 :pyzjh")
                .arg(CustomerStore::ListColumns, like);
    if (telephone)
        q.sql += QStringLiteral(" OR lxdh %1 :lxdh").arg(like);
    q.sql += QStringLiteral(" ORDER BY ") + order;
    const QString contains = QLatin1Char('%') + text + QLatin1Char('%');
    q.values = {{QStringLiteral(":khbh"), text + QLatin1Char('%')},
                {QStringLiteral(":khmc"), contains},
                {QStringLiteral(":pyzjh"), contains}};
    if (telephone)
        q.values.insert(QStringLiteral(":lxdh"), contains);
    return q;
}

} // namespace

int CustomerStore::maxLength(const QString &column)
{
    const Column *c = columnOf(column);
    return c ? c->length : 0;
}

CustomerStore::ListQuery CustomerStore::search(const QSqlDatabase &db, const QString &text)
{
    return listWhere(db, text, false, QStringLiteral("khbh, khmc"));
}

CustomerStore::ListQuery CustomerStore::pickSearch(const QSqlDatabase &db, const QString &text)
{
    return listWhere(db, text, true, QStringLiteral("khmc, iid"));
}

CustomerStore::ListQuery CustomerStore::allByName()
{
    return {QStringLiteral("SELECT %1 FROM dd_khmcb ORDER BY khmc, iid").arg(ListColumns), {}};
}

CustomerStore::CustomerStore(QSqlDatabase db) : m_db(db) {}

bool CustomerStore::fail(Failure f, const QString &detail) const
{
    m_failure = f;
    m_detail = detail;
    return false;
}

QString CustomerStore::lastFailureText() const
{
    switch (m_failure) {
    case Failure::None:
        return QString();
    case Failure::CodeEmpty:
        return QStringLiteral("客户编号不能为空！");
    case Failure::NameEmpty:
        return QStringLiteral("客户名称不能为空！");
    case Failure::CodeTaken:
        return QStringLiteral("客户编号“%1”已被其他客户使用，请换一个编号。").arg(m_detail);
    case Failure::TooLong: {
        const Column *c = columnOf(m_detail);
        return QStringLiteral("%1不能超过%2个字符。")
            .arg(QString::fromUtf8(c ? c->caption : "")).arg(c ? c->length : 0);
    }
    case Failure::Missing:
        return QStringLiteral("这个客户已被删除，没有保存。");
    case Failure::Database:
        break;
    }
    return QStringLiteral("客户资料没有保存：数据库拒绝了写入或连接已断开。");
}

bool CustomerStore::checkLengths(const Record &r) const
{
    const QList<QPair<const char *, const QString *>> fields{
        {"khbh", &r.khbh}, {"khmc", &r.khmc}, {"khdz", &r.khdz}, {"lxr", &r.lxr},   {"lxdh", &r.lxdh},
        {"czhm", &r.czhm}, {"bzsm", &r.bzsm}, {"khyh", &r.khyh}, {"gszh", &r.gszh}, {"gssh", &r.gssh},
        {"zdkhbh", &r.zdkhbh}};
    if (r.khbh.isEmpty())
        return fail(Failure::CodeEmpty);
    if (r.khmc.isEmpty())
        return fail(Failure::NameEmpty);
    for (const auto &f : fields)
        if (f.second->size() > maxLength(QLatin1String(f.first)))
            return fail(Failure::TooLong, QLatin1String(f.first));
    return true;
}

int CustomerStore::iidByCode(const QString &khbh) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT iid FROM dd_khmcb WHERE khbh = :khbh"));
    q.bindValue(QStringLiteral(":khbh"), khbh);
    if (!q.exec()) {
        m_error = q.lastError().text();
        fail(Failure::Database);
        return -1;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

bool CustomerStore::load(int iid, Record *r) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT khbh, khmc, khdz, lxr, lxdh, czhm, bzsm, khyh, gszh, gssh, zdkhbh "
                             "FROM dd_khmcb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return fail(Failure::Database);
    }
    if (!q.next())
        return fail(Failure::Missing);
    QString *fields[] = {&r->khbh, &r->khmc, &r->khdz, &r->lxr,  &r->lxdh,  &r->czhm,
                         &r->bzsm, &r->khyh, &r->gszh, &r->gssh, &r->zdkhbh};
    int i = 0;
    for (QString *f : fields)
        *f = q.value(i++).toString();
    return true;
}

int CustomerStore::count() const
{
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("SELECT count(*) FROM dd_khmcb")) && q.next())
        return q.value(0).toInt();
    m_error = q.lastError().text();
    return -1;
}

int CustomerStore::insert(const Record &r, const QString &lb, int jiid)
{
    m_failure = Failure::None;
    if (!checkLengths(r))
        return 0;
    if (lb.size() > maxLength(QStringLiteral("lb"))) {
        fail(Failure::TooLong, QStringLiteral("lb"));
        return 0;
    }
    const int existing = iidByCode(r.khbh);
    if (existing > 0)
        fail(Failure::CodeTaken, r.khbh);
    if (existing != 0)
        return 0;
    const TCategoryFiling filing = CategoryFilingOf(m_db, CategoryTable, jiid);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
        "INSERT INTO dd_khmcb (khbh, khmc, pyzjh, khdz, lxr, lxdh, czhm, bzsm, khyh, gszh, gssh, jf, zdkhbh, "
        "lb, jiid, fid, fid2, fid3, fid4, fid5, fid6, fid7, fid8) VALUES (:khbh, :khmc, :pyzjh, :khdz, :lxr, "
        ":lxdh, :czhm, :bzsm, :khyh, :gszh, :gssh, 0, :zdkhbh, :lb, :jiid, :fid, :fid2, :fid3, :fid4, :fid5, "
        ":fid6, :fid7, :fid8)"));
    q.bindValue(QStringLiteral(":khbh"), r.khbh);
    q.bindValue(QStringLiteral(":khmc"), r.khmc);
    q.bindValue(QStringLiteral(":pyzjh"), pyzjh(r.khmc));
    q.bindValue(QStringLiteral(":khdz"), r.khdz);
    q.bindValue(QStringLiteral(":lxr"), r.lxr);
    q.bindValue(QStringLiteral(":lxdh"), r.lxdh);
    q.bindValue(QStringLiteral(":czhm"), r.czhm);
    q.bindValue(QStringLiteral(":bzsm"), r.bzsm);
    q.bindValue(QStringLiteral(":khyh"), r.khyh);
    q.bindValue(QStringLiteral(":gszh"), r.gszh);
    q.bindValue(QStringLiteral(":gssh"), r.gssh);
    q.bindValue(QStringLiteral(":zdkhbh"), r.zdkhbh);
    q.bindValue(QStringLiteral(":lb"), lb);
    filing.bindTo(q);
    if (!q.exec()) {
        m_error = q.lastError().text();
        // another desk may have saved the same code since the look-up
        fail(iidByCode(r.khbh) > 0 ? Failure::CodeTaken : Failure::Database, r.khbh);
        return 0;
    }
    const int iid = q.lastInsertId().toInt();
    return iid > 0 ? iid : iidByCode(r.khbh);
}

bool CustomerStore::update(int iid, const Record &r)
{
    m_failure = Failure::None;
    if (!checkLengths(r))
        return false;
    const int owner = iidByCode(r.khbh);
    if (owner < 0)
        return false;
    if (owner > 0 && owner != iid)
        return fail(Failure::CodeTaken, r.khbh);
    // the generated number is kept unless a new one comes with the save
    QString sql = QStringLiteral("UPDATE dd_khmcb SET khbh = :khbh, khmc = :khmc, pyzjh = :pyzjh, khdz = :khdz, "
                                 "lxr = :lxr, lxdh = :lxdh, czhm = :czhm, bzsm = :bzsm");
    if (!r.zdkhbh.isEmpty())
        sql += QStringLiteral(", zdkhbh = :zdkhbh");
    sql += QStringLiteral(" WHERE iid = :iid");
    QSqlQuery q(m_db);
    q.prepare(sql);
    q.bindValue(QStringLiteral(":khbh"), r.khbh);
    q.bindValue(QStringLiteral(":khmc"), r.khmc);
    q.bindValue(QStringLiteral(":pyzjh"), pyzjh(r.khmc));
    q.bindValue(QStringLiteral(":khdz"), r.khdz);
    q.bindValue(QStringLiteral(":lxr"), r.lxr);
    q.bindValue(QStringLiteral(":lxdh"), r.lxdh);
    q.bindValue(QStringLiteral(":czhm"), r.czhm);
    q.bindValue(QStringLiteral(":bzsm"), r.bzsm);
    if (!r.zdkhbh.isEmpty())
        q.bindValue(QStringLiteral(":zdkhbh"), r.zdkhbh);
    q.bindValue(QStringLiteral(":iid"), iid);
    if (!q.exec()) {
        m_error = q.lastError().text();
        const int now = iidByCode(r.khbh);
        return fail(now > 0 && now != iid ? Failure::CodeTaken : Failure::Database, r.khbh);
    }
    if (q.numRowsAffected() == 0)
        return fail(Failure::Missing);
    return true;
}

bool CustomerStore::remove(int iid)
{
    m_failure = Failure::None;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM dd_khmcb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (q.exec())
        return true;   // already gone is gone
    m_error = q.lastError().text();
    return fail(Failure::Database);
}

QString CustomerStore::proposeCode() const
{
    m_failure = Failure::None;
    QString code = NewCustomerCode(m_db);
    if (code.isEmpty()) {
        m_error = DocNumbers::lastError();
        fail(Failure::Database);
        return QString();
    }
    // numbers come from the generated column; a code typed by hand may already use one
    for (;;) {
        const int owner = iidByCode(code);
        if (owner < 0)
            return QString();
        if (owner == 0)
            return code;
        code = QString::number(code.toLongLong() + 1).rightJustified(5, QLatin1Char('0'));
    }
}

bool CustomerStore::importOne(const ImportRow &row, const QString &lb, const TCategoryFiling &filing,
                              bool *inserted)
{
    Record r;
    r.khbh = row.khbh;
    r.khmc = row.khmc;
    r.khdz = row.khdz;
    r.lxr = row.lxr;
    r.lxdh = row.lxdh;
    r.bzsm = row.bzsm;
    if (!checkLengths(r))
        return false;
    const int iid = iidByCode(r.khbh);
    if (iid < 0)
        return false;
    QSqlQuery q(m_db);
    if (iid > 0) {
        // only what the sheet carries; fax, bank, account, tax number, points stay
        q.prepare(QStringLiteral("UPDATE dd_khmcb SET khmc = :khmc, pyzjh = :pyzjh, khdz = :khdz, lxr = :lxr, "
                                 "lxdh = :lxdh, bzsm = :bzsm WHERE iid = :iid"));
        q.bindValue(QStringLiteral(":iid"), iid);
    } else {
        q.prepare(QStringLiteral(
            "INSERT INTO dd_khmcb (khbh, khmc, pyzjh, khdz, lxr, lxdh, bzsm, czhm, khyh, gszh, gssh, lb, jiid, "
            "fid, fid2, fid3, fid4, fid5, fid6, fid7, fid8) VALUES (:khbh, :khmc, :pyzjh, :khdz, :lxr, :lxdh, "
            ":bzsm, '', '', '', '', :lb, :jiid, :fid, :fid2, :fid3, :fid4, :fid5, :fid6, :fid7, :fid8)"));
        q.bindValue(QStringLiteral(":khbh"), r.khbh);
        q.bindValue(QStringLiteral(":lb"), lb);
        filing.bindTo(q);
    }
    q.bindValue(QStringLiteral(":khmc"), r.khmc);
    q.bindValue(QStringLiteral(":pyzjh"), pyzjh(r.khmc));
    q.bindValue(QStringLiteral(":khdz"), r.khdz);
    q.bindValue(QStringLiteral(":lxr"), r.lxr);
    q.bindValue(QStringLiteral(":lxdh"), r.lxdh);
    q.bindValue(QStringLiteral(":bzsm"), r.bzsm);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return fail(Failure::Database);
    }
    *inserted = iid == 0;
    return true;
}

CustomerStore::ImportResult CustomerStore::importRows(const QList<ImportRow> &rows, const QString &lb, int jiid,
                                                      const std::function<void(int)> &progress, int batchRows)
{
    ImportResult result;
    const TCategoryFiling filing = CategoryFilingOf(m_db, CategoryTable, jiid);
    const QString label = lb.left(maxLength(QStringLiteral("lb")));
    RowBatch batch(m_db, batchRows);
    int pendingInserted = 0, pendingUpdated = 0;
    int done = 0;
    for (const ImportRow &row : rows) {
        bool inserted = false;
        m_failure = Failure::None;
        const bool ok = batch.write([&] { return importOne(row, label, filing, &inserted); });
        if (batch.broken()) {
            m_error = batch.lastError();
            result.aborted = true;
            break;
        }
        if (ok) {
            ++(inserted ? pendingInserted : pendingUpdated);
        } else {
            ++result.failed;
            result.problems << QStringLiteral("第%1行：%2").arg(row.line).arg(lastFailureText());
        }
        if (batch.pending() == 0) {   // the transaction was committed
            result.inserted += pendingInserted;
            result.updated += pendingUpdated;
            pendingInserted = pendingUpdated = 0;
        }
        if (progress)
            progress(++done);
    }
    if (!result.aborted && batch.commit()) {
        result.inserted += pendingInserted;
        result.updated += pendingUpdated;
    } else {
        result.aborted = true;
        if (m_error.isEmpty())
            m_error = batch.lastError();
    }
    return result;
}
