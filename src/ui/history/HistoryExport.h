#pragma once

#include "model/TranscriptEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

// The history as a file the user keeps: a readable Markdown document or a
// JSON array of the stored entries, both UTF-8 without a byte order mark,
// newest first, always the whole history.
namespace HistoryExport {

enum class Format { markdown, json };

// "Tovrin history.md" / "Tovrin history.json".
QString defaultFileName(Format format);
// The save dialog's filter for the format.
QString fileFilter(Format format);

// "# Tovrin history", an empty line, then per entry "## <date and time>", an
// empty line and its text as it is; blocks are separated by an empty line.
QByteArray markdown(const QList<TranscriptEntry>& history, const QTimeZone& zone = QTimeZone::systemTimeZone());

// One object per entry with the members id, date, text, rawText, duration,
// appName, bundleID (both only when present), modeName, modelName and source,
// in that order, in the layout of the library's files. Nothing when an entry
// holds a value JSON cannot hold.
std::optional<QByteArray> json(const QList<TranscriptEntry>& history);

std::optional<QByteArray> encode(Format format, const QList<TranscriptEntry>& history);

// What the user reads when saving to `path` failed with `error` (a save's
// description of the failure): which file, in which folder, and why.
QString failureText(const QString& path, const QString& error);

// The folder the save dialog opens in: the one last exported to while the
// program runs, else the user's documents folder, else the home folder.
QString startFolder();
void rememberFolder(const QString& exportedPath);

// Replaces the file at `path` with `contents` in one step: on any failure the
// file is left as it was and `error` says why.
bool save(const QString& path, const QByteArray& contents, QString* error);

}  // namespace HistoryExport
