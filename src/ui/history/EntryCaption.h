#pragma once

#include "model/TranscriptEntry.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

// The caption line under a stored dictation: when (relative to now), the
// application when there is one, the word count and the mode.
namespace EntryCaption {

inline const QString separator = QStringLiteral("·");

// "<n> words", for every count (1 included).
QString wordCount(int count);

// The parts in order, separators not included: relative date, [app name],
// word count, mode name.
QStringList parts(const TranscriptEntry& entry, const QDateTime& now);
// The same with the entry's word count already known.
QStringList parts(const TranscriptEntry& entry, const QDateTime& now, int wordCount);
QString join(const QStringList& parts);

// The parts (as from parts()) cut to fit `width` when drawn in `metrics` with
// `gap` on either side of each separator. The app name and the mode name,
// which may be of any length, share what the date and the word count leave:
// each keeps its whole text while it fits in its share, and otherwise ends in
// "…". Line breaks inside a name read as spaces.
QStringList fitted(const QStringList& parts, const QFontMetrics& metrics, int width, int gap);

// The parts joined with " · " (for screen readers and tests).
QString text(const TranscriptEntry& entry, const QDateTime& now);

// Puts `text` on the clipboard as plain text, replacing what was there.
void copy(const QString& text);

}  // namespace EntryCaption
