#pragma once
#include "core/data/dbstore.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A new part of a product (g_gyljxxb). djh empty: a document number is drawn at save.
struct NewPart {
    QString djh, ljbh, ljmc, cpbh, gyr, czy;
    double zsl = 1;
    QDateTime drq;
    QString path, path2, path3;
};

// The parts of the products and the drawings filed for them. A part is one row of
// g_gyljxxb; the part-level tables name it by the product code cpbh and its document number
// (ljbh_djh). Every value is bound; the statements of one command run in
// one transaction. A failure returns false/-1 and keeps the cause.
class PartStore : public DbStore
{
public:
    explicit PartStore(QSqlDatabase db);

    // Selects with named values, ORDER BY last, for the list grids.
    static QString partsSql();           // :cpbh; by ljbh, ljmc
    static QString takeOverSql();        // :text (contained in ljbh or ljmc); by ljbh
    static QString drawingsSql();        // :cpbh, :djh; by iid
    static QString partMaterialsSql();   // :cpbh, :djh; by iid
    static QString partProcessesSql();   // :cpbh, :djh; by iid

    // The distinct staff names, ascending.
    QStringList plannerNames();

    enum class Saved { Done, Duplicate, NumberTaken, Failed };
    // Inserts the part unless the product has a part of that number. A part without a
    // document number gets a fresh one; one whose number another part took meanwhile is
    // not saved (NumberTaken) and *fresh proposes another. part.djh holds what was saved.
    Saved insertPart(NewPart &part, QString *fresh = nullptr);
    // Deletes a part with its material, process and unit-cost rows of this product.
    bool deletePart(const QString &cpbh, const QString &djh, int iid);
    // New number, name and planner of a part, copied into every table that names it.
    Saved renamePart(const QString &cpbh, const QString &djh, const QString &ljbh, const QString &ljmc, const QString &gyr);
    // New quantity; the part's material line totals are scaled by new / old quantity.
    bool changeQuantity(const QString &cpbh, const QString &djh, double quantity);

    // One drawing row: cpbh, ljbh, ljbh_djh, ljmc, wjpath, wjm, bzsm.
    bool addDrawing(const QVariantMap &row);
    // Deletes a drawing row. *orphan gets its stored copy when no other row names it.
    bool deleteDrawing(int iid, QString *orphan);

private:
    int count(const QString &sql, const QVariantMap &values);

    QSqlDatabase m_db;
};
