#pragma once
#include <QString>

// Names shared along the part-level road: the row kinds of a product's quotation detail
// (g_cpbjmxb), the values of the price-basis and profit-base settings, and the flag that
// tells a quotation window it shows a saved quotation.
namespace PartQuote {

// ljbh of the total row; ljbz of part and total rows ("是") and of material rows ("否")
inline const QString TotalRow = QStringLiteral("自制件费用用合计");
inline const QString PartFlag = QStringLiteral("是");
inline const QString MaterialFlag = QStringLiteral("否");

// strcljgbz / strjgjgbz
inline const QString OutsidePrice = QStringLiteral("厂外价格");
inline const QString InsidePrice = QStringLiteral("厂内价格");
// strllbz
inline const QString ProfitOnAll = QStringLiteral("所有费用");
inline const QString ProfitOnProcessing = QStringLiteral("加工费+热处理费");
// strljzlbz, always "unit weight" after a roll-up
inline const QString PrintUnitWeight = QStringLiteral("打印单重");
inline const QString PrintTotalWeight = QStringLiteral("打印总重");

// The lock (SqlDialect::lockKey) that every command rewriting a product's quotation detail
// holds: the roll-up, the computation, a header saved with its totals, a saved quotation
// loaded back.
inline QString rowsLockKey(const QString &cpbh) { return QStringLiteral("g_cpbjmxb:") + cpbh; }
}
