#pragma once
#include "core/dberror.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>

// The product table g_cpxxb as the product editor writes it. A product is known by its
// document number djh: cost lines and quotation sheets hang on it, so a save never gives
// a product another number and never writes over a row that carries someone else's.
class ProductStore
{
public:
    static inline const QString Table = QStringLiteral("g_cpxxb");

    struct Product {
        QString djh, cpbh, cpmc, cplb, khmc, ddbh, czy;
        QDateTime jhrq;
        QString bjrq, zt, ywy, bzsm;
        // stored copies of the attached files (path, path2, path3); empty: none given, and a
        // change then keeps what was stored
        std::array<QString, 3> paths;
    };
    // Where the document number of a save comes from.
    enum class Origin {
        Proposed,   // generated for a new product: another desk may have taken it since
        Stored,     // read with the product: the row to change
    };
    enum class Saved { Failed, Inserted, Updated };

    explicit ProductStore(QSqlDatabase db);

    // One save, in one transaction. A stored number updates its row (djh, the cost lines on
    // it and the selection flag stay), or inserts it again when the row has gone meanwhile.
    // A proposed number is inserted; when another desk has taken it, the next free number
    // is used instead and left in p.djh.
    Saved save(Product &p, Origin origin);
    // The product with this iid; false when it is gone (lastDbError() then holds no error)
    // or cannot be read.
    bool load(int iid, Product *p);

    // Distinct product categories in ascending order (the editor's category list).
    QStringList categories();

    // The products window's lists, by delivery date, then code; the second binds :khmc.
    static QString allProductsSql();
    static QString customerProductsSql();
    static QString customersSql();

    // Why the last call failed, in our words; lastDbError() has the driver's text too.
    QString lastError() const { return m_error.message(); }
    DbError lastDbError() const { return m_error; }

private:
    bool fitTexts(Product &p);
    bool write(const Product &p, bool update, bool *updated);
    QSqlDatabase m_db;
    DbError m_error;
};
