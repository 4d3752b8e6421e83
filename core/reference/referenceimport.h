#pragma once
#include "core/files/importwriter.h"
#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The reference lists that come from workbooks prepared in a fixed column layout: the
// first sheet from its second row (the first holds the headings), one row a record. A row
// whose key column A is empty is skipped. A row whose key is in the table already updates
// that record in the imported columns only, so what the workbook does not carry (code,
// category, unit, note, pictures) stays; a new key is inserted. Rows are written through
// ImportWriter: a row that fails is left out alone.
namespace ReferenceImport {

enum class List {
    Materials,        // g_ycljgb by name and size
    Processes,        // g_jgdjb by process name
    PurchasedParts,   // g_wgjb by part code
    SpecialSteel,     // g_tsjgb by steel type and model
    ProcessTerms,     // g_syb by process name and term
};

using Sheet = ImportSheet;

using Result = ImportResult;

// The table the list is imported into; every field of its sheet layout is a column of it, and
// the column's type says how its cell is read (a number, a truth value or a text).
const TableDesc &tableOf(List list);
// g_tsjgb, the special-steel prices, which only this import writes.
const TableDesc &specialSteel();

// `day` is the date written into the rows; `feedback` hears of each sheet row taken and may
// stop the import there.
Result run(QSqlDatabase db, List list, const Sheet &sheet, const QDate &day, const ImportFeedback &feedback = {});

// A Boolean column: true for a spreadsheet truth value TRUE (which some files give as the
// number 1) and for the word true in any letter case; anything else is false.
bool flagValue(const QString &text);
}
