#pragma once
#include <QString>

// Texts and formats used program-wide.
namespace AppConst {
inline const QString ProductTitle = QStringLiteral("产品报价管理系统");
// Dates show and parse as year-month-day with "-", times as H:mm:ss.
inline const QString DateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString TimeFormat = QStringLiteral("H:mm:ss");
inline const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd H:mm:ss");
}
