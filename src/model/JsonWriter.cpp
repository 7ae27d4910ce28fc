/*
 * Builds pretty-printed JSON into one byte buffer through calls that open and close arrays and
 * objects, name members and write values in document order. A stack of levels records, for each
 * open container, whether it is an object and whether it has an entry yet. That decides where
 * commas and indentation go and whether a value needs a key first. Any call out of order, a
 * non-finite number or an unwritable date sets a failure flag instead of stopping, and finish then
 * returns nothing.
 */
#include "model/JsonWriter.h"

#include <cmath>
#include <cstdint>

namespace {
// Upper-case table. writeString ORs 0x20 into it for lower case, which leaves the digit characters
// unchanged because they already have that bit.
constexpr char hexDigits[] = "0123456789ABCDEF";

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Moves the count so that the era starts in March, which puts each leap day at a year's end.
    // Days 0 traces to era 4, doe 135080, yoe 369, doy 306 and mp 10, giving day 1, month 1 and
    // year 1970.
    days += 719468;
    // Rounds the era down for negative counts, where plain integer division would round toward
    // zero.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int64_t(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// Writes digits lowest first into a buffer, then appends them reversed, padding with zeros up to
// width; value 7 at width 2 gives 07. Every caller passes a non-negative value.
void appendDigits(QByteArray& out, int64_t value, int width)
{
    char buffer[24];
    int n = 0;
    do {
        buffer[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0) out.append(buffer[--n]);
}
}  // namespace

JsonWriter::JsonWriter() { m_out.reserve(4096); }

void JsonWriter::indent()
{
    m_out.append('\n');
    m_out.append(QByteArray(2 * m_levels.size(), ' '));
}

void JsonWriter::beforeValue()
{
    // A value right after key continues the same line after the colon, so it gets no comma or
    // newline.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.isEmpty()) {
        if (!m_out.isEmpty()) m_failed = true;  // a second top-level value
        return;
    }
    Level& level = m_levels.last();
    if (level.object) m_failed = true;  // a value without a member name
    // The first entry of a container gets no comma; every later one is preceded by one.
    if (!level.empty) m_out.append(',');
    level.empty = false;
    indent();
}

void JsonWriter::key(QLatin1StringView name)
{
    if (m_levels.isEmpty() || !m_levels.last().object || m_afterKey) {
        m_failed = true;
        return;
    }
    Level& level = m_levels.last();
    if (!level.empty) m_out.append(',');
    level.empty = false;
    indent();
    writeString(QString(name));
    m_out.append(" : ");
    m_afterKey = true;
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_out.append('[');
    m_levels.append(Level{false, true});
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_out.append('{');
    m_levels.append(Level{true, true});
}

void JsonWriter::endArray()
{
    if (m_levels.isEmpty() || m_levels.last().object || m_afterKey) {
        m_failed = true;
        return;
    }
    // An empty container closes on the same line, giving [] or {}.
    const bool empty = m_levels.takeLast().empty;
    if (!empty) indent();
    m_out.append(']');
}

void JsonWriter::endObject()
{
    if (m_levels.isEmpty() || !m_levels.last().object || m_afterKey) {
        m_failed = true;
        return;
    }
    const bool empty = m_levels.takeLast().empty;
    if (!empty) indent();
    m_out.append('}');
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
    m_out.append(flag ? "true" : "false");
}

void JsonWriter::value(double number)
{
    beforeValue();
    // The comma and indent are already written; the failure flag makes finish discard the whole
    // output.
    if (!std::isfinite(number)) {
        m_failed = true;
        return;
    }
    // Whole numbers that a double holds exactly are written without a fraction.
    if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
        m_out.append(QByteArray::number(qint64(number)));
    } else {
        m_out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
    }
}

void JsonWriter::value(const QDateTime& date)
{
    beforeValue();
    const QByteArray text = dateText(date);
    // Invalid dates and years outside 0 to 9999 come back empty and fail the document.
    if (text.isEmpty()) {
        m_failed = true;
        return;
    }
    m_out.append('"').append(text).append('"');
}

void JsonWriter::value(const QUuid& uuid)
{
    beforeValue();
    m_out.append('"').append(uuidText(uuid)).append('"');
}

void JsonWriter::value(const QStringList& texts)
{
    beginArray();
    for (const QString& text : texts) value(QStringView(text));
    endArray();
}

std::optional<QByteArray> JsonWriter::finish()
{
    // Needs every container closed, no key still waiting for its value and at least one value. The
    // result ends with a newline.
    if (m_failed || !m_levels.isEmpty() || m_afterKey || m_out.isEmpty()) return std::nullopt;
    m_out.append('\n');
    return std::move(m_out);
}

QByteArray JsonWriter::dateText(const QDateTime& date)
{
    if (!date.isValid()) return {};
    const qint64 msecs = date.toMSecsSinceEpoch();
    // Whole seconds, rounded down (also before 1970).
    const qint64 secs = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const qint64 secondOfDay = secs - days * 86400;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    if (year < 0 || year > 9999) return {};  // not representable in the four-digit form
    QByteArray out;
    out.reserve(20);
    appendDigits(out, year, 4);
    out.append('-');
    appendDigits(out, month, 2);
    out.append('-');
    appendDigits(out, day, 2);
    out.append('T');
    appendDigits(out, secondOfDay / 3600, 2);
    out.append(':');
    appendDigits(out, secondOfDay / 60 % 60, 2);
    out.append(':');
    appendDigits(out, secondOfDay % 60, 2);
    out.append('Z');
    return out;
}

QByteArray JsonWriter::uuidText(const QUuid& uuid)
{
    // The 16 bytes in RFC 4122 order, written as 8-4-4-4-12 hex groups with a dash before bytes 4,
    // 6, 8 and 10.
    const QByteArray bytes = uuid.toRfc4122();
    QByteArray out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.append('-');
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out.append(hexDigits[byte >> 4]);
        out.append(hexDigits[byte & 0xF]);
    }
    return out;
}

void JsonWriter::writeString(QStringView text)
{
    m_out.append('"');
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            switch (c) {
            case u'"': m_out.append("\\\""); break;
            case u'\\': m_out.append("\\\\"); break;
            case u'/': m_out.append("\\/"); break;
            case u'\n': m_out.append("\\n"); break;
            case u'\r': m_out.append("\\r"); break;
            case u'\t': m_out.append("\\t"); break;
            case u'\b': m_out.append("\\b"); break;
            case u'\f': m_out.append("\\f"); break;
            default:
                if (c < 0x20) {
                    m_out.append("\\u00");
                    m_out.append(char(hexDigits[c >> 4] | 0x20));  // lower-case hex
                    m_out.append(char(hexDigits[c & 0xF] | 0x20));
                } else {
                    m_out.append(char(c));
                }
            }
            continue;
        }
        char32_t code = c;
        // A valid surrogate pair is joined into one code point and takes four bytes. U+00E9 takes
        // two: 0xC3 then 0xA9.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            code = QChar::surrogateToUcs4(c, s[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            code = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (code < 0x800) {
            m_out.append(char(0xC0 | (code >> 6)));
            m_out.append(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            m_out.append(char(0xE0 | (code >> 12)));
            m_out.append(char(0x80 | ((code >> 6) & 0x3F)));
            m_out.append(char(0x80 | (code & 0x3F)));
        } else {
            m_out.append(char(0xF0 | (code >> 18)));
            m_out.append(char(0x80 | ((code >> 12) & 0x3F)));
            m_out.append(char(0x80 | ((code >> 6) & 0x3F)));
            m_out.append(char(0x80 | (code & 0x3F)));
        }
    }
    m_out.append('"');
}
