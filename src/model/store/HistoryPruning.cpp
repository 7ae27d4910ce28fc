#include "model/store/HistoryPruning.h"

QList<TranscriptEntry> pruned(HistoryRetention retention, const QList<TranscriptEntry>& entries,
                              const QDateTime& now)
{
    qint64 maxAgeSeconds = 0;
    switch (retention) {
    case HistoryRetention::forever:
    case HistoryRetention::never: return entries;
    case HistoryRetention::month: maxAgeSeconds = 30 * 86400; break;
    case HistoryRetention::week: maxAgeSeconds = 7 * 86400; break;
    }
    const qint64 cutOff = now.toMSecsSinceEpoch() - maxAgeSeconds * 1000;
    QList<TranscriptEntry> kept;
    kept.reserve(entries.size());
    for (const TranscriptEntry& entry : entries) {
        if (entry.date.toMSecsSinceEpoch() >= cutOff) kept.append(entry);
    }
    return kept;
}
