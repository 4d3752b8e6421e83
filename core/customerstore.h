#pragma once
#include "core/listquery.h"
#include "core/recordstore.h"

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
    static TListStatement allByName(const TListSource &source);

    explicit CustomerStore(QSqlDatabase db);

    // iid of the customer with this code; 0 when none, -1 when the look-up failed.
    int iidByCode(const QString &khbh) { return iidByKey(QStringLiteral("khbh"), khbh); }
};
