#pragma once

#include "model/TranscriptEntry.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QString>

// The History pane's search: an entry matches when its text, or else its
// application name, contains the query regardless of letter case. Accents
// count ("cafe" does not find "café"); canonically equal spellings of the
// same letters match.
namespace HistorySearch {

// `text` in its caseless form (NFC, then Unicode case folding): two texts
// that differ only in letter case have the same caseless form.
QString caseless(const QString& text);

// The caseless forms of the parts of an entry that a search looks at, made
// once per history so that each keystroke only compares.
struct Key {
    QUuid id;  // the entry's
    QString text;
    QString appName;
    QString sourceText;  // the text it was made from (shared, not copied)
    std::optional<QString> sourceAppName;
};
Key keyOf(const TranscriptEntry& entry);
// Whether `key` was made from this entry's very texts (cheap: compares the shared data).
bool isKeyOf(const Key& key, const TranscriptEntry& entry);
QList<Key> keysOf(const QList<TranscriptEntry>& history);

// The keys of a whole history, in order, with each entry's position.
struct Folded {
    QList<Key> keys;
    QHash<QUuid, qsizetype> positions;
    qsizetype made = 0;  // how many keys were folded anew (the rest were reused)

    // The key made from this very entry, at `position` of a history that has
    // changed since: looked for where the last one found lay (`offset` carries
    // the shift from one call to the next: most changes add or drop a few
    // entries in one place), then by id. Nothing when it has no key.
    const Key* find(const TranscriptEntry& entry, qsizetype position, qsizetype& offset) const;
};
// Keys in `known` made from the same texts are reused: only new entries are folded.
Folded fold(const QList<TranscriptEntry>& history, const Folded& known);

// Whether the entry behind `key` matches `caselessQuery` (already caseless).
// An empty query matches everything; it is not trimmed.
bool matches(const Key& key, const QString& caselessQuery);
// The same for an entry without a key: its texts are folded on the spot.
bool matchesEntry(const TranscriptEntry& entry, const QString& caselessQuery);

// The entries of `history` that match `query`, in order.
QList<TranscriptEntry> filter(const QList<TranscriptEntry>& history, const QString& query);

}  // namespace HistorySearch
