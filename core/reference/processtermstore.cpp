/*
 * Lists the wordings kept for each process name, checks whether a pair is there, and imports pairs
 * from a workbook. listStatement() builds the statement and its values without running it.
 * importSheet() takes each sheet row through trimming, cleaning and a length check before an
 * ImportWriter stores it, with process name and term together as the key. Rows that are too long
 * are refused singly and the import goes on.
 */
#include "core/reference/processtermstore.h"
#include "core/files/importlayout.h"
#include "core/data/dbstore.h"
#include "core/data/pinyin.h"
#include "core/data/dbaccess.h"
#include "core/files/importwriter.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <QVariant>
#include <tuple>

const TableDesc &ProcessTermStore::table()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("g_syb"), {
                                                             {QStringLiteral("gxmc"), T::Text},
                                                             {QStringLiteral("gysy"), T::Text},
                                                             {QStringLiteral("pyzjh"), T::Text},
                                                             {QStringLiteral("drq"), T::DateTime},
                                                         });
    return desc;
}

ProcessTermStore::ProcessTermStore(QSqlDatabase db) : RecordStore(db, table()) {}

// Both outputs are overwritten, and values is cleared first so that nothing bound for an earlier
// search remains. An empty name gives a statement without a condition or bound values.
void ProcessTermStore::listStatement(const QSqlDatabase &db, const QString &name, QString *sql, QVariantMap *values)
{
    values->clear();
    const QString order = QStringLiteral("gxmc, gysy");
    if (name.isEmpty()) {
        *sql = table().selectSql({}, {}, order);
        return;
    }
    *sql = table().selectSql(
        {}, QStringLiteral("gxmc %1 :gxmc%2").arg(SqlDialect::likeOperator(db), QLatin1String(SqlDialect::LikeEscape)),
        order);
    values->insert(QStringLiteral(":gxmc"), SqlDialect::startsWithPattern(name));
}

bool ProcessTermStore::exists(const QString &gxmc, const QString &gysy)
{
    QSqlQuery q(database());
    // A failed query also gives false, so false alone doesn't prove that the pair is absent.
    return run(database(), q, QStringLiteral("SELECT COUNT(*) FROM g_syb WHERE gxmc = :gxmc AND gysy = :gysy"),
               {{QStringLiteral(":gxmc"), gxmc}, {QStringLiteral(":gysy"), gysy}})
           && q.next() && q.value(0).toInt() > 0;
}

ProcessTermStore::ImportResult ProcessTermStore::importSheet(const ImportSheet &sheet, const QDate &drq,
                                                             const ImportFeedback &feedback)
{
    using ImportLayout::Import;
    using T = TableDesc::Type;
    QSqlDatabase db = database();
    // a pair found again is written over: the same as its delete and insert, without the gap
    const ImportWriter::Target target{
        table().name(),
        {{QStringLiteral("gxmc"), T::Text}, {QStringLiteral("gysy"), T::Text}, {QStringLiteral("pyzjh"), T::Text}},
        2,
        ImportWriter::Mode::UpdateOrInsert,
        {{QStringLiteral("drq"), T::DateTime, SqlDialect::toDb(db, drq), true}}};
    // The layout decides where the two fields stand in the sheet; the loop doesn't assume columns
    // A and B.
    const int name = ImportLayout::column(Import::ProcessTerms, QStringLiteral("gxmc"));
    const int term = ImportLayout::column(Import::ProcessTerms, QStringLiteral("gysy"));
    const QHash<QString, int> widths = DbAccess::textWidths(db, table().name());
    ImportResult result;
    ImportWriter writer(db, target, sheet.rowCount, feedback);
    // Row 0 is the heading. The writer is told row + 1, the number a user sees in the sheet.
    for (int row = 1; row < sheet.rowCount; ++row) {
        QString gxmc = sheet.cell(row, name).trimmed();
        QString gysy = sheet.cell(row, term).trimmed();
        // Tested before take(), so an incomplete row is neither announced to the feedback nor
        // refused.
        if (gxmc.isEmpty() || gysy.isEmpty())
            continue;
        // When the import is stopped here, finish() still reports what was done up to this row.
        if (!writer.take(row + 1))
            break;
        // cleaned as typed text is, and refused alike on both engines when too long
        gxmc = DbAccess::clean(gxmc);
        gysy = DbAccess::clean(gysy);
        QString tooLong;
        const std::tuple<const char *, const char *, const QString *> texts[] = {{"gxmc", "工序名称", &gxmc},
                                                                                 {"gysy", "工艺术语", &gysy}};
        // Both texts are measured, but the first message is kept: if name and term are both too
        // long, the report names 工序名称.
        for (const auto &[column, caption, text] : texts) {
            // 0 when the width isn't known, and the text then passes unmeasured. Lengths are
            // compared in code points.
            const int width = widths.value(QLatin1String(column));
            if (width > 0 && text->toUcs4().size() > width && tooLong.isEmpty())
                tooLong = DbError::tooLong(QString::fromUtf8(caption), width).message();
        }
        if (!tooLong.isEmpty()) {
            writer.refuse(row + 1, tooLong);
            continue;
        }
        // In the order of the target's columns; the mnemonic is made from the cleaned name, not
        // from the raw cell.
        writer.write(row + 1, {gxmc, gysy, pyzjh(gxmc)});
    }
    writer.finish(&result);
    return result;
}
