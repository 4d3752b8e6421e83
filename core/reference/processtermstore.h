#pragma once
#include "core/data/recordstore.h"
#include "core/data/rowbatch.h"
#include <QDate>
#include <functional>

class WorkbookReader;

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

    struct ImportResult {
        int written = 0;                         // pairs written
        QList<RowBatchWriter::Failure> failed;   // by sheet row (1-based)
    };
    // The first sheet from its second row: A process name, B term, both trimmed; a row with
    // either empty is skipped. Each pair replaces the same pair, with the mnemonic of the
    // process name and `drq`. `progress` hears of each row taken.
    ImportResult importSheet(const WorkbookReader &book, const QDate &drq, const std::function<void()> &progress = {});
};
