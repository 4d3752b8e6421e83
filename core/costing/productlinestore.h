#pragma once
#include "core/data/recordstore.h"
#include "core/reference/referenceimport.h"
#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <functional>

// The lines a product uses beside its own parts: purchased parts g_wgjmxb, which belong to
// the product by its code cpbh, and auxiliary materials g_plmxb, which belong to a quotation
// document number djh. Both are listed, totalled and deleted by that owner and changed by iid,
// so two lines with one code are never confused.
class ProductLineStore : public RecordStore
{
public:
    enum class Kind { PurchasedParts, AuxiliaryMaterials };
    static const TableDesc &tableOf(Kind kind);
    // cpbh for the purchased parts, djh for the auxiliary materials
    static QString ownerColumn(Kind kind);
    // The window's list: the owner's lines in iid order, the owner bound as :owner.
    static QString listSql(Kind kind);

    ProductLineStore(QSqlDatabase db, Kind kind);

    // The line as an editor is handed it; empty when it is gone or on failure (the error kept).
    QSqlRecord record(int iid);
    // Sum of je over the owner's lines; false on failure (the error kept).
    bool total(const QString &owner, double *sum);

    // Purchased-part lines from the first sheet of a workbook (row 1: headings): A code,
    // B name, C size, D quantity, E unit, F unit price, H note, I supplier,
    // K product code. A row without name or product code is skipped; every other row
    // replaces the product's lines with its name and code. Written through ImportWriter: a
    // row that fails is left out alone.
    static ReferenceImport::Result importPurchasedParts(QSqlDatabase db, const ReferenceImport::Sheet &sheet,
                                                        const QDate &day, const ImportFeedback &feedback = {});

private:
    Kind m_kind;
};
