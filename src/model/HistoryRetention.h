#pragma once

#include "model/Enumeration.h"

// `forever` is a stored value here, not Qt's loop macro (Q_FOREVER remains).
#undef forever

// How long history entries are kept: `month` is 30 days, `week` 7 days, and
// `never` stores no new entry at all.
enum class HistoryRetention { forever, month, week, never };

template <> std::span<const HistoryRetention> allCases<HistoryRetention>();
QString rawValue(HistoryRetention retention);
QString title(HistoryRetention retention);
