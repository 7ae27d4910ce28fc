#pragma once

#include "model/TranscriptEntry.h"

#include <QDate>
#include <QList>
#include <QTimeZone>

// The History pane's day groups: entries by the calendar day of their date in
// the user's time zone, latest day first, each group in the list's order.
struct DayGroup {
    QDate day;
    QList<int> rows;  // positions in the grouped list

    bool operator==(const DayGroup&) const = default;
};

namespace HistoryGrouping {
// The calendar day of each entry's date in `zone`, in order.
QList<QDate> daysOf(const QList<TranscriptEntry>& entries, const QTimeZone& zone = QTimeZone::systemTimeZone());
// Groups by the days of the entries (`days` in the entries' order).
QList<DayGroup> group(const QList<QDate>& days);
QList<DayGroup> group(const QList<TranscriptEntry>& entries, const QTimeZone& zone = QTimeZone::systemTimeZone());
}
