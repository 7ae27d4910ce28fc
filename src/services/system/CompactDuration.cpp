/*
 * Turns a duration in seconds into short text. The double is rounded and clamped to a 64-bit
 * count, then shown as seconds, as minutes and seconds, or as hours and minutes.
 */
#include "services/system/CompactDuration.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {
std::int64_t wholeSeconds(double seconds)
{
    if (std::isnan(seconds)) return 0;
    const double rounded = std::round(seconds);
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // 2^63 is exact as a double, so a value at or above it would overflow the cast.
    if (rounded >= limit) return std::numeric_limits<std::int64_t>::max();
    if (rounded < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}
}  // namespace

QString compactDuration(double seconds)
{
    const std::int64_t s = wholeSeconds(seconds);
    if (s < 60) return QString::number(s) + QLatin1Char('s');
    if (s < 3600) {
        return QString::number(s / 60) + QLatin1String("m ") + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'))
               + QLatin1Char('s');
    }
    // 7385 s gives 2 h with 185 s left, which is 3 m, so "2h 3m".
    return QString::number(s / 3600) + QLatin1String("h ") + QString::number(s % 3600 / 60) + QLatin1Char('m');
}
