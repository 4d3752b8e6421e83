/*
 * Describes the customer table, builds the queries that list it, and brings the customers of a
 * workbook into it. The import has two steps: readSheet() turns sheet rows into lists of texts,
 * and importRows() cleans and measures them and hands them to an ImportWriter one at a time. Both
 * go by importFields(): a text, its sheet column and its target column are matched by their
 * position in that list, so a change of its order reaches both steps. Saving a single customer is
 * left to RecordStore, which works from the description in table().
 */
#include "core/reference/customerstore.h"
#include "core/files/importlayout.h"
#include "core/lists/categoryfiling.h"
#include "core/data/dbaccess.h"
#include "core/data/dbstore.h"
#include "core/data/pinyin.h"
#include "core/files/importwriter.h"
#include <QHash>
#include <algorithm>

const TableDesc &CustomerStore::table()
{
    using T = TableDesc::Type;
    // Static because RecordStore keeps a reference to the description, not a copy, so it has to
    // outlive the stores built on it.
    static const TableDesc desc(QStringLiteral("dd_khmcb"),
                                TCategoryFiling::tableColumns({
                                    {QStringLiteral("khbh"), T::Text, QStringLiteral("客户编号")},
                                    {QStringLiteral("khmc"), T::Text, QStringLiteral("客户名称"), 200},
                                    {QStringLiteral("pyzjh"), T::Text, QStringLiteral("拼音助记符")},
                                    {QStringLiteral("khdz"), T::Text, QStringLiteral("客户地址"), 200},
                                    {QStringLiteral("lxr"), T::Text, QStringLiteral("联系人")},
                                    {QStringLiteral("lxdh"), T::Text, QStringLiteral("联系电话"), 120},
                                    {QStringLiteral("czhm"), T::Text, QStringLiteral("传真号"), 120},
                                    {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注说明"), 160},
                                    {QStringLiteral("khyh"), T::Text, QStringLiteral("开户银行")},
                                    {QStringLiteral("gszh"), T::Text, QStringLiteral("公司账号")},
                                    {QStringLiteral("gssh"), T::Text, QStringLiteral("税号")},
                                    {QStringLiteral("jf"), T::Number},
                                    {QStringLiteral("zdkhbh"), T::Text, QStringLiteral("自动编号")},
                                    {QStringLiteral("lb"), T::Text, QStringLiteral("类别名称")},
                                }));
    return desc;
}

TListSource CustomerStore::listSource()
{
    TListSource s;
    s.table = table().name();
    // A column named without a TMatch is searched for the text anywhere in it; the code has to
    // begin with it.
    s.search = {{QStringLiteral("khbh"), TMatch::StartsWith}, {QStringLiteral("khmc")}, {QStringLiteral("pyzjh")}};
    s.searchOrder = QStringLiteral("khbh, khmc");
    return s;
}

TListSource CustomerStore::pickSource()
{
    TListSource s = listSource();
    s.search << TSearchColumn{QStringLiteral("lxdh")};
    // Customers may share a name; iid then settles their order, so it is the same at each query.
    s.searchOrder = QStringLiteral("khmc, iid");
    return s;
}

TGridQuery CustomerStore::allByName(const TListSource &source)
{
    TListSource byName = source;
    // Set on a copy, so the caller's source keeps its own category order.
    byName.categoryOrder = QStringLiteral("khmc, iid");
    return ListQuery::all(byName);
}

CustomerStore::CustomerStore(QSqlDatabase db) : RecordStore(db, table()) {}

const QStringList &CustomerStore::importFields()
{
    // a field the table lacks, or one that is no text, stops the program here
    static const QStringList fields = [] {
        QStringList out;
        // Layout columns without a field are skipped, so a position in this list is not a sheet
        // column: the note is at position 5 here but stands in column J. readSheet() looks the
        // sheet column up for that reason.
        for (const ImportLayout::Column &c : ImportLayout::of(ImportLayout::Import::Customers).columns)
            if (!c.field.isEmpty()) {
                if (table().require(c.field).type != TableDesc::Type::Text)
                    qFatal("%s.%s is no text column", qPrintable(table().name()), qPrintable(c.field));
                out << c.field;
            }
        // value(0) gives an empty string for an empty list, so a layout without fields stops here
        // too.
        if (out.value(0) != QLatin1String("khbh"))   // the import's key comes first
            qFatal("the customer sheet does not begin with the code");
        return out;
    }();
    return fields;
}

namespace {
// Where the name stands in an import row: its mnemonic is written too, and a row without it
// is left out.
int nameAt()
{
    // Looked up once; with the code at 0 and the name next, this is 1. The check below keeps -1
    // from being used as an index.
    static const int at = int(CustomerStore::importFields().indexOf(QStringLiteral("khmc")));
    if (at < 0)
        qFatal("the customer sheet has no name");
    return at;
}
}

QList<CustomerStore::ImportRow> CustomerStore::readSheet(const ImportSheet &sheet)
{
    QList<int> cells;   // the sheet column of each field
    for (const QString &field : importFields())
        cells << ImportLayout::column(ImportLayout::Import::Customers, field);
    QList<ImportRow> rows;
    for (int r = 1; r < sheet.rowCount; ++r) {
        ImportRow row{r + 1, {}};
        row.texts.reserve(cells.size());
        for (int at : cells)
            row.texts << sheet.cell(r, at).trimmed();
        // texts[0] is the code because importFields() insists on khbh as its first field.
        if (!row.texts[0].isEmpty() && !row.texts[nameAt()].isEmpty())
            rows.append(row);
    }
    return rows;
}

// Texts cleaned as typed text is, and refused alike on both engines when longer than their
// columns, naming the field (SQLite would store any length).
DbError CustomerStore::fitTexts(ImportRow &row, const QHash<QString, int> &widths)
{
    const QStringList &fields = importFields();
    // A row with fewer texts than fields is filled up with null strings, which the loop turns into
    // empty text; longer rows are cut.
    row.texts.resize(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        QString &text = row.texts[i];
        text = DbAccess::clean(text);
        if (text.isNull())
            text = QLatin1String("");   // stored as empty text, never NULL
        // A column without a known width gives 0 and is not measured.
        const int width = widths.value(fields[i]);
        // Counted in code points, not UTF-16 units: a rare character stored as a surrogate pair
        // has size() 2 but counts as 1 against the width.
        if (width > 0 && text.toUcs4().size() > width)
            return DbError::tooLong(table().caption(fields[i]), width);
    }
    return {};
}

CustomerStore::ImportResult CustomerStore::importRows(const QList<ImportRow> &rows, const QString &lb, int jiid,
                                                      const ImportFeedback &feedback, int sheetRows)
{
    using T = TableDesc::Type;
    const TableDesc &t = table();
    // an existing customer gets only what the sheet carries: fax, bank, account, tax
    // number, points and category stay
    ImportWriter::Target target{t.name(), {}, 1, ImportWriter::Mode::UpdateOrInsert, {}};
    for (const QString &c : importFields())
        target.columns << ImportWriter::Column{c, t.type(c)};
    // The mnemonic comes after the import fields, and the values of each row must be put together
    // in the same order.
    target.columns << ImportWriter::Column{QStringLiteral("pyzjh"), T::Text};
    const QString none = QLatin1String("");
    for (const char *c : {"czhm", "khyh", "gszh", "gssh"})
        target.fixed << ImportWriter::Fixed{QLatin1String(c), T::Text, none};
    // A null caption would be bound as NULL, so it becomes empty text.
    target.fixed << ImportWriter::Fixed{QStringLiteral("lb"), T::Text, lb.isNull() ? none : lb};
    const QStringList filingColumns = TCategoryFiling::columns();
    const QVariantList nodes = CategoryFilingOf(database(), CategoryTable, jiid).values();
    // Names and values are paired by index, so columns() and values() have to agree in order and
    // length.
    for (int i = 0; i < filingColumns.size(); ++i)
        target.fixed << ImportWriter::Fixed{filingColumns[i], T::Integer, nodes[i]};

    const QHash<QString, int> widths = DbAccess::textWidths(database(), t.name());
    ImportResult result;
    // The total for the feedback is never below the last row's line: with sheetRows left at 0 and
    // a last line of 12 it is 12. The test for an empty list keeps last() from being called on
    // one.
    ImportWriter writer(database(), target, qMax(sheetRows, rows.isEmpty() ? 0 : rows.last().line), feedback);
    // A copy, because fitTexts() changes the texts in place.
    for (ImportRow row : rows) {
        // A false answer ends the loop, but finish() below still runs and fills the result for the
        // rows already handled.
        if (!writer.take(row.line))
            break;
        const DbError tooLong = fitTexts(row, widths);
        if (tooLong.isError()) {
            writer.refuse(row.line, tooLong.message());
            continue;
        }
        QVariantList values(row.texts.cbegin(), row.texts.cend());
        // Made after fitTexts(), so the mnemonic comes from the name as it is stored.
        values << pyzjh(row.texts[nameAt()]);
        writer.write(row.line, values);
    }
    writer.finish(&result);
    return result;
}
