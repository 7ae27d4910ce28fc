#include "ui/history/HistoryModel.h"

#include "ui/history/DateText.h"
#include "ui/history/EntryCaption.h"

HistoryModel::HistoryModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void HistoryModel::setEntries(const QList<TranscriptEntry>& entries, const QTimeZone& zone)
{
    beginResetModel();
    m_entries = entries;
    m_groups = HistoryGrouping::group(m_entries, zone);
    m_rows.clear();
    m_rowById.clear();
    m_rows.reserve(m_entries.size() + m_groups.size());
    m_rowById.reserve(m_entries.size());
    for (int group = 0; group < m_groups.size(); ++group) {
        m_rows.append(Row{-1, group, false, false});
        const QList<int>& rows = m_groups[group].rows;
        for (int i = 0; i < rows.size(); ++i) {
            m_rowById.insert(m_entries[rows[i]].id, int(m_rows.size()));
            m_rows.append(Row{rows[i], group, i == 0, i == rows.size() - 1});
        }
    }
    endResetModel();
}

void HistoryModel::setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

int HistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

const TranscriptEntry* HistoryModel::entry(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].entry < 0) return nullptr;
    return &m_entries[m_rows[row].entry];
}

int HistoryModel::rowOfEntry(const QUuid& id) const { return m_rowById.value(id, -1); }

int HistoryModel::rowOfDay(QDate day) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].entry < 0 && m_groups[m_rows[i].group].day == day) return i;
    return -1;
}

QString HistoryModel::dayTitle(QDate day) const
{
    auto found = m_titles.constFind(day);
    if (found == m_titles.constEnd()) found = m_titles.insert(day, DateText::dayTitle(day));
    return *found;
}

Qt::ItemFlags HistoryModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (entry(index.row())) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row& row = m_rows[index.row()];
    const QDate day = m_groups[row.group].day;
    const bool heading = row.entry < 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return heading ? dayTitle(day) : m_entries[row.entry].text;
    case Qt::AccessibleDescriptionRole:
    case CaptionPartsRole: {
        if (heading) return {};
        const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
        if (role == CaptionPartsRole) return EntryCaption::parts(m_entries[row.entry], now);
        return EntryCaption::text(m_entries[row.entry], now);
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
