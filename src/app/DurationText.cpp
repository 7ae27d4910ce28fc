/*
 * Formats seconds as compact text after rounding to whole seconds; negatives become zero, and NaN
 * or infinity become "0s".
 */
#include "app/DurationText.h"

#include <cmath>

QString compactDuration(double seconds)
{
    const double rounded = std::isfinite(seconds) ? std::round(std::max(seconds, 0.0)) : 0.0;
    const qint64 total = qint64(rounded);
    if (total < 60) return QString::number(total) + u's';
    // Seconds are padded to two digits, so 65 gives "1m 05s"; from an hour up, seconds are
    // dropped, so 3725 gives "1h 2m".
    if (total < 3600) return QStringLiteral("%1m %2s").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1h %2m").arg(total / 3600).arg((total % 3600) / 60);
}
