#pragma once
#include <QString>

// A number as every field, grid, status panel, export and print shows it: the general form,
// rounded to 15 significant digits, trailing zeros dropped, "0" for zero, never in exponent
// form ("15800.25", "0.0000001", 82.8 + 41.4 → "124.2"). The stored value is not changed.
QString NumberText(double value);
// The value NumberText shows, read back: what an export writes for a number cell, so the file
// says what the screen says (0.1 + 0.2 → 0.3).
double NumberAsShown(double value);

// A number cell of a workbook as a spreadsheet shows it in general format: rounded to 15
// significant digits, trailing zeros dropped, never in exponent form ("13812345678",
// 0.1 + 0.2 → "0.3").
QString GeneralNumberText(double value);

// Typed number text back to its value: an optional "-", digits with at most one ".", blanks
// around allowed. False for anything else ("1.2.3", "5-", "1e5", "1,000"), which is refused,
// never read as 0.
bool ParseNumberText(const QString &text, double *value);
