#pragma once
#include <QDate>
#include <optional>

class QLineEdit;

// The date range a list window starts with: from `daysBack` days before today to `daysAhead`
// days after it.
struct TDateRange {
    QDate from, to;
};

// On a window's first show: sets `*shown`, writes the range into its from and to fields and
// returns it. On every later show: nothing, the fields keep what the operator typed.
std::optional<TDateRange> FirstShowDates(bool *shown, QLineEdit *from, QLineEdit *to, int daysBack, int daysAhead);
