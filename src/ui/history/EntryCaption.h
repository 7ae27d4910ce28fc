#pragma once

#include "model/TranscriptEntry.h"

#include <QDateTime>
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

// The parts joined with " · " (for screen readers and tests).
QString text(const TranscriptEntry& entry, const QDateTime& now);

// Puts `text` on the clipboard as plain text, replacing what was there.
void copy(const QString& text);

}  // namespace EntryCaption
