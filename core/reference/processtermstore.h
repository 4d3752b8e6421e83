#pragma once
#include "core/data/recordstore.h"
#include "core/files/importwriter.h"
#include <QDate>
#include <functional>

// The process terms g_syb: common wordings per process name, listed, added, deleted and
// imported from a workbook.
class ProcessTermStore : public RecordStore
{
public:
    static const TableDesc &table();

    explicit ProcessTermStore(QSqlDatabase db);

    // The list: every term, or those of the processes whose names begin with `name`
    // (empty: all), ordered by process name and term.
    static void listStatement(const QSqlDatabase &db, const QString &name, QString *sql, QVariantMap *values);

    bool exists(const QString &gxmc, const QString &gysy);

    using ImportResult = ::ImportResult;
    // The first sheet from its second row: A process name, B term, both trimmed; a row with
    // either empty is skipped. Each pair replaces the same pair, with the mnemonic of the
    // process name and `drq`. `feedback` hears of each row taken and may stop the import.
    ImportResult importSheet(const ImportSheet &sheet, const QDate &drq, const ImportFeedback &feedback = {});
};
