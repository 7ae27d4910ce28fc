#include "ui/history/HistoryGrouping.h"

#include <QHash>
#include <algorithm>
#include <limits>

namespace HistoryGrouping {

namespace {

qint64 floorDivide(qint64 value, qint64 by) { return value / by - (value % by < 0 ? 1 : 0); }

}  // namespace

QList<QDate> daysOf(const QList<TranscriptEntry>& entries, const QTimeZone& zone)
{
    QList<QDate> days;
    days.reserve(entries.size());
    // A zone's offset holds from one transition to the next: one question to the zone serves
    // every entry between them (asking per entry costs a look at the zone file each time).
    constexpr qint64 never = std::numeric_limits<qint64>::max();
    qint64 from = never;
    qint64 to = std::numeric_limits<qint64>::min();
    int offset = 0;
    for (const TranscriptEntry& entry : entries) {
        if (!entry.date.isValid()) {
            days.append(QDate());
            continue;
        }
        const qint64 ms = entry.date.toMSecsSinceEpoch();
        if (ms < from || ms >= to) {
            offset = zone.offsetFromUtc(entry.date);
            const QTimeZone::OffsetData before = zone.previousTransition(entry.date.addMSecs(1));
            const QTimeZone::OffsetData after = zone.nextTransition(entry.date);
            from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            to = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : never;
        }
        days.append(QDate::fromJulianDay(floorDivide(ms / 1000 + offset - (ms % 1000 < 0 ? 1 : 0), 86400) + 2440588));
    }
    return days;
}

QList<DayGroup> group(const QList<QDate>& days)
{
    QList<DayGroup> groups;
    QHash<QDate, qsizetype> byDay;
    for (int row = 0; row < days.size(); ++row) {
        auto found = byDay.constFind(days[row]);
        if (found == byDay.constEnd()) {
            found = byDay.insert(days[row], groups.size());
            groups.append(DayGroup{days[row], {}});
        }
        groups[*found].rows.append(row);
    }
    // Usually in order already (the history is newest first); stable, so equal days keep theirs.
    std::stable_sort(groups.begin(), groups.end(), [](const DayGroup& a, const DayGroup& b) { return a.day > b.day; });
    return groups;
}

QList<DayGroup> group(const QList<TranscriptEntry>& entries, const QTimeZone& zone)
{
    return group(daysOf(entries, zone));
}

}  // namespace HistoryGrouping
