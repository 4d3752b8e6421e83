/*
 * Gives the current time from a replaceable source; today() goes through now(), so both follow it.
 */
#include "core/data/clock.h"

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
}

QDateTime Clock::now() { return source() ? source()() : QDateTime::currentDateTime(); }

QDate Clock::today() { return now().date(); }

void Clock::setSource(std::function<QDateTime()> s) { source() = std::move(s); }
