/*
 * Converts stored records to and from JSON. Writing goes through JsonWriter, one object per
 * record, with members in a fixed alphabetical order so a record's output does not vary. Reading
 * parses a whole JSON array and turns each object into a record through a Members reader that
 * checks every member's type. It rejects the entire list at the first bad record, reporting that
 * record's one-based position and the first problem in it. parseUuid and parseDate accept the text
 * forms JsonWriter produces, and parseDate also takes fractions and numeric zone offsets.
 */
#include "model/RecordCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace RecordCoding {

// ---- Writing: members in sorted order --------------------------------------

namespace {
// Writes one member; the value's type picks the JsonWriter overload, for example bool for builtIn,
// QUuid for id and QStringList for heardAs.
template <typename Value>
void member(JsonWriter& w, QLatin1StringView name, const Value& value)
{
    w.key(name);
    w.value(value);
}
}  // namespace

// Writes every field, builtIn included, so all of readMode's required members are present.
void write(JsonWriter& w, const Mode& mode)
{
    w.beginObject();
    member(w, "builtIn"_L1, mode.builtIn);
    member(w, "icon"_L1, mode.icon);
    member(w, "id"_L1, mode.id);
    member(w, "name"_L1, mode.name);
    member(w, "prompt"_L1, mode.prompt);
    member(w, "removeFillers"_L1, mode.removeFillers);
    member(w, "summary"_L1, mode.summary);
    w.endObject();
}

void write(JsonWriter& w, const Snippet& snippet)
{
    w.beginObject();
    member(w, "expansion"_L1, snippet.expansion);
    member(w, "id"_L1, snippet.id);
    member(w, "trigger"_L1, snippet.trigger);
    w.endObject();
}

void write(JsonWriter& w, const DictionaryTerm& term)
{
    w.beginObject();
    member(w, "heardAs"_L1, term.heardAs);
    member(w, "id"_L1, term.id);
    member(w, "term"_L1, term.term);
    w.endObject();
}

void write(JsonWriter& w, const TranscriptEntry& entry)
{
    w.beginObject();
    // Absent optionals are left out entirely; readTranscriptEntry treats a missing or null member
    // as no value.
    if (entry.appName) member(w, "appName"_L1, *entry.appName);
    if (entry.bundleID) member(w, "bundleID"_L1, *entry.bundleID);
    member(w, "date"_L1, entry.date);
    member(w, "duration"_L1, entry.duration);
    member(w, "id"_L1, entry.id);
    member(w, "modelName"_L1, entry.modelName);
    member(w, "modeName"_L1, entry.modeName);
    member(w, "rawText"_L1, entry.rawText);
    // Stored as its raw text, which Members::source maps back with fromRawValue.
    member(w, "source"_L1, rawValue(entry.source));
    member(w, "text"_L1, entry.text);
    w.endObject();
}

void write(JsonWriter& w, const AppRule& rule)
{
    w.beginObject();
    member(w, "appName"_L1, rule.appName);
    // Always written, though readAppRule also accepts a rule without it.
    member(w, "autoSubmit"_L1, rule.autoSubmit);
    member(w, "bundleID"_L1, rule.bundleID);
    member(w, "id"_L1, rule.id);
    member(w, "modeID"_L1, rule.modeID);
    w.endObject();
}

// ---- Text forms -----------------------------------------------------------

namespace {
// Accepts both cases, so lower-case UUID text parses as well as the writer's upper-case form; -1
// marks a non-hex character.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads `count` decimal digits at `pos`; -1 when any is not a digit.
int digits(QStringView text, qsizetype pos, int count)
{
    // A position out of range counts as a bad digit, so callers need no length check of their own.
    if (pos + count > text.size()) return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // Inverse of civilFromDays: January and February count as months of the previous year, so each
    // leap day ends a year. Year 1970, month 1, day 1 gives 0.
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}
}  // namespace

// Takes only the bare 36-character form, with dashes at positions 8, 13, 18 and 23 and no braces.
// Each other pair of characters makes one of the 16 bytes, in RFC 4122 order as uuidText writes
// them.
std::optional<QUuid> parseUuid(QStringView text)
{
    if (text.size() != 36) return std::nullopt;
    QByteArray bytes(16, '\0');
    int byte = 0;
    for (qsizetype i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-') return std::nullopt;
            ++i;
            continue;
        }
        // Pairs start right after each dash, so i + 1 is always within the 36 characters.
        const int high = hexValue(text[i].unicode());
        const int low = hexValue(text[i + 1].unicode());
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byte++] = char(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(bytes);
}

std::optional<QDateTime> parseDate(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss
    if (text.size() < 20) return std::nullopt;
    // The length check guarantees that indexes 0 to 19 exist; digits returns -1 for any non-digit.
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
    // QDate::isValid rejects days past the month's end, including a leap day in a common year; a
    // seconds value of 60 is refused.
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;

    qsizetype pos = 19;
    int millis = 0;
    // Fraction digits fill the hundreds, tens and units of milliseconds. Further digits are
    // multiplied by a scale of 0 and dropped, so .5 gives 500 and .123456 gives 123.
    if (text[pos] == u'.') {
        ++pos;
        int scale = 100;
        const qsizetype start = pos;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            millis += scale * (text[pos].unicode() - u'0');
            scale /= 10;
            ++pos;
        }
        // A dot with no digit after it is refused.
        if (pos == start) return std::nullopt;
    }

    // A zone is required: Z, or a signed offset in the exact form HH:MM; +0530 is refused.
    int offsetSeconds = 0;
    if (pos < text.size() && text[pos] == u'Z') {
        ++pos;
    } else if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        const int sign = text[pos] == u'+' ? 1 : -1;
        const int hours = digits(text, pos + 1, 2);
        if (hours < 0 || pos + 3 >= text.size() || text[pos + 3] != u':') return std::nullopt;
        const int minutes = digits(text, pos + 4, 2);
        if (minutes < 0 || hours > 23 || minutes > 59) return std::nullopt;
        // The offset is subtracted below to reach UTC: 12:00 at +02:00 becomes 10:00 UTC.
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
        pos += 6;
    } else {
        return std::nullopt;  // a date without a zone is ambiguous
    }
    // Anything left after the zone makes the whole text invalid.
    if (pos != text.size()) return std::nullopt;

    // Whole seconds since the epoch in UTC; the fraction is added back as milliseconds.
    const qint64 secs = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60
                        + second - offsetSeconds;
    return QDateTime::fromMSecsSinceEpoch(secs * 1000 + millis, Qt::UTC);
}

// ---- Reading -------------------------------------------------------------

namespace {
// Reads the members of one object; the first problem is kept in `error`.
class Members {
public:
    // Keeps references, so the object and the error string must outlive the reader; one reader
    // serves one record.
    Members(const QJsonObject& object, QString& error) : m_object(object), m_error(error) {}

    bool ok() const { return m_ok; }

    QString string(QLatin1StringView name)
    {
        const QJsonValue value = m_object.value(name);
        // The comma operator records the failure, then returns an empty value so reading can go
        // on.
        if (!value.isString()) return fail(name, "a string"), QString();
        return value.toString();
    }

    std::optional<QString> optionalString(QLatin1StringView name)
    {
        const QJsonValue value = m_object.value(name);
        // Missing and null both mean no value, with no error.
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        if (!value.isString()) return fail(name, "a string"), std::nullopt;
        return value.toString();
    }

    bool boolean(QLatin1StringView name)
    {
        const QJsonValue value = m_object.value(name);
        if (!value.isBool()) return fail(name, "true or false"), false;
        return value.toBool();
    }

    bool optionalBoolean(QLatin1StringView name)
    {
        const QJsonValue value = m_object.value(name);
        // Missing or null reads as false, so a record without this member still loads.
        if (value.isUndefined() || value.isNull()) return false;
        if (!value.isBool()) return fail(name, "true or false"), false;
        return value.toBool();
    }

    double number(QLatin1StringView name)
    {
        const QJsonValue value = m_object.value(name);
        // Any JSON number passes, whole or fractional.
        if (!value.isDouble()) return fail(name, "a number"), 0.0;
        return value.toDouble();
    }

    QStringList strings(QLatin1StringView name)
    {
        const QJsonValue value = m_object.value(name);
        if (!value.isArray()) return fail(name, "an array of strings"), QStringList();
        QStringList result;
        const QJsonArray array = value.toArray();
        result.reserve(array.size());
        for (const QJsonValue& element : array) {
            // One non-string element fails the whole list.
            if (!element.isString()) return fail(name, "an array of strings"), QStringList();
            result.append(element.toString());
        }
        return result;
    }

    QUuid uuid(QLatin1StringView name)
    {
        const QJsonValue value = m_object.value(name);
        if (!value.isString()) return fail(name, "a UUID"), QUuid();
        const std::optional<QUuid> uuid = parseUuid(value.toString());
        if (!uuid) return fail(name, "a UUID"), QUuid();
        return *uuid;
    }

    QDateTime date(QLatin1StringView name)
    {
        const QJsonValue value = m_object.value(name);
        if (!value.isString()) return fail(name, "a date"), QDateTime();
        const std::optional<QDateTime> date = parseDate(value.toString());
        // A date with neither Z nor an offset fails here with its own message.
        if (!date) return fail(name, "a date with a time zone"), QDateTime();
        return *date;
    }

    TranscriptEntry::Source source(QLatin1StringView name)
    {
        const QJsonValue value = m_object.value(name);
        // A wrong type falls back to dictation while the error is recorded.
        if (!value.isString()) return fail(name, "a string"), TranscriptEntry::Source::dictation;
        const auto source = fromRawValue<TranscriptEntry::Source>(value.toString());
        if (!source) {
            // Unknown text gets its own message naming the value, written only when no earlier
            // problem was recorded.
            if (m_ok) m_error = u"unknown source \"%1\""_s.arg(value.toString());
            m_ok = false;
            return TranscriptEntry::Source::dictation;
        }
        return *source;
    }

private:
    void fail(QLatin1StringView name, const char* expected)
    {
        // Only the first problem is kept; later calls still run and return defaults but leave the
        // message alone.
        if (!m_ok) return;
        m_ok = false;
        // A member that is present but null or of the wrong type is reported as not being the
        // expected kind; an absent one as missing.
        m_error = m_object.contains(name) ? u"\"%1\" is not %2"_s.arg(name, QLatin1StringView(expected))
                                          : u"\"%1\" is missing"_s.arg(name);
    }

    const QJsonObject& m_object;
    QString& m_error;
    bool m_ok = true;
};

// Drops the record when any member failed, so a caller never gets a half-filled one.
template <typename Record>
std::optional<Record> finished(const Members& members, Record&& record)
{
    if (!members.ok()) return std::nullopt;
    return std::move(record);
}

// Parses the text, requires an array of objects and reads each object through readOne. The first
// failure returns nothing for the whole list, with error naming the cause.
template <typename Record, typename ReadOne>
std::optional<QList<Record>> decodeList(const QByteArray& json, QString& error, ReadOne readOne)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = u"not valid JSON: %1 at offset %2"_s.arg(parseError.errorString()).arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isArray()) {
        error = u"not a JSON array"_s;
        return std::nullopt;
    }
    const QJsonArray array = document.array();
    QList<Record> records;
    records.reserve(array.size());
    qsizetype index = 0;
    for (const QJsonValue& value : array) {
        // Counted before the checks, so the first record is record 1.
        ++index;
        if (!value.isObject()) {
            error = u"record %1 is not an object"_s.arg(index);
            return std::nullopt;
        }
        QString recordError;
        std::optional<Record> record = readOne(value.toObject(), recordError);
        if (!record) {
            // The record's own message gets its index in front, as in: record 3: "id" is missing.
            error = u"record %1: %2"_s.arg(index).arg(recordError);
            return std::nullopt;
        }
        records.append(std::move(*record));
    }
    return records;
}
}  // namespace

// Every member is required here, including removeFillers and builtIn.
std::optional<Mode> readMode(const QJsonObject& object, QString& error)
{
    Members m(object, error);
    Mode mode;
    mode.id = m.string("id"_L1);
    mode.name = m.string("name"_L1);
    mode.icon = m.string("icon"_L1);
    mode.summary = m.string("summary"_L1);
    mode.prompt = m.string("prompt"_L1);
    mode.removeFillers = m.boolean("removeFillers"_L1);
    mode.builtIn = m.boolean("builtIn"_L1);
    return finished(m, std::move(mode));
}

std::optional<Snippet> readSnippet(const QJsonObject& object, QString& error)
{
    Members m(object, error);
    Snippet snippet;
    snippet.id = m.uuid("id"_L1);
    snippet.trigger = m.string("trigger"_L1);
    snippet.expansion = m.string("expansion"_L1);
    return finished(m, std::move(snippet));
}

std::optional<DictionaryTerm> readDictionaryTerm(const QJsonObject& object, QString& error)
{
    Members m(object, error);
    DictionaryTerm term;
    term.id = m.uuid("id"_L1);
    term.term = m.string("term"_L1);
    term.heardAs = m.strings("heardAs"_L1);
    return finished(m, std::move(term));
}

std::optional<TranscriptEntry> readTranscriptEntry(const QJsonObject& object, QString& error)
{
    Members m(object, error);
    TranscriptEntry entry;
    entry.id = m.uuid("id"_L1);
    entry.date = m.date("date"_L1);
    entry.text = m.string("text"_L1);
    entry.rawText = m.string("rawText"_L1);
    entry.duration = m.number("duration"_L1);
    // appName and bundleID may be absent or null; every other member of an entry is required.
    entry.appName = m.optionalString("appName"_L1);
    entry.bundleID = m.optionalString("bundleID"_L1);
    entry.modeName = m.string("modeName"_L1);
    entry.modelName = m.string("modelName"_L1);
    entry.source = m.source("source"_L1);
    return finished(m, std::move(entry));
}

std::optional<AppRule> readAppRule(const QJsonObject& object, QString& error)
{
    Members m(object, error);
    AppRule rule;
    rule.id = m.uuid("id"_L1);
    rule.bundleID = m.string("bundleID"_L1);
    rule.appName = m.string("appName"_L1);
    rule.modeID = m.string("modeID"_L1);
    // The only optional member of a rule; when it is absent, the rule reads as false.
    rule.autoSubmit = m.optionalBoolean("autoSubmit"_L1);
    return finished(m, std::move(rule));
}

// Each specialisation ties a record type to its reader; all of them follow decodeList's rules.
template <> std::optional<QList<Mode>> decode<Mode>(const QByteArray& json, QString& error)
{
    return decodeList<Mode>(json, error, readMode);
}
template <> std::optional<QList<Snippet>> decode<Snippet>(const QByteArray& json, QString& error)
{
    return decodeList<Snippet>(json, error, readSnippet);
}
template <> std::optional<QList<DictionaryTerm>> decode<DictionaryTerm>(const QByteArray& json, QString& error)
{
    return decodeList<DictionaryTerm>(json, error, readDictionaryTerm);
}
template <> std::optional<QList<TranscriptEntry>> decode<TranscriptEntry>(const QByteArray& json, QString& error)
{
    return decodeList<TranscriptEntry>(json, error, readTranscriptEntry);
}
template <> std::optional<QList<AppRule>> decode<AppRule>(const QByteArray& json, QString& error)
{
    return decodeList<AppRule>(json, error, readAppRule);
}

}  // namespace RecordCoding
