#pragma once

#include "model/TranscriptEntry.h"
#include "ui/history/HistoryGrouping.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QUuid>
#include <functional>

// The History pane's day list as one flat list for a list view: a heading
// row for each day, then that day's entries. Entry rows know where they
// stand in their day's card (first, last), so a delegate can draw the card
// around them and the dividers between them.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IsHeadingRole = Qt::UserRole + 1,  // bool
        DayRole,                           // QDate (both kinds of rows)
        FirstInDayRole,                    // bool: the first entry of its day
        LastInDayRole,                     // bool: the last entry of its day
        FirstDayRole,                      // bool: belongs to the first day shown
        CaptionPartsRole,                  // QStringList: the entry's caption
        IdRole,                            // QUuid of the entry
    };

    // The most of an entry's text a row gives to assistive technology (what the row can show).
    static constexpr int kSpokenCharacters = 100000;

    explicit HistoryModel(QObject* parent = nullptr);

    // Shows `entries` (already filtered, newest first) in day groups.
    void setEntries(const QList<TranscriptEntry>& entries, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Shows the entries of `history` at the positions `shown` (in order), whose calendar days are
    // `days` (in the same order). The history is shared, not copied.
    void setEntries(const QList<TranscriptEntry>& history, const QList<int>& shown, const QList<QDate>& days);
    // The moment captions are said relative to; the current time when not set.
    void setNow(std::function<QDateTime()> now);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Entry rows can be "edited": their text opens in a read-only editor to select part of it.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const TranscriptEntry* entry(int row) const;  // nullptr for a heading
    // What a delegate needs of a row, without a round through QVariant (read for every row
    // each time the list is laid out).
    struct Facts {
        const TranscriptEntry* entry = nullptr;  // nullptr for a heading
        int position = -1;                       // the entry's position in the history
        bool firstInDay = false;
        bool lastInDay = false;
        bool firstDay = false;
    };
    Facts facts(int row) const;
    const QList<DayGroup>& groups() const { return m_groups; }
    // The row of the entry with this id, or of this day's heading; -1 when gone.
    int rowOfEntry(const QUuid& id) const;
    int rowOfDay(QDate day) const;

private:
    struct Row {
        int entry = -1;  // the position in the history; -1: the day's heading
        int group = 0;
        bool first = false;
        bool last = false;
    };
    QString dayTitle(QDate day) const;

    int wordCount(int entry) const;

    QList<TranscriptEntry> m_entries;  // the whole history the shown rows come from
    mutable QList<int> m_wordCounts;   // by position in it, counted when first shown; -1 until then
    QList<DayGroup> m_groups;
    QList<Row> m_rows;
    std::function<QDateTime()> m_now;
    mutable QHash<QDate, QString> m_titles;
};
