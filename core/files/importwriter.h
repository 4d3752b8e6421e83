#pragma once
#include "core/data/tabledesc.h"
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// A sheet as an import reads it: its row count (headings included) and the text of a cell,
// rows and columns counted from 0.
struct ImportSheet {
    int rowCount = 0;
    std::function<QString(int row, int column)> cell;
};

// Where an import stands while it runs: the sheet row reached (from 1, headings included),
// the sheet's rows, and the rows committed so far.
struct ImportProgress {
    int row = 0;
    int rows = 0;
    int added = 0;     // new records
    int updated = 0;   // records that were there and were written over
    int refused = 0;   // rows left out, with their cause
};
// Heard at each row taken; false stops the import after the rows written so far, which stay.
using ImportFeedback = std::function<bool(const ImportProgress &)>;

// What an import did; the window's closing message says it (ImportText::summary).
struct ImportResult {
    int imported = 0;                    // rows written: added and updated
    int added = 0;                       // of them new records
    int updated = 0;                     // of them records written over
    int skipped = 0;                     // rows left out: no key, a text too long, a row that failed
    int notNumbers = 0;                  // number cells holding something else, imported as 0
    QList<QPair<int, QString>> failed;   // sheet row (from 1) and why it was left out, by row
    bool cancelled = false;              // stopped at 取消 after `lastRow`
    int lastRow = 0;                     // the last sheet row taken (from 1)
    int rows = 0;                        // the sheet's rows, headings included
};

// Writes an import's rows into one table the fast way on each engine: transactions of 250
// rows; on PostgreSQL a batch's rows as one statement, on SQLite a row's statements prepared
// once with the text indexes filled once a batch. A row whose key is in the table updates it
// in the columns the import carries (or, with Mode::Replace, its rows with that key are
// deleted and the row inserted); any other row is inserted. A row that fails is left out
// alone with its cause, the rows before it stay.
class ImportWriter
{
public:
    enum class Mode { UpdateOrInsert, Replace };
    struct Column {
        QString name;
        TableDesc::Type type = TableDesc::Type::Text;
    };
    // A value the same for every row: written on update too, or at insert only.
    struct Fixed {
        QString name;
        TableDesc::Type type;
        QVariant value;   // as the engine takes it (SqlDialect::toDb for a date)
        bool onUpdate = false;
    };
    struct Target {
        QString table;
        QList<Column> columns;   // the values of each row, keys first
        int keys = 1;            // an empty key part past the first also finds an older row's NULL
        Mode mode = Mode::UpdateOrInsert;
        QList<Fixed> fixed;
    };

    ImportWriter(QSqlDatabase db, const Target &target, int sheetRows, const ImportFeedback &feedback = {});
    ~ImportWriter();
    ImportWriter(const ImportWriter &) = delete;
    ImportWriter &operator=(const ImportWriter &) = delete;

    // A sheet row is taken: the feedback hears of it. False when it asked to stop; the row
    // is then not written.
    bool take(int row);
    // One row's values in the order of the target's columns, program values (texts, numbers,
    // Booleans, whole numbers).
    void write(int row, const QVariantList &values);
    // A row left out before the database saw it.
    void refuse(int row, const QString &cause);
    // Commits the last batch and fills in the counts, the failures and whether it stopped.
    void finish(ImportResult *result);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};
