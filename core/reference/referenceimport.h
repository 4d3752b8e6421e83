#pragma once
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
// category, unit, note, pictures) stays; a new key is inserted. Rows are written in
// transactions of a few hundred with a savepoint each: a row that fails is left out alone.
namespace ReferenceImport {

enum class List {
    Materials,        // g_ycljgb by name and size
    Processes,        // g_jgdjb by process name
    PurchasedParts,   // g_wgjb by part code
    SpecialSteel,     // g_tsjgb by steel type and model
    ProcessTerms,     // g_syb by process name and term
};

// A sheet as the import reads it: its row count (headings included) and the text of a
// cell, rows and columns counted from 0.
struct Sheet {
    int rowCount = 0;
    std::function<QString(int row, int column)> cell;
};

struct Result {
    int imported = 0;                    // rows written
    int skipped = 0;                     // rows left out: an empty key, or a row that failed
    int notNumbers = 0;                  // number cells holding something else, imported as 0
    QList<QPair<int, QString>> failed;   // sheet row (from 1) and why it failed
};

// `day` is the date written into the rows; `progress` hears the sheet row (from 1) taken.
Result run(QSqlDatabase db, List list, const Sheet &sheet, const QDate &day,
           const std::function<void(int row)> &progress = {});

// The closing message: rows imported and skipped, number cells that were not numbers, and
// the first rows that failed with their cause.
QString summary(const Result &result);

// A Boolean column: true for a spreadsheet truth value TRUE (which some files give as the
// number 1) and for the word true in any letter case; anything else is false.
bool flagValue(const QString &text);
}
