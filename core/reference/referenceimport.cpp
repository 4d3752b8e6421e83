/*
 * Copies the rows of a prepared sheet into one of five reference tables. layoutOf() joins a list's
 * table with its sheet layout into a Layout, and run() turns that into the writer's target and
 * then reads each row cell by cell. The values of a row have no names, only positions: they must
 * be appended in the very order in which target.columns was filled, with the mnemonic last. Rows
 * without a key are dropped here, over-long ones are refused, and the rest go to ImportWriter.
 */
#include "core/reference/referenceimport.h"
#include "core/data/dbaccess.h"
#include "core/files/importlayout.h"
#include "core/data/pinyin.h"
#include "core/data/sqldialect.h"
#include "core/files/importwriter.h"
#include "core/reference/materialstore.h"
#include "core/reference/processstore.h"
#include "core/reference/processtermstore.h"
#include "core/reference/purchasedpartstore.h"
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <cmath>

namespace {

enum class Cell { Text, Number, Flag };

struct Column {
    QString name;
    Cell kind;
    int at;   // the sheet column it is read from
};

// The columns the import reads, in the order of the sheet layout; the first `keys` of them
// identify the row.
struct Layout {
    const TableDesc *table;
    QList<Column> columns;
    int keys;
    // An index into `columns`, not a sheet column; the two differ once the sheet has a column
    // without a field.
    int mnemonicOf;   // the column whose mnemonic goes into pyzjh; -1: pyzjh empty text; -2: none
    bool dated;       // drq takes the import's day
};

// How a cell is read follows from its column's type; a field the table lacks stops here.
Cell kindOf(const TableDesc &table, const QString &field)
{
    switch (table.require(field).type) {
    case TableDesc::Type::Number:
        return Cell::Number;
    case TableDesc::Type::Bool:
        return Cell::Flag;
    case TableDesc::Type::Text:
        return Cell::Text;
    case TableDesc::Type::Integer:
    case TableDesc::Type::DateTime:
    case TableDesc::Type::Bytes:
        break;
    }
    // Integer, DateTime and Bytes columns end up here. qFatal() ends the program, so a layout
    // naming such a column shows on the first import of its list instead of storing a wrongly
    // converted value.
    qFatal("%s.%s is no column a sheet fills", qPrintable(table.name()), qPrintable(field));
}

Layout layoutOf(ReferenceImport::List list)
{
    using L = ReferenceImport::List;
    using I = ImportLayout::Import;
    Layout l;
    I sheet = I::TermsList;
    const TableDesc *table = &ReferenceImport::tableOf(list);
    switch (list) {
    case L::Materials:
        l = {table, {}, 2, 0, true};
        sheet = I::Materials;
        break;
    case L::Processes:
        l = {table, {}, 1, 0, true};
        sheet = I::Processes;
        break;
    case L::PurchasedParts:
        // The first column is the part code, so the mnemonic is made from the second one, index 1.
        l = {table, {}, 1, 1, true};
        sheet = I::PurchasedParts;
        break;
    case L::SpecialSteel:
        l = {table, {}, 2, -1, true};
        sheet = I::SpecialSteel;
        break;
    case L::ProcessTerms:
        // The only list imported without a day, so no drq is written for it.
        l = {table, {}, 2, 0, false};
        sheet = I::TermsList;
        break;
    }
    const QList<ImportLayout::Column> &columns = ImportLayout::of(sheet).columns;
    // Sheet columns without a field are passed over, which is why `at` is kept: if sheet column 2
    // has no field, column 3 becomes entry 2 with at = 3.
    for (int at = 0; at < columns.size(); ++at)
        if (!columns[at].field.isEmpty())
            l.columns.append({columns[at].field, kindOf(*table, columns[at].field), at});
    return l;
}

// 0 gives A and 3 gives D; it holds for columns 0 to 25.
QString letter(int column) { return QString(QChar(u'A' + column)); }

// An empty text is stored as empty text, never NULL.
QString notNull(const QString &text) { return text.isNull() ? QString(QLatin1String("")) : text; }

bool numberValue(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

}   // namespace

const TableDesc &ReferenceImport::specialSteel()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("g_tsjgb"),
                                {
                                    {QStringLiteral("gclx"), T::Text, QStringLiteral("钢材类型")},
                                    {QStringLiteral("gcxh"), T::Text, QStringLiteral("钢材型号")},
                                    {QStringLiteral("mmzl"), T::Number},
                                    {QStringLiteral("dj"), T::Number},
                                    {QStringLiteral("drq"), T::DateTime},
                                    {QStringLiteral("pyzjh"), T::Text},
                                });
    return desc;
}

const TableDesc &ReferenceImport::tableOf(List list)
{
    switch (list) {
    case List::Materials:
        return MaterialStore::table();
    case List::Processes:
        return ProcessStore::table();
    case List::PurchasedParts:
        return PurchasedPartStore::table();
    case List::SpecialSteel:
        return specialSteel();
    case List::ProcessTerms:
        break;
    }
    return ProcessTermStore::table();
}

bool ReferenceImport::flagValue(const QString &text)
{
    // an Excel 97 file gives a truth value TRUE as the number 1
    double v = 0;
    // Compared as a number, so "1.0" counts as true as well as "1"; "2" and an empty cell are
    // false.
    return text.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0 || (numberValue(text, &v) && v == 1);
}

ReferenceImport::Result ReferenceImport::run(QSqlDatabase db, List list, const Sheet &sheet, const QDate &day,
                                             const ImportFeedback &feedback)
{
    Result result;
    const Layout layout = layoutOf(list);
    ImportWriter::Target target{layout.table->name(), {}, layout.keys, ImportWriter::Mode::UpdateOrInsert, {}};
    for (const Column &c : layout.columns)
        target.columns << ImportWriter::Column{c.name, layout.table->type(c.name)};
    // Added after the sheet's columns because the loop below appends the mnemonic after the cell
    // values; the two places must change together.
    if (layout.mnemonicOf != -2)
        target.columns << ImportWriter::Column{QStringLiteral("pyzjh"), TableDesc::Type::Text};
    // The day is the same for the whole import, so it is a fixed column and takes no place in a
    // row's values.
    if (layout.dated)
        target.fixed << ImportWriter::Fixed{QStringLiteral("drq"), TableDesc::Type::DateTime, SqlDialect::toDb(db, day),
                                            true};
    const QHash<QString, int> widths = DbAccess::textWidths(db, target.table);
    ImportWriter writer(db, target, sheet.rowCount, feedback);
    const int columns = int(layout.columns.size());
    // Row 0 holds the headings. The writer is given row + 1, the number a user sees in the
    // spreadsheet: index 1 is reported as row 2.
    for (int row = 1; row < sheet.rowCount; ++row) {
        if (!writer.take(row + 1))
            break;
        QVariantList values;
        values.reserve(columns + 1);   // and the mnemonic
        // Keeps the first over-long column only; it is acted on after the key check, so a row
        // without a key counts as skipped, not refused.
        QString tooLong;
        bool blank = true;
        for (int c = 0; c < columns; ++c) {
            const QString text = notNull(DbAccess::clean(sheet.cell(row, layout.columns[c].at).trimmed()));
            blank = blank && text.isEmpty();
            switch (layout.columns[c].kind) {
            case Cell::Text: {
                // 0 when no width is known for the column, which turns the check off. The UTF-16
                // length is tested first as it is never below the character count: with width 10,
                // six characters outside the basic plane have size 12 but count as 6 and fit.
                const int width = widths.value(layout.columns[c].name);
                // the engines count characters; a text no longer in UTF-16 units fits anyway
                if (width > 0 && text.size() > width && text.toUcs4().size() > width && tooLong.isEmpty())
                    tooLong = QStringLiteral("%1列的内容太长：最多%2个字符。").arg(letter(layout.columns[c].at)).arg(width);
                values << text;
                break;
            }
            case Cell::Number: {
                double v = 0;
                // An empty cell is 0 without further notice; "abc" is stored as 0 too but counted,
                // and the row goes on. The count is per cell and is taken before the key check.
                if (!text.isEmpty() && !numberValue(text, &v))
                    ++result.notNumbers;
                values << v;
                break;
            }
            case Cell::Flag:
                values << flagValue(text);
                break;
            }
        }
        // no key: nothing to find or file it by (a blank line is no row at all)
        if (values.first().toString().isEmpty()) {
            // Only the first column decides. In a list with two key columns an empty second one
            // does not stop the row.
            if (!blank)
                ++result.skipped;
            continue;
        }
        if (!tooLong.isEmpty()) {
            writer.refuse(row + 1, tooLong);
            continue;
        }
        if (layout.mnemonicOf >= 0)
            values << notNull(pyzjh(values[layout.mnemonicOf].toString()));
        else if (layout.mnemonicOf == -1)
            values << notNull(QString());
        writer.write(row + 1, values);
    }
    // Also reached when take() stopped the loop, so a stopped import still reports. `result`
    // already carries the skipped and notNumbers counts.
    writer.finish(&result);
    return result;
}
