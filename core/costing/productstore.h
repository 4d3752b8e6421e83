#pragma once
#include "core/lists/listquery.h"
#include "core/data/recordstore.h"
#include <QStringList>

// The product table g_cpxxb as the product editor writes it. A product is known by its
// document number djh, unique in the table: cost lines and quotation sheets hang on it, so
// a change keeps it and a new product never takes one another desk has saved.
class ProductStore : public RecordStore
{
public:
    static const TableDesc &table();
    // The table as the products window reads a row for the editor.
    static TListSource listSource();

    explicit ProductStore(QSqlDatabase db);

    // The code of the product about to be inserted. The insert then takes the product
    // numbering lock, as drawing any number does, and refuses the code when a product has
    // it (codeTaken()), so two desks never store one code twice.
    void setNewCode(const QString &cpbh) { m_newCode = cpbh; }
    bool codeTaken() const { return m_codeTaken; }

    // Distinct product categories in ascending order (the editor's category list).
    QStringList categories();
    // The names of the first `limit` customers by name: whether there are none, one or more,
    // and the one when there is only one.
    QStringList customerNames(int limit);

    // The products window's lists, by delivery date, then code; the second binds :khmc.
    static QString allProductsSql();
    static QString customerProductsSql();
    // Every customer by name, for the window's customer list.
    static QString customersSql();

protected:
    bool writeExtras() override;

private:
    QStringList texts(const QString &sql, const QVariantMap &values = {});
    QString m_newCode;
    bool m_codeTaken = false;
};
