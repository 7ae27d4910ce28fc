#pragma once

#include "model/AppRule.h"
#include "model/DictionaryTerm.h"
#include "model/JsonWriter.h"
#include "model/Mode.h"
#include "model/Snippet.h"
#include "model/TranscriptEntry.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// JSON coding of the library's records. Each record is one JSON object whose
// members are its fields, written sorted by name (case-insensitively, as the
// files have always had them: "modelName" before "modeName").
//
// Reading is strict: a required member that is missing or of the wrong JSON
// type, an unknown `source`, or a malformed date or UUID fails the record, and
// one failed record fails the whole list.
namespace RecordCoding {

void write(JsonWriter& writer, const Mode& mode);
void write(JsonWriter& writer, const Snippet& snippet);
void write(JsonWriter& writer, const DictionaryTerm& term);
void write(JsonWriter& writer, const TranscriptEntry& entry);
void write(JsonWriter& writer, const AppRule& rule);

// Each returns the record, or nothing with a description in `error`.
std::optional<Mode> readMode(const QJsonObject& object, QString& error);
std::optional<Snippet> readSnippet(const QJsonObject& object, QString& error);
std::optional<DictionaryTerm> readDictionaryTerm(const QJsonObject& object, QString& error);
std::optional<TranscriptEntry> readTranscriptEntry(const QJsonObject& object, QString& error);
std::optional<AppRule> readAppRule(const QJsonObject& object, QString& error);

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
