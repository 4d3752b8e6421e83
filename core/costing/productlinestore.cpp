/*
 * Serves the two kinds of cost lines and imports purchased-part lines from a sheet. A shared
 * column list feeds both table descriptions; the kind picks the table and its owner column, and
 * the list, the single-line read and the sum all build their statements from that choice. The
 * import turns each sheet row into a value list in the order of the target's columns and passes it
 * to ImportWriter: take before a row is worked on, then write or refuse, and finish once at the
 * end.
 */
#include "core/costing/productlinestore.h"
#include "core/files/importlayout.h"
#include "core/data/dbaccess.h"
#include "core/data/dbstore.h"
#include "core/data/numbertext.h"
#include "core/data/pinyin.h"
#include "core/data/rounding.h"
#include "core/data/sqldialect.h"
#include "core/files/importwriter.h"
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {
using T = TableDesc::Type;

// Both tables share these columns; the purchased parts append three more to their copy.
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
    // The text "inf" or "nan" converts with ok set, so finiteness is tested as well; otherwise it
    // would spread into the amount.
    if (ok && std::isfinite(v))
        return v;
    // An empty cell is a plain 0; only a filled one that can't be read raises the caller's
    // counter, which must not be null.
    if (!text.isEmpty())
        ++*notNumbers;
    return 0;
}
}

const TableDesc &ProductLineStore::tableOf(Kind kind)
{
    // Built once on first use and kept until the program ends, so the reference handed to the base
    // class stays valid.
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
    // The column name is joined into the text because a name can't be bound; it comes only from
    // the fixed pair in ownerColumn, while the owner's value is bound.
    return tableOf(kind).selectSql({}, ownerColumn(kind) + QStringLiteral(" = :owner"), QStringLiteral("iid"));
}

ProductLineStore::ProductLineStore(QSqlDatabase db, Kind kind) : RecordStore(db, tableOf(kind)), m_kind(kind) {}

QSqlRecord ProductLineStore::record(int iid)
{
    // Clears the kept error first, so that an empty record without an error means the line is
    // gone.
    fail(DbError());
    QSqlQuery q(database());
    if (!run(database(), q, table().selectSql({}, QStringLiteral("iid = :iid")), {{QStringLiteral(":iid"), iid}}))
        return {};
    return q.next() ? q.record() : QSqlRecord();
}

bool ProductLineStore::total(const QString &owner, double *sum)
{
    // On failure *sum is left as the caller had it.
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
                                                               const QDate &day, const ImportFeedback &feedback)
{
    // Column positions are looked up by field name in the import layout, so moving a sheet column
    // is a change there and not here.
    const auto at = [](const char *field) {
        return ImportLayout::column(ImportLayout::Import::ProductPurchasedParts, QLatin1String(field));
    };
    const int lastColumn = int(ImportLayout::of(ImportLayout::Import::ProductPurchasedParts).columns.size()) - 1;
    const TableDesc &t = tableOf(Kind::PurchasedParts);
    // the key first, in the order of the table's index on it
    const QStringList texts{QStringLiteral("cpbh"),  QStringLiteral("wlmc"), QStringLiteral("wlbh"),
                            QStringLiteral("pyzjh"), QStringLiteral("gg"),   QStringLiteral("dw"),
                            QStringLiteral("bzsm"),  QStringLiteral("gysmc")};
    ImportWriter::Target target{t.name(), {}, 3, ImportWriter::Mode::Replace, {}};
    for (const QString &c : texts)
        target.columns << ImportWriter::Column{c, T::Text};
    // The numbers follow the eight texts; the values appended at the end of the row loop must keep
    // this order of dj, sl, je.
    for (const char *c : {"dj", "sl", "je"})
        target.columns << ImportWriter::Column{QLatin1String(c), T::Number};
    const QString none = QLatin1String("");
    target.fixed = {{QStringLiteral("xh"), T::Text, none},
                    {QStringLiteral("drq"), T::DateTime, SqlDialect::toDb(db, day)},
                    {QStringLiteral("djh"), T::Text, none},
                    {QStringLiteral("cpmc"), T::Text, none}};
    // Read once for the whole import; the names in texts are lower case, as the keys of this table
    // of widths are.
    const QHash<QString, int> widths = DbAccess::textWidths(db, t.name());
    ReferenceImport::Result result;
    ImportWriter writer(db, target, sheet.rowCount, feedback);
    // Index 0 holds the headings. The writer is given row + 1, so index 1 is reported as sheet row
    // 2.
    for (int row = 1; row < sheet.rowCount; ++row) {
        const auto cellAt = [&](int c) { return DbAccess::clean(sheet.cell(row, c).trimmed()); };
        const auto cell = [&](const char *field) { return cellAt(at(field)); };
        const QString wlmc = cell("wlmc"), cpbh = cell("cpbh");
        if (wlmc.isEmpty() || cpbh.isEmpty()) {
            // A row without its key is counted as skipped only when some other layout column is
            // filled; a wholly blank row passes silently.
            bool blank = true;
            for (int c = 0; c <= lastColumn && blank; ++c)
                blank = cellAt(c).isEmpty();
            if (!blank)
                ++result.skipped;
            continue;
        }
        // A false answer ends the loop, yet finish below still runs and fills the result.
        if (!writer.take(row + 1))
            break;
        const double sl = cellNumber(cell("sl"), &result.notNumbers);
        const double dj = cellNumber(cell("dj"), &result.notNumbers);
        // Same order as texts, since the width check pairs the two by index.
        QVariantList values{cpbh, wlmc, cell("wlbh"), pyzjh(wlmc), cell("gg"), cell("dw"), cell("bzsm"), cell("gysmc")};
        // a text too long is refused alike on both engines, naming the field
        QString tooLong;
        for (int i = 0; i < texts.size() && tooLong.isEmpty(); ++i) {
            QString text = values[i].toString();
            if (text.isNull())
                values[i] = text = none;
            // A column without a declared width yields 0 and isn't checked. Length is counted in
            // code points, so a character stored as two UTF-16 units counts as one.
            const int width = widths.value(texts[i]);
            if (width > 0 && text.toUcs4().size() > width)
                tooLong = DbError::tooLong(t.caption(texts[i]), width).message();
        }
        if (!tooLong.isEmpty()) {
            writer.refuse(row + 1, tooLong);
            continue;
        }
        // The amount is worked out here and not read from the sheet: quantity 2.5 at 1.3333 is
        // 3.33325 and is stored as 3.333.
        values << dj << sl << RoundDecimals(sl * dj, 3);
        writer.write(row + 1, values);
    }
    writer.finish(&result);
    return result;
}
