#pragma once

#include "model/store/RecordCoding.h"

#include <QHash>
#include <QList>
#include <optional>

// A list of records together with each record's text in its file, kept in
// step: when the list changes, only the records that are new or changed are
// encoded again and the others keep their text. Records are values, so a
// record equal to one encoded before has the same text; the id only finds
// the earlier record quickly, and full equality decides.
template <typename Record>
class EncodedList {
public:
    // The texts of `records`, in the same order; false (and nothing kept)
    // when a record holds a value JSON cannot hold.
    bool update(const QList<Record>& records)
    {
        QList<QByteArray> texts;
        texts.reserve(records.size());
        std::optional<QHash<decltype(Record::id), qsizetype>> positions;  // built on the first miss
        qsizetype next = 0;  // where the previous list most likely continues
        for (qsizetype i = 0; i < records.size(); ++i) {
            const Record& record = records[i];
            qsizetype earlier = -1;
            if (continuesAt(next, record)) {
                earlier = next;
            } else if (i + 1 < records.size() && continuesAt(next, records[i + 1])) {
                // a record inserted here (a new history entry): nothing to look up
            } else {
                if (!positions) positions = indexByID();
                earlier = positions->value(record.id, -1);
            }
            if (earlier >= 0 && m_records[earlier] == record) {
                texts.append(m_texts[earlier]);
                next = earlier + 1;
                continue;
            }
            std::optional<QByteArray> text = RecordCoding::encodeElement(record);
            if (!text) return false;
            texts.append(std::move(*text));
        }
        m_records = records;
        m_texts = std::move(texts);
        return true;
    }

    const QList<QByteArray>& texts() const { return m_texts; }

private:
    bool continuesAt(qsizetype position, const Record& record) const
    {
        return position < m_records.size() && m_records[position].id == record.id;
    }

    QHash<decltype(Record::id), qsizetype> indexByID() const
    {
        QHash<decltype(Record::id), qsizetype> positions;
        positions.reserve(m_records.size());
        for (qsizetype i = 0; i < m_records.size(); ++i) positions.insert(m_records[i].id, i);
        return positions;
    }

    QList<Record> m_records;  // shares its data with the library's list
    QList<QByteArray> m_texts;
};
