#pragma once

#include "model/TranscriptEntry.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>

// Usage figures over the counted entries of the history: dictations and
// command recordings count, file transcriptions do not.
struct UsageStats {
    int words = 0;
    int wordsToday = 0;  // words of the counted entries made today
    double spoken = 0;   // seconds of audio
    int sessions = 0;    // number of counted entries
    int streak = 0;      // consecutive days with an entry, ending today (or yesterday when today has none yet)

    bool operator==(const UsageStats&) const = default;
};

// One point of the words-per-day series: a calendar day and the words of all
// entries of that day, file transcriptions included.
struct DayWords {
    QDate day;
    int words = 0;

    bool operator==(const DayWords&) const = default;
};

// The statistics of one day and the words per day of the whole history, in
// one pass. Days are calendar days in the local time zone (so a day across a
// daylight-saving change has 23 or 25 hours).
class UsageSummary {
public:
    static UsageSummary compute(const QList<TranscriptEntry>& history, QDate today);

    // Counts one more entry, as compute() would have with it in the history.
    void add(const TranscriptEntry& entry);

    QDate day() const { return m_day; }
    const UsageStats& stats() const { return m_stats; }

    // The last `days` calendar days up to and including the summary's day,
    // oldest first; empty when `days` is 0 or less. Cached per `days` value.
    QList<DayWords> dailyWords(int days);

private:
    void count(const TranscriptEntry& entry, QDate day);
    void countStreak();

    QDate m_day;
    UsageStats m_stats;
    QHash<QDate, int> m_wordsByDay;
    QSet<QDate> m_activeDays;  // days with a counted entry
    QHash<int, QList<DayWords>> m_series;
};
