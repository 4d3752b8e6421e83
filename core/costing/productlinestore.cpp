#include "core/costing/productlinestore.h"
#include "core/files/importlayout.h"
#include "core/data/dbaccess.h"
#include "core/data/dbstore.h"
#include "core/data/numbertext.h"
#include "core/data/pinyin.h"
#include "core/data/rounding.h"
#include "core/data/rowbatch.h"
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {
using T = TableDesc::Type;

QList<TableDesc::Column> lineColumns()
{
    return {
        {QStringLiteral("wlbh"), T::Text, QStringLiteral("物料编号")},
        {QStringLiteral("wlmc"), T::Text, QStringLiteral("物料名称")},
        {QStringLiteral("pyzjh"), T::Text, QStringLiteral("拼音助记符")},
        {QStringLiteral("xh"), T::Text, QStringLiteral("型号")},
        {QStringLiteral("gg"), T::Text, QStringLiteral("规格")},
        {QStringLiteral("dw"), T::Text, QStringLiteral("单位")},
        {QStringLiteral("dj"), T::Number, QStringLiteral("单价")},
        {QStringLiteral("sl"), T::Number, QStringLiteral("数量")},
        {QStringLiteral("je"), T::Number, QStringLiteral("金额")},
        {QStringLiteral("drq"), T::DateTime, QStringLiteral("登记日期")},
        {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注")},
        {QStringLiteral("djh"), T::Text, QStringLiteral("单据号")},
    };
}

// An empty cell or a text that is no number counts as 0.
double cellNumber(const QString &text, int *notNumbers)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok && std::isfinite(v))
        return v;
    if (!text.isEmpty())
        ++*notNumbers;
    return 0;
}
}

const TableDesc &ProductLineStore::tableOf(Kind kind)
{
    static const TableDesc purchased(QStringLiteral("g_wgjmxb"), [] {
        QList<TableDesc::Column> c = lineColumns();
        c << TableDesc::Column{QStringLiteral("gysmc"), T::Text, QStringLiteral("供货商名称")}
          << TableDesc::Column{QStringLiteral("cpbh"), T::Text, QStringLiteral("产品编号")}
          << TableDesc::Column{QStringLiteral("cpmc"), T::Text, QStringLiteral("产品名称")};
        return c;
    }());
    static const TableDesc auxiliary(QStringLiteral("g_plmxb"), lineColumns());
    return kind == Kind::PurchasedParts ? purchased : auxiliary;
}

QString ProductLineStore::ownerColumn(Kind kind)
{
    return kind == Kind::PurchasedParts ? QStringLiteral("cpbh") : QStringLiteral("djh");
}

QString ProductLineStore::listSql(Kind kind)
{
    return tableOf(kind).selectSql({}, ownerColumn(kind) + QStringLiteral(" = :owner"), QStringLiteral("iid"));
}

ProductLineStore::ProductLineStore(QSqlDatabase db, Kind kind) : RecordStore(db, tableOf(kind)), m_kind(kind) {}

QSqlRecord ProductLineStore::record(int iid)
{
    fail(DbError());
    QSqlQuery q(database());
    if (!run(database(), q, table().selectSql({}, QStringLiteral("iid = :iid")), {{QStringLiteral(":iid"), iid}}))
        return {};
    return q.next() ? q.record() : QSqlRecord();
}

bool ProductLineStore::total(const QString &owner, double *sum)
{
    QSqlQuery q(database());
    if (!run(database(), q,
             QStringLiteral("SELECT SUM(je) FROM %1 WHERE %2 = :owner").arg(table().name(), ownerColumn(m_kind)),
             {{QStringLiteral(":owner"), owner}}))
        return false;
    q.next();                       // an aggregate gives one row
    *sum = q.value(0).toDouble();   // NULL without lines: 0
    return true;
}

ReferenceImport::Result ProductLineStore::importPurchasedParts(QSqlDatabase db, const ReferenceImport::Sheet &sheet,
                                                               const QDate &day, const std::function<void(int)> &progress)
{
    const auto at = [](const char *field) {
        return ImportLayout::column(ImportLayout::Import::ProductPurchasedParts, QLatin1String(field));
    };
    const int lastColumn = int(ImportLayout::of(ImportLayout::Import::ProductPurchasedParts).columns.size()) - 1;
    ReferenceImport::Result result;
    ProductLineStore store(db, Kind::PurchasedParts);
    DbStatement::Prepared remove(
        db, QStringLiteral("DELETE FROM g_wgjmxb WHERE cpbh = :cpbh AND wlmc = :wlmc AND wlbh = :wlbh"));
    RowBatchWriter writer(db, 250, RowBatchWriter::Strategy::SavepointPerRow);
    const QDateTime when(day, QTime(0, 0));
    for (int row = 1; row < sheet.rowCount; ++row) {
        const auto cellAt = [&](int c) { return DbAccess::clean(sheet.cell(row, c).trimmed()); };
        const auto cell = [&](const char *field) { return cellAt(at(field)); };
        QVariantMap v;
        v[QStringLiteral("wlbh")] = cell("wlbh");
        v[QStringLiteral("wlmc")] = cell("wlmc");
        v[QStringLiteral("cpbh")] = cell("cpbh");
        if (v[QStringLiteral("wlmc")].toString().isEmpty() || v[QStringLiteral("cpbh")].toString().isEmpty()) {
            bool blank = true;
            for (int c = 0; c <= lastColumn && blank; ++c)
                blank = cellAt(c).isEmpty();
            if (!blank)
                ++result.skipped;
            continue;
        }
        if (progress)
            progress(row + 1);
        const double sl = cellNumber(cell("sl"), &result.notNumbers);
        const double dj = cellNumber(cell("dj"), &result.notNumbers);
        v[QStringLiteral("pyzjh")] = pyzjh(v[QStringLiteral("wlmc")].toString());
        v[QStringLiteral("xh")] = QString();
        v[QStringLiteral("gg")] = cell("gg");
        v[QStringLiteral("dw")] = cell("dw");
        v[QStringLiteral("dj")] = dj;
        v[QStringLiteral("sl")] = sl;
        v[QStringLiteral("je")] = RoundDecimals(sl * dj, 3);
        v[QStringLiteral("drq")] = when;
        v[QStringLiteral("djh")] = QString();
        v[QStringLiteral("bzsm")] = cell("bzsm");
        v[QStringLiteral("cpmc")] = QString();
        v[QStringLiteral("gysmc")] = cell("gysmc");
        writer.write(row + 1, [&, v](DbError *error) {
            const QVariantMap same{{QStringLiteral(":cpbh"), v.value(QStringLiteral("cpbh"))},
                                   {QStringLiteral(":wlmc"), v.value(QStringLiteral("wlmc"))},
                                   {QStringLiteral(":wlbh"), v.value(QStringLiteral("wlbh"))}};
            if (!remove.run(same, error))
                return false;
            if (store.insertRow(v) == 0) {
                *error = store.lastDbError();   // a text too long is refused before the database sees it
                return false;
            }
            return true;
        });
    }
    writer.finish();
    result.imported = writer.written();
    for (const RowBatchWriter::Failure &f : writer.failures())
        result.failed << qMakePair(f.row, f.error.message());
    std::sort(result.failed.begin(), result.failed.end());
    result.skipped += int(result.failed.size());
    return result;
}
