#include "ui/history/HistoryGrouping.h"

#include <QHash>
#include <algorithm>

namespace HistoryGrouping {

namespace {

qint64 floorDivide(qint64 value, qint64 by) { return value / by - (value % by < 0 ? 1 : 0); }

}  // namespace

QList<QDate> daysOf(const QList<TranscriptEntry>& entries, const QTimeZone& zone)
{
    QList<QDate> days;
    days.reserve(entries.size());
    if (zone != QTimeZone::systemTimeZone()) {
        for (const TranscriptEntry& entry : entries) days.append(entry.date.toTimeZone(zone).date());
        return days;
    }
    // Asking the system for local time costs a look at its zone file each time. A zone's offset
    // changes only at a quarter hour, so one answer serves every entry of the same quarter hour.
    constexpr qint64 quarter = 15 * 60;
    QHash<qint64, int> offsets;
    for (const TranscriptEntry& entry : entries) {
        if (!entry.date.isValid()) {
            days.append(QDate());
            continue;
        }
        const qint64 seconds = entry.date.toSecsSinceEpoch();
        const qint64 bucket = floorDivide(seconds, quarter);
        auto offset = offsets.constFind(bucket);
        if (offset == offsets.constEnd()) offset = offsets.insert(bucket, entry.date.toLocalTime().offsetFromUtc());
        days.append(QDate::fromJulianDay(floorDivide(seconds + *offset, 86400) + 2440588));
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
