#pragma once
#include "core/lists/gridquery.h"
#include "core/costing/coststore.h"
#include "core/data/dbstore.h"
#include "core/data/tabledesc.h"
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The product a sheet is made for, as the product table holds it.
struct SheetProduct {
    QString djh, cpbh, cpmc, cplb, ddbh, khmc, ywy;
    static SheetProduct fromRow(const QVariantMap &row);   // a g_cpxxb row
};

// The four cost-type subtotals of a sheet.
struct SheetSubtotals {
    double materials = 0, processing = 0, other = 0, outsourced = 0;
    double of(CostList list) const;
};

// What the history lists: a quotation-date range, an order number matched whole and a text
// the customer's name contains (both left out when empty).
struct SheetSearch {
    QDate from, to;
    QString ddbh, khmc;
};

// The own company's lines of a print.
struct SheetCompany {
    QString name, address, phone;
};

// Quotation sheets: the working copy in the local file (one sheet at a time), the stored
// sheets on the server (one per product, keyed by its document number djh), their print
// staging, and the copy of one product's cost lists and sheet onto another. Statements that
// belong together run in one transaction; a failure returns false/-1 and keeps the cause.
class QuotationStore : public DbStore
{
public:
    static const TableDesc &headers();        // g_clbjhzb, same layout in both places
    static const TableDesc &lines();          // g_clbjmxb
    static QString costType(CostList list);   // "材料费", "加工费", "委外加工费", "其它费"
    inline static const int PrintGroupRows = 400;

    // cost × (1 + profit/100) and price / rate, to the cent with ties to even; a rate of 0
    // counts as 1.
    static double price(double cost, double profitPercent);
    static double foreignPrice(double price, double rate);

    // Header grids: every column in iid order. Lines of one sheet: binds :djh.
    static QString workingHeaderSql();
    static QString workingLinesSql();
    static QString storedLinesSql();
    // The stored sheets of a search, by djh; the binds go into *values.
    static QString searchSql(const QSqlDatabase &db, const SheetSearch &search, QVariantMap *values);
    // The same rows as the history list reads them: in djh order along the index that holds
    // the date too, counted through the date's own index.
    static TGridQuery searchQuery(const QSqlDatabase &db, const SheetSearch &search);

    // The products of the pick dialog whose code or name contains `text` (all for an empty
    // text), by code and name; the binds go into *values.
    static QString productPickSql(const QSqlDatabase &db, const QString &text, QVariantMap *values);

    QuotationStore(QSqlDatabase server, QSqlDatabase local);

    // Replaces the working copy by the product's cost lines (materials, processing,
    // outsourced, other, each in entry order) and their header. `rate` 0 counts as 1.
    bool generate(const SheetProduct &product, double profitPercent, double rate, const QDateTime &date);
    // The working copy's header, empty when there is none (or on failure).
    QVariantMap workingHeader(bool *ok = nullptr);
    SheetSubtotals workingSubtotals(bool *ok = nullptr);
    // Stores the working copy under its djh dated `date`, replacing that product's stored
    // sheet in one transaction. With `onlyDjh` set, a working copy of another product is
    // refused (NoSheet).
    enum class SaveResult { Saved, NoSheet, Failed };
    SaveResult save(const QDateTime &date, const QString &onlyDjh = QString());
    // The product's stored sheet (its first header and its lines) becomes the working copy;
    // without a stored header the working copy is emptied and *found is false.
    bool loadWorkingCopy(const QString &djh, bool *found = nullptr);

    // History.
    SheetSubtotals storedSubtotals(const QString &djh, bool *ok = nullptr);
    QVariantMap storedHeader(const QString &djh, bool *ok = nullptr);
    bool remove(const QString &djh);
    // Numbers the sheet's lines in print groups of 400 (iid order) and fills the local
    // staging tables tb_khb2/tb_mxb2. A sheet without lines stages its header alone. The
    // number of groups, -1 on failure or when the sheet is gone.
    int stagePrint(const QString &djh, const SheetCompany &company);

    // Copies source's four cost lists onto target (dated `today`) and replaces target's
    // stored sheet by a copy of source's, under target's identity. One transaction.
    bool copyCostLists(const QString &sourceDjh, const QString &targetDjh, const QDateTime &today);
    // A product's row of g_cpxxb, empty when gone.
    QVariantMap product(const QString &djh, bool *ok = nullptr);

private:
    // Inside a write: holds the product's sheet until the transaction ends, so a second desk
    // replacing it waits and then replaces this one's rather than adding its own beside it.
    // Rolls back on failure.
    bool lockSheet(const QString &djh);   // false, rolled back, with the cause kept
    bool replaceWorkingCopy(const QList<QVariantMap> &heads, const QList<QVariantMap> &rows);
    SheetSubtotals subtotals(QSqlDatabase db, const QString &djh, bool *ok);
    // the two halves of stagePrint: the server's group numbers, then the local staging
    bool numberPrintGroups(const QString &djh, QList<QVariantMap> *rows);
    bool stageLocally(const QString &djh, const QList<QVariantMap> &rows, QVariantMap header,
                      const SheetCompany &company, int groups);
    QSqlDatabase m_server, m_local;
};

namespace SheetText {
inline const QString Generated = QStringLiteral("生成成功！");
inline const QString Saved = QStringLiteral("保存成功！");
inline const QString GenerateFirst = QStringLiteral("请先生成报价单，再点保存");
inline const QString Copied = QStringLiteral("复制成功！");
inline const QString &NoCode = CostText::NoCode;
inline const QString &SameCode = CostText::SameCode;
inline const QString NoStoredSheet = QStringLiteral("没有查询到这个产吕的报价单！");
}
