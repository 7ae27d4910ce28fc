/*
 * Converts the store's record types to and from the JSON text of the list files. Writing emits
 * each record's members in sorted key order and joins the encoded records into one array with a
 * fixed layout, handed to the device in pieces of about a megabyte. Reading checks each record
 * strictly: known members must have the right type, required ones must be present, UUIDs and dates
 * with a time zone are parsed by hand, unknown members are skipped, and the first problem is
 * reported with the record's number. A list of two megabytes or more is first split at the
 * separators that the written layout produces and read on several threads. If any part cannot be
 * confirmed, or threads cannot be started, the whole text is read again in one pass, which also
 * words the error.
 */
#include "model/store/RecordCoding.h"

#include "model/json/JsonReader.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace RecordCoding {

// ---- Writing: members in sorted order --------------------------------------

namespace {
// Each writer below calls this in alphabetical key order, so the same list always gives the same
// bytes.
template <typename Value>
void member(JsonWriter& w, QLatin1StringView name, const Value& value)
{
    w.key(name);
    w.value(value);
}
}  // namespace

// The seven keys written here are the seven that readMode requires, so a mode written here reads
// back.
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

// appName and bundleID are left out when they hold no value; readTranscriptEntry accepts them
// absent or null and restores no value. source goes out through rawValue and comes back through
// fromRawValue.
void write(JsonWriter& w, const TranscriptEntry& entry)
{
    w.beginObject();
    if (entry.appName) member(w, "appName"_L1, *entry.appName);
    if (entry.bundleID) member(w, "bundleID"_L1, *entry.bundleID);
    member(w, "date"_L1, entry.date);
    member(w, "duration"_L1, entry.duration);
    member(w, "id"_L1, entry.id);
    member(w, "modelName"_L1, entry.modelName);
    member(w, "modeName"_L1, entry.modeName);
    member(w, "rawText"_L1, entry.rawText);
    member(w, "source"_L1, rawValue(entry.source));
    member(w, "text"_L1, entry.text);
    w.endObject();
}

void write(JsonWriter& w, const AppRule& rule)
{
    w.beginObject();
    member(w, "appName"_L1, rule.appName);
    member(w, "autoSubmit"_L1, rule.autoSubmit);
    member(w, "bundleID"_L1, rule.bundleID);
    member(w, "id"_L1, rule.id);
    member(w, "modeID"_L1, rule.modeID);
    w.endObject();
}

// Lays the array out as "[\n  a,\n  b\n]\n". The ",\n  " before each later element is the
// separator partStarts looks for when a long file is read in parts. An empty list becomes "[]\n".
// Returns false as soon as the device takes fewer bytes than it was given.
bool writeElements(QIODevice& device, const QList<QByteArray>& elements)
{
    if (elements.isEmpty()) return device.write("[]\n", 3) == 3;
    // Gathered into large pieces: one write per megabyte, not per record.
    constexpr qsizetype pieceSize = 1 << 20;
    QByteArray piece;
    piece.reserve(pieceSize + 4096);
    auto passOn = [&] {
        const bool ok = device.write(piece) == piece.size();
        piece.clear();
        return ok;
    };
    piece.append('[');
    bool first = true;
    for (const QByteArray& element : elements) {
        piece.append(first ? "\n  " : ",\n  ");
        first = false;
        // An element bigger than a whole piece bypasses the buffer: the pending piece, including
        // this element's separator, is written first so that the order is kept, and then the
        // element is written on its own.
        if (element.size() > pieceSize) {
            if (!passOn() || device.write(element) != element.size()) return false;
            continue;
        }
        piece.append(element);
        // The piece is passed on once it reaches 1 << 20 = 1 048 576 bytes, so a list gives
        // roughly one device write per megabyte.
        if (piece.size() >= pieceSize && !passOn()) return false;
    }
    piece.append("\n]\n", 3);
    return passOn();
}

// ---- Text forms -----------------------------------------------------------

namespace {
// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which uuidFrom treats as
// a failure.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

char16_t unit(QChar c) { return c.unicode(); }
// The byte goes through unsigned char, so a UTF-8 byte of 0x80 or above becomes a large unit
// rather than a negative one and fails every digit test.
char16_t unit(char c) { return static_cast<unsigned char>(c); }

// Reads `count` decimal digits at `pos`; -1 when any is not a digit.
template <typename Text>
int digits(const Text& text, qsizetype pos, int count)
{
    // Digits that would run past the end count as an error rather than being read out of range.
    if (pos + qsizetype(count) > qsizetype(text.size())) return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = unit(text[pos + i]);
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // Counting years from March puts any leap day at the end of the year, so the day-of-year
    // formula needs no leap test. Example, 1970-01-01: year becomes 1969, era 4, yoe 369, doy 306,
    // doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Rounds the division down for negative years, so each era spans exactly 400 years.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}
}  // namespace

namespace {
template <typename Text>
std::optional<QUuid> uuidFrom(const Text& text)
{
    // Only the 36-character form 8-4-4-4-12 is taken, with dashes at 8, 13, 18 and 23 and hex
    // digits of either case; braces are refused. The hex pairs become 16 bytes in text order.
    if (text.size() != 36) return std::nullopt;
    QByteArray bytes(16, '\0');
    int byte = 0;
    for (qsizetype i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (unit(text[i]) != u'-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(unit(text[i]));
        const int low = hexValue(unit(text[i + 1]));
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byte++] = char(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(bytes);
}

template <typename Text>
std::optional<QDateTime> dateFrom(const Text& text)
{
    // yyyy-MM-ddTHH:mm:ss
    const qsizetype size = qsizetype(text.size());
    // Nineteen fixed characters plus at least one for the zone ("Z"), so reading text[19] below
    // stays in range.
    if (size < 20) return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (unit(text[4]) != u'-' || unit(text[7]) != u'-' || unit(text[10]) != u'T' || unit(text[13]) != u':'
        || unit(text[16]) != u':')
        return std::nullopt;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
    // QDate::isValid rejects impossible days such as a 13th month or the 30th of February; a 60th
    // second is refused too.
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;

    qsizetype pos = 19;
    int millis = 0;
    // Any number of fraction digits is allowed, but only the first three count, because scale
    // falls 100, 10, 1, 0. For example, ".25" gives 200 + 50 = 250 ms, and ".1239" gives 123. A
    // dot with no digits fails.
    if (unit(text[pos]) == u'.') {
        ++pos;
        int scale = 100;
        const qsizetype start = pos;
        while (pos < size && unit(text[pos]) >= u'0' && unit(text[pos]) <= u'9') {
            millis += scale * (unit(text[pos]) - u'0');
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }

    int offsetSeconds = 0;
    if (pos < size && unit(text[pos]) == u'Z') {
        ++pos;
    } else if (pos < size && (unit(text[pos]) == u'+' || unit(text[pos]) == u'-')) {
        const int sign = unit(text[pos]) == u'+' ? 1 : -1;
        const int hours = digits(text, pos + 1, 2);
        // The offset must be exactly "+hh:mm" or "-hh:mm". The length is checked before the colon
        // is read; the minute digits check their own bounds.
        if (hours < 0 || pos + 3 >= size || unit(text[pos + 3]) != u':') return std::nullopt;
        const int minutes = digits(text, pos + 4, 2);
        if (minutes < 0 || hours > 23 || minutes > 59) return std::nullopt;
        // The offset is subtracted below, so 12:30 written at +02:00 becomes 10:30 UTC.
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
        pos += 6;
    } else {
        return std::nullopt;  // a date without a zone is ambiguous
    }
    // Anything after the zone rejects the whole date.
    if (pos != size) return std::nullopt;

    // Whole seconds in 64 bits; the milliseconds are added only at the end.
    const qint64 secs = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60
                        + second - offsetSeconds;
    // Only what the files can hold again: years 1 to 9999 in UTC. An offset
    // may push a date written in another zone past either end.
    static const qint64 first = daysFromCivil(1, 1, 1) * 86400;
    static const qint64 last = daysFromCivil(9999, 12, 31) * 86400 + 86399;
    // For example, the last hour of year 9999 written with offset -02:00 lands in year 10000 in
    // UTC and is refused.
    if (secs < first || secs > last) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(secs * 1000 + millis, Qt::UTC);
}
}  // namespace

// The same checks as the file readers, applied to UTF-16 text without a UTF-8 copy.
std::optional<QUuid> parseUuid(QStringView text) { return uuidFrom(text); }
std::optional<QDateTime> parseDate(QStringView text) { return dateFrom(text); }

// ---- Reading -------------------------------------------------------------

namespace {
// Reads the members of one record; the first problem is kept.
class Members {
public:
    using SharedStrings = std::unordered_map<std::string, QString>;
    // One is made per record. The buffer and the shared-name map belong to the ReadContext, so
    // they last across all the records of a file or part.
    Members(JsonReader& reader, std::string& buffer, SharedStrings& shared)
        : m_reader(reader), m_buffer(buffer), m_shared(shared)
    {
    }

    // Once a member problem is stored or the reader fails, every read method below does nothing,
    // so the first problem is the one reported.
    bool ok() const { return m_error.isEmpty() && !m_reader.failed(); }
    // A reader failure takes precedence over a member message.
    QString error() const { return m_reader.failed() ? u"not valid JSON: "_s + m_reader.error() : m_error; }

    // Marks a member as present; the read functions below then take its value.
    void seen(const char* name)
    {
        // Names are compared by content, so a member that appears twice is recorded once. The
        // sixteen slots are more than the ten members of the largest record.
        if (!hasSeen(name) && m_seenCount < qsizetype(m_seen.size())) m_seen[m_seenCount++] = name;
    }
    // Stops at the first missing name in the listed order and never replaces an earlier error. For
    // example, an entry lacking both "date" and "id" is reported as "\"date\" is missing".
    void require(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            if (!ok()) return;
            if (!hasSeen(name)) m_error = u"\"%1\" is missing"_s.arg(QLatin1StringView(name));
        }
    }

    void string(const char* name, QString& field)
    {
        seen(name);
        if (expect(name, JsonReader::Type::string, "a string")) m_reader.readString(field);
    }

    void boolean(const char* name, bool& field)
    {
        seen(name);
        if (expect(name, JsonReader::Type::boolean, "true or false")) m_reader.readBool(field);
    }

    // null reads as false and is not marked as seen, so it could not satisfy require. Only
    // autoSubmit uses this, and it is not required.
    void optionalBoolean(const char* name, bool& field)
    {
        if (m_reader.peek() == JsonReader::Type::null) {
            m_reader.readNull();
            field = false;
            return;
        }
        boolean(name, field);
    }

    void number(const char* name, double& field)
    {
        seen(name);
        if (expect(name, JsonReader::Type::number, "a number")) m_reader.readNumber(field);
    }

    // Replaces earlier contents. A non-string element stores the error and leaves the array
    // unread, and the record then fails.
    void strings(const char* name, QStringList& field)
    {
        seen(name);
        if (!expect(name, JsonReader::Type::array, "an array of strings")) return;
        field.clear();
        m_reader.beginArray();
        while (m_reader.nextElement()) {
            if (!expect(name, JsonReader::Type::string, "an array of strings")) return;
            QString text;
            m_reader.readString(text);
            field.append(std::move(text));
        }
    }

    // A string member that is only parsed further, read without a QString.
    bool bytes(const char* name)
    {
        seen(name);
        return expect(name, JsonReader::Type::string, "a string") && m_reader.readUtf8(m_buffer);
    }

    // Names that repeat across records (modes, models, applications) share one copy.
    void sharedString(const char* name, QString& field)
    {
        // The lookup uses the UTF-8 bytes, so a repeated name is not decoded again; the copies
        // share one buffer through Qt's implicit sharing.
        if (!bytes(name)) return;
        if (const auto found = m_shared.find(m_buffer); found != m_shared.end()) {
            field = found->second;
            return;
        }
        field = QString::fromUtf8(m_buffer.data(), qsizetype(m_buffer.size()));
        // The map stops growing at 256 names. Later new names are still decoded, but they are not
        // kept.
        if (m_shared.size() < 256) m_shared.emplace(m_buffer, field);
    }

    void optionalSharedString(const char* name, std::optional<QString>& field)
    {
        // A null member and an absent one both end with no value; null is not marked as seen.
        if (m_reader.peek() == JsonReader::Type::null) {
            m_reader.readNull();
            field.reset();
            return;
        }
        QString text;
        sharedString(name, text);
        field = std::move(text);
    }

    void uuid(const char* name, QUuid& field)
    {
        if (!bytes(name)) return;
        const std::optional<QUuid> uuid = uuidFrom(std::string_view(m_buffer));
        if (uuid) field = *uuid;
        else invalid(name, "a UUID");
    }

    void date(const char* name, QDateTime& field)
    {
        if (!bytes(name)) return;
        // Parsed straight from the UTF-8 bytes through a string_view, without building a QString.
        std::optional<QDateTime> date = dateFrom(std::string_view(m_buffer));
        if (date) field = std::move(*date);
        else invalid(name, "a date with a time zone");
    }

    void source(const char* name, TranscriptEntry::Source& field)
    {
        if (!bytes(name)) return;
        // The message quotes the unknown value as it was read.
        const QString text = QString::fromUtf8(m_buffer.data(), qsizetype(m_buffer.size()));
        const auto source = fromRawValue<TranscriptEntry::Source>(text);
        if (source) field = *source;
        else m_error = u"unknown source \"%1\""_s.arg(text);
    }

    void skip() { m_reader.skipValue(); }

private:
    bool hasSeen(std::string_view name) const
    {
        return std::find(m_seen.begin(), m_seen.begin() + m_seenCount, name) != m_seen.begin() + m_seenCount;
    }

    // When the reader itself has failed, no type message is stored, so error() gives the reader's
    // own message instead.
    bool expect(const char* name, JsonReader::Type type, const char* what)
    {
        if (!ok()) return false;
        if (m_reader.peek() == type) return true;
        if (!m_reader.failed()) invalid(name, what);
        return false;
    }
    void invalid(const char* name, const char* what)
    {
        m_error = u"\"%1\" is not %2"_s.arg(QLatin1StringView(name), QLatin1StringView(what));
    }

    JsonReader& m_reader;
    std::string& m_buffer;
    SharedStrings& m_shared;
    std::array<std::string_view, 16> m_seen{};  // the known members read so far
    qsizetype m_seenCount = 0;
    QString m_error;
};

// What the records of one file share while they are read.
struct ReadContext {
    // One buffer is reused for every string member that is parsed further. The shared names last
    // for one file, or one part of it.
    std::string buffer;
    Members::SharedStrings shared;
};

// Calls `member(name)` for each member of one object, until an error.
template <typename Member>
bool forEachMember(JsonReader& reader, Members& members, Member member)
{
    // Stops at the first error. Member names a record does not know are skipped by the callbacks.
    if (!reader.beginObject()) return false;
    std::string name;
    while (members.ok() && reader.nextMember(name)) member(name);
    return members.ok();
}

std::optional<Mode> readMode(JsonReader& reader, ReadContext& context, QString& error)
{
    Members m(reader, context.buffer, context.shared);
    Mode mode;
    // The callers check m.ok() after require instead of using the return value; require keeps an
    // earlier error in place.
    forEachMember(reader, m, [&](const std::string& name) {
        if (name == "id") m.string("id", mode.id);
        else if (name == "name") m.string("name", mode.name);
        else if (name == "icon") m.string("icon", mode.icon);
        else if (name == "summary") m.string("summary", mode.summary);
        else if (name == "prompt") m.string("prompt", mode.prompt);
        else if (name == "removeFillers") m.boolean("removeFillers", mode.removeFillers);
        else if (name == "builtIn") m.boolean("builtIn", mode.builtIn);
        else m.skip();
    });
    // A mode missing any of these is rejected.
    m.require({"builtIn", "icon", "id", "name", "prompt", "removeFillers", "summary"});
    if (!m.ok()) return error = m.error(), std::nullopt;
    return mode;
}

std::optional<Snippet> readSnippet(JsonReader& reader, ReadContext& context, QString& error)
{
    Members m(reader, context.buffer, context.shared);
    // Starts with a null id. require makes sure the file supplied one.
    Snippet snippet{QUuid(), {}, {}};  // no fresh random id: the file's is read
    forEachMember(reader, m, [&](const std::string& name) {
        if (name == "id") m.uuid("id", snippet.id);
        else if (name == "trigger") m.string("trigger", snippet.trigger);
        else if (name == "expansion") m.string("expansion", snippet.expansion);
        else m.skip();
    });
    m.require({"expansion", "id", "trigger"});
    if (!m.ok()) return error = m.error(), std::nullopt;
    return snippet;
}

std::optional<DictionaryTerm> readDictionaryTerm(JsonReader& reader, ReadContext& context, QString& error)
{
    Members m(reader, context.buffer, context.shared);
    DictionaryTerm term{QUuid(), {}, {}};
    forEachMember(reader, m, [&](const std::string& name) {
        if (name == "id") m.uuid("id", term.id);
        else if (name == "term") m.string("term", term.term);
        else if (name == "heardAs") m.strings("heardAs", term.heardAs);
        else m.skip();
    });
    m.require({"heardAs", "id", "term"});
    if (!m.ok()) return error = m.error(), std::nullopt;
    return term;
}

std::optional<TranscriptEntry> readTranscriptEntry(JsonReader& reader, ReadContext& context, QString& error)
{
    Members m(reader, context.buffer, context.shared);
    // The required members overwrite these defaults. Only appName and bundleID stay empty when
    // absent.
    TranscriptEntry entry{QUuid(), QDateTime(), {}, {}, 0, {}, {}, {}, {}, TranscriptEntry::Source::dictation};
    forEachMember(reader, m, [&](const std::string& name) {
        if (name == "id") m.uuid("id", entry.id);
        else if (name == "date") m.date("date", entry.date);
        else if (name == "text") m.string("text", entry.text);
        else if (name == "rawText") m.string("rawText", entry.rawText);
        else if (name == "duration") m.number("duration", entry.duration);
        else if (name == "appName") m.optionalSharedString("appName", entry.appName);
        else if (name == "bundleID") m.optionalSharedString("bundleID", entry.bundleID);
        else if (name == "modeName") m.sharedString("modeName", entry.modeName);
        else if (name == "modelName") m.sharedString("modelName", entry.modelName);
        else if (name == "source") m.source("source", entry.source);
        else m.skip();
    });
    m.require({"date", "duration", "id", "modelName", "modeName", "rawText", "source", "text"});
    if (!m.ok()) return error = m.error(), std::nullopt;
    return entry;
}

std::optional<AppRule> readAppRule(JsonReader& reader, ReadContext& context, QString& error)
{
    Members m(reader, context.buffer, context.shared);
    // autoSubmit is not required: absent or null, it reads as false.
    AppRule rule{QUuid(), {}, {}, {}, false};
    forEachMember(reader, m, [&](const std::string& name) {
        if (name == "id") m.uuid("id", rule.id);
        else if (name == "bundleID") m.string("bundleID", rule.bundleID);
        else if (name == "appName") m.string("appName", rule.appName);
        else if (name == "modeID") m.string("modeID", rule.modeID);
        else if (name == "autoSubmit") m.optionalBoolean("autoSubmit", rule.autoSubmit);
        else m.skip();
    });
    m.require({"appName", "bundleID", "id", "modeID"});
    if (!m.ok()) return error = m.error(), std::nullopt;
    return rule;
}

// A long list is read by several threads, each from a place where a record
// seems to begin in the layout the files are written in (",\n  {"). The part
// before a place must end there exactly after a whole record, which makes the
// place a real boundary whatever the spelling; any doubt or error and the
// list is read again in one piece, which also words the error.
constexpr qsizetype partSize = 1 << 20;

// Example: a 5 MiB file on four threads aims at 1/4, 2/4 and 3/4 of the text. Each start is the
// first ",\n  {" at or after its target and past the previous start, so the starts rise strictly.
// When no separator is left, fewer parts are made.
std::vector<qsizetype> partStarts(QByteArrayView json, qsizetype parts)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 1; i < parts; ++i) {
        const qsizetype from = std::max(starts.back() + 1, json.size() * i / parts);
        const qsizetype comma = json.indexOf(QByteArrayView(",\n  {"), from);
        if (comma < 0) break;
        starts.push_back(comma);
    }
    return starts;
}

// The records of one part, or nothing when the part does not end right after one.
template <typename Record, typename ReadOne>
std::optional<QList<Record>> readPart(QByteArrayView text, bool first, bool last, ReadOne readOne)
{
    // Each later part begins at the comma before its first record; the comma is dropped before
    // reading.
    if (!first && !text.startsWith(',')) return std::nullopt;
    JsonReader reader(first ? text : text.sliced(1));
    if (first && !reader.beginArray()) return std::nullopt;
    if (!first) reader.continueArray();
    ReadContext context;
    QList<Record> records;
    // Counting braces gives room for every record of the part at once.
    records.reserve(std::count(text.begin(), text.end(), '{'));
    QString error;
    while (reader.nextElement()) {
        if (reader.peek() != JsonReader::Type::object) return std::nullopt;
        std::optional<Record> record = readOne(reader, context, error);
        if (!record) return std::nullopt;
        records.append(std::move(*record));
        // A part that is not last is accepted only if its text ends exactly after a whole record.
        // If the separator was found inside a string, the part ends in the middle of a record and
        // yields nothing.
        if (!last && reader.atEnd()) return records;
    }
    // The last part must close the array and leave nothing after it.
    if (!last || reader.failed() || !reader.atEnd()) return std::nullopt;
    return records;
}

template <typename Record, typename ReadOne>
std::optional<QList<Record>> readInParts(const QByteArray& json, ReadOne readOne)
{
    // hardware_concurrency may report 0. That is clamped to 1, which gives one part, and count < 2
    // then sends the text to the one-pass reader.
    const qsizetype threads = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 8);
    // At most one part per megabyte. With decodeList's two-megabyte minimum, at least two parts
    // are asked for when there are two or more threads.
    const std::vector<qsizetype> starts = partStarts(json, std::min(threads, json.size() / partSize));
    const auto count = starts.size();
    if (count < 2) return std::nullopt;
    std::vector<std::optional<QList<Record>>> parts(count);
    try {
        std::vector<std::jthread> workers;  // joined when they go out of scope
        workers.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const qsizetype end = i + 1 < count ? starts[i + 1] : json.size();
            const QByteArrayView text = QByteArrayView(json).sliced(starts[i], end - starts[i]);
            // Each worker reads a view into json, which lasts until the workers are joined at the
            // end of the try block.
            workers.emplace_back([&parts, i, text, count, readOne] {
                parts[i] = readPart<Record>(text, i == 0, i + 1 == count, readOne);
            });
        }
    } catch (const std::system_error&) {
        // Workers already started are joined while the vector unwinds.
        return std::nullopt;  // no threads to be had: read in one piece
    }
    QList<Record> records;
    qsizetype total = 0;
    for (const auto& part : parts) {
        // A single failed part discards all of them, and decodeList reads the text again in one
        // piece.
        if (!part) return std::nullopt;
        total += part->size();
    }
    records.reserve(total);
    for (auto& part : parts) records.append(std::move(*part));
    return records;
}

template <typename Record, typename ReadOne>
std::optional<QList<Record>> decodeList(const QByteArray& json, QString& error, ReadOne readOne)
{
    // Files under 2 MiB, and any file whose parts fail, take the one-pass path below.
    if (json.size() >= 2 * partSize) {
        if (auto records = readInParts<Record>(json, readOne)) return records;
    }
    JsonReader reader(json);
    if (reader.peek() != JsonReader::Type::array) {
        // Empty text, or valid JSON of another type, is "not a JSON array"; anything else is "not
        // valid JSON".
        error = reader.atEnd() || reader.peek() != JsonReader::Type::invalid ? u"not a JSON array"_s
                                                                               : u"not valid JSON"_s;
        return std::nullopt;
    }
    reader.beginArray();
    ReadContext context;
    QList<Record> records;
    // Every record opens a brace: room for all of them at once, so a long
    // history is not moved again and again while it grows.
    records.reserve(std::count(json.begin(), json.end(), '{'));
    qsizetype index = 0;
    while (reader.nextElement()) {
        // Records are numbered from 1 in messages, as in "record 3: \"id\" is not a UUID".
        ++index;
        if (reader.peek() != JsonReader::Type::object) {
            error = reader.failed() ? u"not valid JSON: "_s + reader.error() : u"record %1 is not an object"_s.arg(index);
            return std::nullopt;
        }
        QString recordError;
        std::optional<Record> record = readOne(reader, context, recordError);
        if (!record) {
            error = u"record %1: %2"_s.arg(index).arg(recordError);
            return std::nullopt;
        }
        records.append(std::move(*record));
    }
    if (reader.failed() || !reader.atEnd()) {
        // Stray text after a complete array is reported as invalid JSON.
        if (!reader.failed()) reader.fail("text after the array");
        error = u"not valid JSON: "_s + reader.error();
        return std::nullopt;
    }
    return records;
}
}  // namespace

// Each specialization pairs decodeList with the reader for its record type.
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
