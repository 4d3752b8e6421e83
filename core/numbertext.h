#pragma once
#include <QString>

// A number as every field, grid and export shows it: the shortest text that reads back to
// the same double, never in exponent form ("15800.25", "0.0000001", "1234567.5").
QString NumberText(double value);

// A number cell of a workbook as a spreadsheet shows it in general format: rounded to 15
// significant digits, trailing zeros dropped, never in exponent form ("13812345678",
// 0.1 + 0.2 → "0.3").
QString GeneralNumberText(double value);

// Typed number text back to its value: an optional "-", digits with at most one ".", blanks
// around allowed. False for anything else ("1.2.3", "5-", "1e5", "1,000"), which is refused,
// never read as 0.
bool ParseNumberText(const QString &text, double *value);
