#pragma once

#include "model/HistoryRetention.h"
#include "model/TranscriptEntry.h"

#include <QDateTime>
#include <QList>

// The entries that `retention` keeps at the moment `now`, in their order.
// `month` keeps entries at most 30 × 86,400 s old and `week` 7 × 86,400 s
// (an entry exactly at the cut-off stays); `forever` and `never` keep them all
// (`never` only stops new entries from being stored).
QList<TranscriptEntry> pruned(HistoryRetention retention, const QList<TranscriptEntry>& entries,
                              const QDateTime& now);

// The same in place: removes what `retention` no longer keeps and returns how
// many went. A list nobody else holds is not copied.
qsizetype pruneInPlace(HistoryRetention retention, QList<TranscriptEntry>& entries, const QDateTime& now);
