#pragma once

#include "model/AppRule.h"
#include "model/DictionaryTerm.h"
#include "model/json/JsonWriter.h"
#include "model/Mode.h"
#include "model/Snippet.h"
#include "model/TranscriptEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// JSON coding of the library's records. Each record is one JSON object whose
// members are its fields, written sorted by name (case-insensitively, as the
// files have always had them: "modelName" before "modeName").
//
// Reading accepts any valid JSON spelling and is strict about the rest: a
// required member that is missing or of the wrong JSON
// type, an unknown `source`, or a malformed date or UUID fails the record, and
// one failed record fails the whole list.
namespace RecordCoding {

void write(JsonWriter& writer, const Mode& mode);
void write(JsonWriter& writer, const Snippet& snippet);
void write(JsonWriter& writer, const DictionaryTerm& term);
void write(JsonWriter& writer, const TranscriptEntry& entry);
void write(JsonWriter& writer, const AppRule& rule);

// A whole list as the file text; nothing when a record holds a value JSON
// cannot hold (a non-finite number), so a bad record never yields a bad file.
template <typename Record>
std::optional<QByteArray> encode(const QList<Record>& records)
{
    JsonWriter writer;
    writer.beginArray();
    for (const Record& record : records) {
        write(writer, record);
        if (writer.failed()) return std::nullopt;
    }
    writer.endArray();
    return writer.finish();
}

// Writes the whole list to `device` as it is encoded; false when a record holds
// a value JSON cannot hold or the device fails, and the caller then discards
// what was written.
template <typename Record>
bool encodeTo(QIODevice& device, const QList<Record>& records)
{
    JsonWriter writer(&device);
    writer.beginArray();
    for (const Record& record : records) {
        write(writer, record);
        if (writer.failed()) return false;
    }
    writer.endArray();
    return writer.finish().has_value();
}

// One record as it stands in its list's file (indented one level, without
// the separators around it): the pieces a file can be put together from.
template <typename Record>
std::optional<QByteArray> encodeElement(const Record& record)
{
    JsonWriter writer(JsonWriter::Nested{1});
    write(writer, record);
    return writer.finish();
}

// Writes a list's file from its records' pieces: the same bytes as encoding
// the list whole. False when the device fails.
bool writeElements(QIODevice& device, const QList<QByteArray>& elements);

// A whole file's text as a list, or nothing with a description in `error`.
template <typename Record>
std::optional<QList<Record>> decode(const QByteArray& json, QString& error);

template <> std::optional<QList<Mode>> decode<Mode>(const QByteArray& json, QString& error);
template <> std::optional<QList<Snippet>> decode<Snippet>(const QByteArray& json, QString& error);
template <> std::optional<QList<DictionaryTerm>> decode<DictionaryTerm>(const QByteArray& json, QString& error);
template <> std::optional<QList<TranscriptEntry>> decode<TranscriptEntry>(const QByteArray& json, QString& error);
template <> std::optional<QList<AppRule>> decode<AppRule>(const QByteArray& json, QString& error);

// The text forms of the files, read strictly: a UUID of 36 characters in
// either case without braces; a date "yyyy-MM-ddTHH:mm:ss", optionally with a
// fraction of a second, and always with a zone ("Z" or "+hh:mm" / "-hh:mm").
std::optional<QUuid> parseUuid(QStringView text);
std::optional<QDateTime> parseDate(QStringView text);

}  // namespace RecordCoding
