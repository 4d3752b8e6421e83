#pragma once
#include "core/data/dbstore.h"
#include "core/data/tabledesc.h"
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The four cost lists of a product. A line belongs to its product through the product's
// document number djh alone.
enum class CostList {
    Materials,    // g_clcbb, lines from the material price list
    Processing,   // g_cljgb, from the process price list
    Outsourced,   // g_cljgbww, from the process price list
    Other,        // g_clqtb, named amounts typed by the operator
};

// What a new cost line copies from its product (g_cpxxb): the salesman ywy becomes the
// line's czy.
struct CostProduct {
    QString djh, cpbh, cpmc, cplb, ywy;
    bool isValid() const { return !djh.isEmpty(); }
};

// The price lists the pickers choose from; their rows carry the tick sfxz.
enum class PriceList { Materials, Processes };   // g_ycljgb, g_jgdjb

// The cost lines of the products, their totals and the names offered for other costs, and
// the picker ticks of the price lists. Every value is bound; every many-row write runs in
// transactions of a few hundred rows. A failure returns false/-1/0 and keeps the cause.
class CostStore : public DbStore
{
public:
    static const TableDesc &materials();    // g_clcbb
    static const TableDesc &processing();   // g_cljgb
    static const TableDesc &outsourced();   // g_cljgbww
    static const TableDesc &others();       // g_clqtb
    static const TableDesc &itemNames();    // g_clqtmcb
    static const TableDesc &table(CostList list);
    static QString priceTable(PriceList list);

    // Every column of a product's lines in entry order; binds :djh.
    static QString linesSql(CostList list);
    // The item names by name, for the name lists; columns iid, xmmc.
    static QString itemNamesSql();

    // A line's amount as a grid post writes it: quantity × price rounded to 3 decimals
    // (ties to even).
    static double postedAmount(double quantity, double price);
    // The columns a grid post writes, from the values typed in the line: the three price
    // lists take je from sl and dj; an other-cost line keeps quantity 1 and takes the new
    // amount as its unit price, so its line reads the same everywhere.
    static QVariantMap postedValues(CostList list, const QVariantMap &typed);

    explicit CostStore(QSqlDatabase db);

    // One line per price-list row, with quantity 1 and the in-house price dj2 as price and
    // amount, dated `day`. Material rows give clbh, clmcgg, xhgg, dw, dj2; process rows gxmc,
    // dw, dj2. Returns how many were added, -1 on failure (nothing of that batch is kept).
    int addFromPriceList(CostList list, const CostProduct &product, const QList<QVariantMap> &rows, const QDateTime &day);
    // One other-cost line: quantity 1, price and amount `amount`. The new iid, 0 on failure.
    int addOther(const CostProduct &product, const QString &name, double amount, const QDateTime &date, const QString &note);
    // A grid post of the values typed in a line read as `read` (see postedValues): what
    // differs from `read` is written through postEdits. False when it failed, the line is
    // gone or another desk changed its figures meanwhile.
    bool postLine(CostList list, int iid, const QVariantMap &read, const QVariantMap &typed);
    // A grid post: writes `values` (derived by postedValues, only what differs from the line
    // as read) to the line in one transaction. When it writes the quantity, price or amount,
    // all three must still be those of `read`, so the stored amount is always the stored
    // quantity × the stored price; a line another desk changed meanwhile is left as it is
    // and the post fails with CostText::LineChanged.
    bool postEdits(CostList list, int iid, const QVariantMap &read, const QVariantMap &values);
    // A line editor's save: the columns of `values` that differ from `read`, the line as the
    // editor was filled with it, written as they stand (the amount unrounded) with the check
    // of postEdits, so an editor left open never writes over another desk's post.
    bool updateLine(CostList list, int iid, const QVariantMap &read, const QVariantMap &values);
    // The columns of `values` that differ from the line as read.
    static QVariantMap changedValues(const QVariantMap &read, const QVariantMap &values);
    bool removeLine(CostList list, int iid);
    QVariantMap line(CostList list, int iid);   // empty when gone or failed
    // The sum of je of a product's lines; 0 for none. False in *ok on failure.
    double total(CostList list, const QString &djh, bool *ok = nullptr);

    // The names offered for other costs, by name (a name may stand twice).
    QStringList itemNameList(bool *ok = nullptr);
    int addItemName(const QString &name);   // the new iid, 0 on failure
    bool removeItemName(int iid);

    // The ticks of a price list: cleared on every row, or set on one.
    bool clearTicks(PriceList list);
    bool setTick(PriceList list, int iid, bool ticked);

private:
    QSqlDatabase m_db;
};

// What each cost list is called in the window's words.
namespace CostText {
inline const QString NoProduct = QStringLiteral("请先添加好产品信息！");
inline const QString NoName = QStringLiteral("费用名称不能为空！");
inline const QString DeleteMaterial = QStringLiteral("您确定要删除你选择的这条材料记录吗？");
inline const QString DeleteProcess = QStringLiteral("您确定要删除你选择的这条工序名称记录吗？");
inline const QString DeleteRecord = QStringLiteral("您确定要删除你选择的这条记录吗？");
// a copy between two products (cost lists or part processes) refuses these
inline const QString NoCode = QStringLiteral("产品编号不能为空！");
inline const QString SameCode = QStringLiteral("二个产品编号不能相同！");
inline const QString LineChanged =
    QStringLiteral("这一行在您读取之后已被别的窗口或用户修改，您的修改没有保存。已重新读取这一行，请核对后再修改。");
}
