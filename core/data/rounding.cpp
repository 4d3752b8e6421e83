#include "core/data/rounding.h"
#include <cfenv>
#include <cmath>
#include <cstdint>

double RoundDecimals(double x, int n)
{
    std::int32_t m = 1;
    for (int i = 0; i < n; ++i)
        m *= 10;
    const long double p = static_cast<long double>(x) * static_cast<long double>(m);
    // nearbyintl follows the current rounding mode; make sure it is to-nearest (ties to even)
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const std::int64_t k = static_cast<std::int64_t>(std::nearbyintl(p));
    if (saved != FE_TONEAREST)
        std::fesetround(saved);
    const long double r = static_cast<long double>(k) / static_cast<long double>(m);
    return static_cast<double>(r);
}
