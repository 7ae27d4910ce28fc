#pragma once

#include <QString>

// A duration in seconds as short text, rounded to whole seconds (halves away
// from zero): "42s", "1m 05s", "2h 3m" (seconds are dropped from an hour on).
// Negative durations stay in seconds ("-5s"). A value that is not a number
// reads as 0s; one beyond what 64-bit whole seconds hold is clamped to that range.
QString compactDuration(double seconds);
