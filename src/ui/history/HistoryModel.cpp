/*
 * Turns day groups into the flat rows of a list view. For each group there is a heading row, whose
 * entry is -1, followed by one row for each shown entry; that row holds the entry's position in
 * the whole history and whether it is first or last in its day. setEntries rebuilds everything
 * inside a model reset, and data(), facts() and entry() read the rows it leaves. Word counts and
 * day titles are worked out the first time they are needed. Word counts are kept by history
 * position, so a search over the same history reuses them.
 */
#include "ui/history/HistoryModel.h"

#include "ui/history/DateText.h"
#include "ui/history/EntryCaption.h"

#include <numeric>

HistoryModel::HistoryModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void HistoryModel::setEntries(const QList<TranscriptEntry>& entries, const QTimeZone& zone)
{
    // Shows every entry: for 3 entries, shown is {0, 1, 2}, and each day lists the entries in the
    // order given.
    QList<int> all(entries.size());
    std::iota(all.begin(), all.end(), 0);
    setEntries(entries, all, HistoryGrouping::daysOf(entries, zone));
}

void HistoryModel::setEntries(const QList<TranscriptEntry>& history, const QList<int>& shown, const QList<QDate>& days)
{
    beginResetModel();
    // Word counts stay while the history does: a search only picks other rows of it.
    if (history.constData() != m_entries.constData() || history.size() != m_entries.size())
        m_wordCounts = QList<int>(history.size(), -1);
    m_entries = history;
    // A group's rows are indexes into shown and days, not into the history, so the loop below maps
    // them through shown. For example, with shown {4, 7, 9} all on one day, the group's rows are
    // {0, 1, 2} and the entry rows hold 4, 7 and 9.
    m_groups = HistoryGrouping::group(days);
    m_rows.clear();
    m_rows.reserve(shown.size() + m_groups.size());
    for (int group = 0; group < m_groups.size(); ++group) {
        // The heading comes before its day's entries and has neither first nor last set, so a
        // delegate draws no card edge for it.
        m_rows.append(Row{-1, group, false, false});
        const QList<int>& rows = m_groups[group].rows;
        for (int i = 0; i < rows.size(); ++i) m_rows.append(Row{shown[rows[i]], group, i == 0, i == rows.size() - 1});
    }
    endResetModel();
}

void HistoryModel::setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

int HistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

const TranscriptEntry* HistoryModel::entry(int row) const
{
    // Rows out of range and heading rows both give null, so callers can use this one test to ask
    // "is this an entry row".
    if (row < 0 || row >= m_rows.size() || m_rows[row].entry < 0) return nullptr;
    return &m_entries[m_rows[row].entry];
}

HistoryModel::Facts HistoryModel::facts(int row) const
{
    if (row < 0 || row >= m_rows.size()) return {};
    const Row& r = m_rows[row];
    // firstDay is group 0, which is the latest day because grouping sorts days newest first.
    return Facts{r.entry < 0 ? nullptr : &m_entries[r.entry], r.entry, r.first, r.last, r.group == 0};
}

int HistoryModel::rowOfEntry(const QUuid& id) const
{
    // A linear scan over the rows; -1 when a search or change has removed the entry.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].entry >= 0 && m_entries[m_rows[i].entry].id == id) return i;
    return -1;
}

int HistoryModel::rowOfDay(QDate day) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].entry < 0 && m_groups[m_rows[i].group].day == day) return i;
    return -1;
}

QString HistoryModel::dayTitle(QDate day) const
{
    auto found = m_titles.constFind(day);
    // Each day's title is made once and kept in a mutable cache, which setEntries does not clear.
    if (found == m_titles.constEnd()) found = m_titles.insert(day, DateText::dayTitle(day));
    return *found;
}

Qt::ItemFlags HistoryModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (entry(index.row())) flags |= Qt::ItemIsEditable;
    return flags;
}

// Counting the words of a long entry takes a while: once is enough.
int HistoryModel::wordCount(int entry) const
{
    // m_wordCounts has the history's length, set in setEntries, so entry indexes it directly; -1
    // means not yet counted, and the reference writes the count back.
    int& count = m_wordCounts[entry];
    if (count < 0) count = m_entries[entry].wordCount();
    return count;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    // A valid index has a non-negative row, so only the upper bound needs checking here.
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row& row = m_rows[index.row()];
    const QDate day = m_groups[row.group].day;
    const bool heading = row.entry < 0;
    switch (role) {
    case Qt::DisplayRole:
        return heading ? dayTitle(day) : m_entries[row.entry].text;
    case Qt::AccessibleTextRole:
        // A screen reader gets what the row shows, not megabytes of an odd entry.
        return heading ? dayTitle(day) : m_entries[row.entry].text.left(kSpokenCharacters);
    case Qt::AccessibleDescriptionRole:
    case CaptionPartsRole: {
        if (heading) return {};
        // Read on every request, so a caption such as a relative time reflects the moment the row
        // is drawn.
        const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
        const QStringList parts = EntryCaption::parts(m_entries[row.entry], now, wordCount(row.entry));
        // Both roles use the same parts: the caption role gets the list, and the accessible
        // description gets it joined into one string.
        return role == CaptionPartsRole ? QVariant(parts) : QVariant(EntryCaption::join(parts));
    }
    case IsHeadingRole: return heading;
    case DayRole: return day;
    case FirstInDayRole: return row.first;
    case LastInDayRole: return row.last;
    case FirstDayRole: return row.group == 0;
    case IdRole: return heading ? QVariant() : QVariant::fromValue(m_entries[row.entry].id);
    default: return {};
    }
}
