#pragma once
#include "core/lists/listquery.h"
#include "core/data/recordstore.h"
#include "core/files/importwriter.h"
#include <QHash>
#include <QList>
#include <functional>
#include <utility>

// The customer table dd_khmcb, filed in the customer category tree jf_qyb: what the customer
// lists read; the editor saves through the record store it is.
class CustomerStore : public RecordStore
{
public:
    static const TableDesc &table();
    static inline const QString CategoryTable = QStringLiteral("jf_qyb");

    // Customers window: the code begins with the search text, the name or mnemonic contains
    // it; a search lists by code, then name; a category by iid. The category caption `lb` is
    // a copy taken at insert and stays when the category is renamed.
    static TListSource listSource();
    // Pick dialog: as above, and the telephone contains the text too; a search lists by name.
    static TListSource pickSource();
    // Every customer by name: what the pick dialog offers first.
    static TGridQuery allByName(const TListSource &source);

    explicit CustomerStore(QSqlDatabase db);

    // iid of the customer with this code; 0 when none, -1 when the look-up failed.
    int iidByCode(const QString &khbh) { return iidByKey(QStringLiteral("khbh"), khbh); }

    // ---- import
    // The fields a customer sheet carries, in its layout's order (ImportLayout: A code,
    // B name, C address, D contact, E telephone, J note); each is a text column of table().
    static const QStringList &importFields();
    struct ImportRow {
        int line = 0;        // row number in the sheet (1-based), for the report
        QStringList texts;   // in the order of importFields() (code, name …); missing: empty
    };
    // The customers of a workbook's first sheet: from the second row, the cells of
    // importFields(), trimmed; rows without code or name are left out.
    static QList<ImportRow> readSheet(const ImportSheet &sheet);

    using ImportResult = ::ImportResult;
    // An existing code gets the columns a sheet carries (importFields() and the name's
    // mnemonic) and keeps the rest; a new code is inserted under category `jiid`
    // captioned `lb`. Rows are written through ImportWriter, so a row that fails is left out
    // alone and reported. `feedback` hears of each row taken, out of `sheetRows`.
    ImportResult importRows(const QList<ImportRow> &rows, const QString &lb, int jiid,
                            const ImportFeedback &feedback = {}, int sheetRows = 0);

private:
    static DbError fitTexts(ImportRow &row, const QHash<QString, int> &widths);
};
