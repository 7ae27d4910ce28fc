/*
 * Builds indented JSON text in a byte buffer, which finish() returns whole or which is passed to a
 * QIODevice in pieces. A stack of levels records each open container, whether it is an object and
 * whether it is still empty. m_afterKey marks a key still waiting for its value, and m_depth
 * shifts the indentation of a nested writer. Any misuse or unwritable value sets m_failed, which
 * later writes do not clear, so finish() then gives nothing. Dates and UUIDs are written in fixed
 * text forms built in place.
 */
#include "model/json/JsonWriter.h"

#include <cmath>
#include <cstring>
#include <cstdint>

namespace {
// Upper case serves UUIDs. String escapes OR in 0x20 to get lower case, which turns 'A' (0x41)
// into 'a' and leaves the digits as they are.
constexpr char hexDigits[] = "0123456789ABCDEF";

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Works in eras of 400 years and in years that begin in March (mp 0 is March, as month = mp +
    // 3). January and February therefore fall in the next year, hence the +1 at the end. A days
    // value of 0 gives 1970-01-01.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int64_t(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// Writes `value` as exactly `width` digits.
char* putDigits(char* out, int64_t value, int width)
{
    // Fills from the right, with zero padding. Digits beyond width are dropped, which the callers
    // avoid through their ranges.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// The 20-character UTC form into `out`; false for a date that has none.
bool formatDate(const QDateTime& date, char* out)
{
    if (!date.isValid()) return false;
    const qint64 msecs = date.toMSecsSinceEpoch();
    // Whole seconds, rounded down (also before 1970).
    const qint64 secs = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    // Rounds toward earlier times, so -1 ms gives secs -1, days -1 and secondOfDay 86399, which is
    // 1969-12-31T23:59:59Z. Milliseconds since the epoch carry no zone, so the text is UTC
    // whatever zone date has.
    const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const qint64 secondOfDay = secs - days * 86400;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    // Four digits, and no year 0: the calendar goes from 1 BC to AD 1.
    if (year < 1 || year > 9999) return false;
    out = putDigits(out, year, 4);
    *out++ = '-';
    out = putDigits(out, month, 2);
    *out++ = '-';
    out = putDigits(out, day, 2);
    *out++ = 'T';
    out = putDigits(out, secondOfDay / 3600, 2);
    *out++ = ':';
    out = putDigits(out, secondOfDay / 60 % 60, 2);
    *out++ = ':';
    out = putDigits(out, secondOfDay % 60, 2);
    *out = 'Z';
    return true;
}

// The 36-character upper-case form into `out`.
void formatUuid(const QUuid& uuid, char* out)
{
    // Taking the fields most significant byte first gives the bytes in text order. Hyphens before
    // bytes 4, 6, 8 and 10 make the 8-4-4-4-12 groups.
    const uint8_t bytes[16] = {
        uint8_t(uuid.data1 >> 24), uint8_t(uuid.data1 >> 16), uint8_t(uuid.data1 >> 8), uint8_t(uuid.data1),
        uint8_t(uuid.data2 >> 8),  uint8_t(uuid.data2),       uint8_t(uuid.data3 >> 8),  uint8_t(uuid.data3),
        uuid.data4[0],             uuid.data4[1],             uuid.data4[2],             uuid.data4[3],
        uuid.data4[4],             uuid.data4[5],             uuid.data4[6],             uuid.data4[7]};
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        *out++ = hexDigits[bytes[i] >> 4];
        *out++ = hexDigits[bytes[i] & 0xF];
    }
}

// Member names are our own plain words; anything else takes the general path.
bool isPlainName(QLatin1StringView name)
{
    // '/' is not plain because writeString escapes it, so both paths give the same bytes for a
    // name.
    for (char c : name) {
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\' || c == '/') return false;
    }
    return true;
}
}  // namespace

constexpr qsizetype pieceSize = 1 << 20;

JsonWriter::JsonWriter() { m_out.resize(4096); }

JsonWriter::JsonWriter(QIODevice* device) : m_device(device) { m_out.resize(pieceSize + 4096); }

JsonWriter::JsonWriter(Nested nested) : m_depth(nested.depth) { m_out.resize(1024); }

// A short write fails the writer. The buffer is emptied either way, and after a failure nothing
// more reaches the device.
void JsonWriter::passOn()
{
    if (!m_device || m_size == 0 || m_failed) return;
    if (m_device->write(m_out.constData(), m_size) != m_size) m_failed = true;
    m_size = 0;
}

// Returns where the next bytes go without counting them, and callers add what they really wrote to
// m_size. A device writer flushes only here and in finish(), so each piece it passes on holds at
// least pieceSize bytes, except the last. Growth at least doubles the buffer.
char* JsonWriter::space(qsizetype bytes)
{
    if (m_device && m_size >= pieceSize) passOn();
    if (m_size + bytes > m_out.size()) m_out.resize(qMax(m_size + bytes, 2 * m_out.size()));
    return m_out.data() + m_size;
}

void JsonWriter::put(const char* text, qsizetype length)
{
    std::memcpy(space(length), text, size_t(length));
    m_size += length;
}

void JsonWriter::put(char c)
{
    *space(1) = c;
    ++m_size;
}

// Writes a newline plus two spaces per level, nested depth included. In an object inside an array
// of a depth-0 writer, that is a newline and four spaces.
void JsonWriter::indent()
{
    const qsizetype width = 2 * (m_depth + m_levels.size());
    char* out = space(width + 1);
    *out = '\n';
    std::memset(out + 1, ' ', size_t(width));
    m_size += width + 1;
}

// After a key, the value stays on the key's line. At the top level only one value may be written.
// Inside a container each value after the first gets a comma, then each value goes on its own
// line. A value put into an object without a key fails the writer.
void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.isEmpty()) {
        if (m_started) m_failed = true;  // a second top-level value
        m_started = true;
        return;
    }
    Level& level = m_levels.last();
    if (level.object) m_failed = true;  // a value without a member name
    if (!level.empty) put(',');
    level.empty = false;
    indent();
}

// Fails outside an object, or while an earlier key still waits for its value.
void JsonWriter::key(QLatin1StringView name)
{
    if (m_levels.isEmpty() || !m_levels.last().object || m_afterKey) {
        m_failed = true;
        return;
    }
    Level& level = m_levels.last();
    if (!level.empty) put(',');
    level.empty = false;
    indent();
    if (isPlainName(name)) {
        put('"');
        put(name.data(), name.size());
        put("\" : ", 4);
    } else {
        writeString(QString(name));
        put(" : ", 3);
    }
    m_afterKey = true;
}

void JsonWriter::beginArray()
{
    beforeValue();
    put('[');
    m_levels.append(Level{false, true});
}

void JsonWriter::beginObject()
{
    beforeValue();
    put('{');
    m_levels.append(Level{true, true});
}

// The level is popped before indent(), so the closing bracket lines up with the line that opened
// it; an empty array stays "[]".
void JsonWriter::endArray()
{
    if (m_levels.isEmpty() || m_levels.last().object || m_afterKey) {
        m_failed = true;
        return;
    }
    const bool empty = m_levels.takeLast().empty;
    if (!empty) indent();
    put(']');
}

void JsonWriter::endObject()
{
    if (m_levels.isEmpty() || !m_levels.last().object || m_afterKey) {
        m_failed = true;
        return;
    }
    const bool empty = m_levels.takeLast().empty;
    if (!empty) indent();
    put('}');
}

void JsonWriter::value(QStringView text)
{
    beforeValue();
    writeString(text);
}

void JsonWriter::value(QLatin1StringView text) { value(QString(text)); }

void JsonWriter::value(bool flag)
{
    beforeValue();
    flag ? put("true", 4) : put("false", 5);
}

// Whole numbers are written through qint64, so 3.0 becomes "3". Other numbers get the shortest
// text that reads back as the same double, for example 0.1 as "0.1". A non-finite number fails the
// writer.
void JsonWriter::value(double number)
{
    beforeValue();
    if (!std::isfinite(number)) {
        m_failed = true;
        return;
    }
    // Whole numbers that a double holds exactly are written without a fraction.
    if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
        const QByteArray text = QByteArray::number(qint64(number));
        put(text.constData(), text.size());
    } else {
        const QByteArray text = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        put(text.constData(), text.size());
    }
}

void JsonWriter::value(const QDateTime& date)
{
    beforeValue();
    char buffer[22];
    buffer[0] = '"';
    buffer[21] = '"';
    if (!formatDate(date, buffer + 1)) {
        m_failed = true;
        return;
    }
    put(buffer, 22);
}

void JsonWriter::value(const QUuid& uuid)
{
    beforeValue();
    char buffer[38];
    buffer[0] = '"';
    buffer[37] = '"';
    formatUuid(uuid, buffer + 1);
    put(buffer, 38);
}

void JsonWriter::value(const QStringList& texts)
{
    beginArray();
    for (const QString& text : texts) value(QStringView(text));
    endArray();
}

// Gives nothing after a failure, with a container still open, with a key that has no value, or
// when no value was written at all. Only a depth-0 writer ends with a newline. The buffer is moved
// out, so the writer no longer holds it.
std::optional<QByteArray> JsonWriter::finish()
{
    if (m_failed || !m_levels.isEmpty() || m_afterKey || !m_started) return std::nullopt;
    if (m_depth == 0) put('\n');
    passOn();
    if (m_failed) return std::nullopt;
    m_out.truncate(m_size);
    return std::move(m_out);
}

QByteArray JsonWriter::dateText(const QDateTime& date)
{
    char buffer[20];
    return formatDate(date, buffer) ? QByteArray(buffer, 20) : QByteArray();
}

QByteArray JsonWriter::uuidText(const QUuid& uuid)
{
    char buffer[36];
    formatUuid(uuid, buffer);
    return QByteArray(buffer, 36);
}

// Reserves the worst case and writes in place. An escaped control takes 6 bytes for one unit,
// other BMP characters take at most 3, and a surrogate pair takes 4 for two units.
void JsonWriter::writeString(QStringView text)
{
    // Written straight into the buffer: at most 6 bytes per UTF-16 unit ("\u001f").
    const qsizetype n = text.size();
    char* const begin = space(6 * n + 2);
    char* out = begin;
    const char16_t* s = text.utf16();
    *out++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\' && c != u'/') {
                *out++ = char(c);
                continue;
            }
            *out++ = '\\';
            switch (c) {
            case u'"': *out++ = '"'; break;
            case u'\\': *out++ = '\\'; break;
            case u'/': *out++ = '/'; break;
            case u'\n': *out++ = 'n'; break;
            case u'\r': *out++ = 'r'; break;
            case u'\t': *out++ = 't'; break;
            case u'\b': *out++ = 'b'; break;
            case u'\f': *out++ = 'f'; break;
            default:  // other control characters, as lower-case hex
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = char(hexDigits[c >> 4] | 0x20);
                *out++ = char(hexDigits[c & 0xF] | 0x20);
            }
            continue;
        }
        char32_t code = c;
        // A valid pair becomes one 4-byte sequence; for example, U+1F600 is written as F0 9F 98
        // 80.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            code = QChar::surrogateToUcs4(c, s[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate has no UTF-8 form, but JSON's escape keeps it
            // exactly, so the text reads back as it was.
            *out++ = '\\';
            *out++ = 'u';
            for (int shift = 12; shift >= 0; shift -= 4) *out++ = char(hexDigits[(c >> shift) & 0xF] | 0x20);
            continue;
        }
        if (code < 0x800) {
            *out++ = char(0xC0 | (code >> 6));
            *out++ = char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out++ = char(0xE0 | (code >> 12));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else {
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        }
    }
    *out++ = '"';
    m_size += out - begin;
}
