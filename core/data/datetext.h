#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

// A date as every field, grid and export shows it: "yyyy-MM-dd", whatever the engine gave
// back (a DATE, a TIMESTAMP, SQLite's ISO text); empty for NULL or what is no date.
QString DateText(const QVariant &value);

// Typed date text back to its value: "yyyy-MM-dd", optionally followed by "H:mm:ss".
// False for what is no date ("2024-02-30", "5.3.2024").
bool ParseDateText(const QString &text, QDateTime *value);
