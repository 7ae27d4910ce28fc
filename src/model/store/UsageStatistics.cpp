/*
 * Builds the usage figures in one pass. Every entry's words go into a per-day map, and counted
 * entries (all but file transcriptions) also go into the totals and the set of active days. The
 * streak is then walked back from the summary's day. dailyWords() reads the per-day map and caches
 * each length; add() clears that cache.
 */
#include "model/store/UsageStatistics.h"


namespace {
// Maps moments to local calendar days. Entries come mostly sorted, so the
// last day's bounds are kept and most look-ups need no time-zone conversion.
class LocalDays {
public:
    QDate dayOf(const QDateTime& moment)
    {
        const qint64 msecs = moment.toMSecsSinceEpoch();
        // On the same local day as the previous look-up, no conversion is needed: for ten entries
        // in order on one day, only the first converts.
        if (m_day.isValid() && msecs >= m_start && msecs < m_end) return m_day;
        m_day = moment.toLocalTime().date();
        m_start = m_day.startOfDay().toMSecsSinceEpoch();
        m_end = m_day.addDays(1).startOfDay().toMSecsSinceEpoch();
        return m_day;
    }

private:
    QDate m_day;
    qint64 m_start = 0;
    qint64 m_end = 0;
};
}  // namespace

UsageSummary UsageSummary::compute(const QList<TranscriptEntry>& history, QDate today)
{
    UsageSummary summary;
    summary.m_day = today;
    LocalDays days;
    for (const TranscriptEntry& entry : history) summary.count(entry, days.dayOf(entry.date));
    summary.countStreak();
    return summary;
}

void UsageSummary::add(const TranscriptEntry& entry)
{
    count(entry, entry.date.toLocalTime().date());
    // The per-day words just changed, so every cached series is stale.
    m_series.clear();
    countStreak();
}

// Adds one entry to the totals; the streak is counted afterwards.
void UsageSummary::count(const TranscriptEntry& entry, QDate day)
{
    const int words = entry.wordCount();
    m_wordsByDay[day] += words;
    if (entry.source == TranscriptEntry::Source::file) return;
    m_stats.words += words;
    m_stats.sessions += 1;
    if (day == m_day) m_stats.wordsToday += words;
    m_stats.spoken += entry.duration;
    m_activeDays.insert(day);
}

void UsageSummary::countStreak()
{
    m_stats.streak = 0;
    QDate cursor = m_day;
    // For example, with entries on the 3rd and 4th and today the 5th with nothing yet, the walk
    // starts at the 4th and the streak is 2.
    if (!m_activeDays.contains(cursor)) cursor = cursor.addDays(-1);
    while (m_activeDays.contains(cursor)) {
        m_stats.streak += 1;
        cursor = cursor.addDays(-1);
    }
}

QList<DayWords> UsageSummary::dailyWords(int days)
{
    days = qMax(days, 0);
    if (const auto found = m_series.constFind(days); found != m_series.cend()) return *found;
    QList<DayWords> series;
    series.reserve(days);
    for (int offset = 1 - days; offset <= 0; ++offset) {
        const QDate day = m_day.addDays(offset);
        series.append(DayWords{day, m_wordsByDay.value(day, 0)});
    }
    m_series.insert(days, series);
    return series;
}
