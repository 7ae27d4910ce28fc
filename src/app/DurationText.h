#pragma once

#include <QString>

// A duration in seconds as short text: "42s", "1m 30s", "2h 5m".
QString compactDuration(double seconds);
