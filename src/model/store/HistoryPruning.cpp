/*
 * Drops transcript entries older than the span a retention setting keeps, either into a new list
 * or from the list itself; both ways share one cut-off worked out from `now`.
 */
#include "model/store/HistoryPruning.h"

#include <algorithm>
#include <optional>

namespace {
// The oldest moment (ms since 1970) that `retention` keeps; none: all of them.
std::optional<qint64> cutOff(HistoryRetention retention, const QDateTime& now)
{
    qint64 maxAgeSeconds = 0;
    switch (retention) {
    case HistoryRetention::forever:
    case HistoryRetention::never: return std::nullopt;
    case HistoryRetention::month: maxAgeSeconds = 30 * 86400; break;
    case HistoryRetention::week: maxAgeSeconds = 7 * 86400; break;
    }
    // Week example: 7 × 86,400 = 604,800 s, so the cut-off is 604,800,000 ms before `now`.
    return now.toMSecsSinceEpoch() - maxAgeSeconds * 1000;
}
}  // namespace

QList<TranscriptEntry> pruned(HistoryRetention retention, const QList<TranscriptEntry>& entries,
                              const QDateTime& now)
{
    const std::optional<qint64> oldest = cutOff(retention, now);
    if (!oldest) return entries;
    QList<TranscriptEntry> kept;
    kept.reserve(entries.size());
    for (const TranscriptEntry& entry : entries) {
        // An entry exactly at the cut-off stays, since only strictly older ones fall.
        if (entry.date.toMSecsSinceEpoch() >= *oldest) kept.append(entry);
    }
    return kept;
}

qsizetype pruneInPlace(HistoryRetention retention, QList<TranscriptEntry>& entries, const QDateTime& now)
{
    const std::optional<qint64> oldest = cutOff(retention, now);
    if (!oldest) return 0;
    const auto tooOld = [&](const TranscriptEntry& entry) { return entry.date.toMSecsSinceEpoch() < *oldest; };
    const QList<TranscriptEntry>& view = entries;  // looking does not copy a shared list
    // When nothing is too old, the list is left untouched and no removal runs.
    if (std::none_of(view.begin(), view.end(), tooOld)) return 0;
    return entries.removeIf(tooOld);
}
