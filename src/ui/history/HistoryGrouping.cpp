#include "ui/history/HistoryGrouping.h"

#include <QHash>
#include <algorithm>

namespace HistoryGrouping {

QList<DayGroup> group(const QList<TranscriptEntry>& entries, const QTimeZone& zone)
{
    QList<DayGroup> groups;
    QHash<QDate, qsizetype> byDay;
    // Local time is much quicker to reach than the same zone through its rules.
    const bool local = zone == QTimeZone::systemTimeZone();
    for (int row = 0; row < entries.size(); ++row) {
        const QDate day = (local ? entries[row].date.toLocalTime() : entries[row].date.toTimeZone(zone)).date();
        auto found = byDay.constFind(day);
        if (found == byDay.constEnd()) {
            found = byDay.insert(day, groups.size());
            groups.append(DayGroup{day, {}});
        }
        groups[*found].rows.append(row);
    }
    // Usually in order already (the history is newest first); stable, so equal days keep theirs.
    std::stable_sort(groups.begin(), groups.end(), [](const DayGroup& a, const DayGroup& b) { return a.day > b.day; });
    return groups;
}

}  // namespace HistoryGrouping
