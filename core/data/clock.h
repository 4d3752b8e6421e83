#pragma once
#include <QDate>
#include <QDateTime>
#include <functional>

// Today's date and time for the whole program. Tests set a source so that dates in
// numbers and fields are known in advance.
namespace Clock {
QDateTime now();
QDate today();
void setSource(std::function<QDateTime()> source);   // empty: the system clock
}
