/*
 * Parses UTF-8 JSON by pulling one value at a time: the caller peeks at the next type, reads a
 * string, number, Boolean or null, or steps through arrays and objects with begin…/next… loops.
 * m_pos moves forward through a view of the caller's bytes, which must outlive the reader. m_first
 * holds one flag per open container and decides whether a comma is due. The first fail() freezes
 * the reader with a message and a byte offset, and after that every call returns false or invalid.
 */
#include "model/json/JsonReader.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Whether a number in JSON's grammar is smaller than 1 in magnitude, judged by
// the place of its first significant digit (the exponent saturates).
bool belowOne(std::string_view number)
{
    qsizetype place = 0;  // the power of ten of the first significant digit, before the exponent
    bool seenSignificant = false, inFraction = false;
    size_t i = number.starts_with('-') ? 1 : 0;
    // place counts the power of ten of the first non-zero digit: each later integer digit adds
    // one, and each fraction digit up to the first non-zero one takes one away. For "0.05e1",
    // place is -2, the exponent adds 1, and -1 < 0 gives true; for "123", place is 2.
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            inFraction = true;
        } else if (!seenSignificant && c == '0') {
            if (inFraction) --place;
        } else if (!seenSignificant) {
            seenSignificant = true;
            if (inFraction) --place;
        } else if (!inFraction) {
            ++place;
        }
    }
    // Only zeros were seen, so the value is zero.
    if (!seenSignificant) return true;
    qint64 exponent = 0;
    bool negative = false;
    if (i < number.size()) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        // Capped so that a long run of exponent digits cannot overflow qint64.
        for (; i < number.size(); ++i) exponent = std::min<qint64>(exponent * 10 + (number[i] - '0'), qint64(1) << 40);
    }
    return place + (negative ? -exponent : exponent) < 0;
}
// Limit on nesting for skipValue, whose recursion would otherwise grow with every bracket in the
// text.
constexpr int maxDepth = 512;

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Collects a string as UTF-16 into a QString sized for the worst case.
struct Utf16Sink {
    QString& text;
    char16_t* out = nullptr;
    void plain(const char* from, const char* to) { text = QString::fromLatin1(from, to - from); }
    // maxUnits is the byte length of the raw contents, and it bounds the output: no escape or
    // UTF-8 sequence yields more UTF-16 units than it has bytes. A 4-byte sequence gives 2 units,
    // and an escaped pair of 12 bytes gives 2, so writes through out stay inside the string.
    void begin(qsizetype maxUnits)
    {
        text.resize(maxUnits);
        out = reinterpret_cast<char16_t*>(text.data());
    }
    void ascii(const char* from, const char* to)
    {
        while (from < to) *out++ = char16_t(static_cast<unsigned char>(*from++));
    }
    // Code points above U+FFFF become a pair; for example, U+1F600 gives D83D DE00.
    void code(char32_t c)
    {
        if (c < 0x10000) {
            *out++ = char16_t(c);
        } else {
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
        }
    }
    void unit(char16_t c) { *out++ = c; }  // a lone surrogate from a \u escape
    void end() { text.truncate(out - reinterpret_cast<const char16_t*>(text.constData())); }
};

// Collects a string as UTF-8 (member names).
struct Utf8Sink {
    std::string& text;
    void plain(const char* from, const char* to) { text.assign(from, to); }
    void begin(qsizetype) { text.clear(); }
    void ascii(const char* from, const char* to) { text.append(from, to); }
    void code(char32_t c)
    {
        if (c < 0x80) {
            text.push_back(char(c));
        } else if (c < 0x800) {
            text.push_back(char(0xC0 | (c >> 6)));
            text.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            text.push_back(char(0xE0 | (c >> 12)));
            text.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(char(0x80 | (c & 0x3F)));
        } else {
            text.push_back(char(0xF0 | (c >> 18)));
            text.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            text.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    // UTF-8 has no form for a lone surrogate: noted, so that no text is changed unseen.
    void unit(char16_t c) { code(0xFFFD), void(c), lone = true; }
    void end() {}
    bool lone = false;
};
}  // namespace

// m_begin stays on the first byte when the byte-order mark is skipped, so error offsets count its
// three bytes.
JsonReader::JsonReader(QByteArrayView json)
    : m_begin(json.data()), m_pos(json.data()), m_end(json.data() + json.size())
{
    if (m_end - m_pos >= 3 && m_pos[0] == '\xEF' && m_pos[1] == '\xBB' && m_pos[2] == '\xBF') m_pos += 3;
}

QString JsonReader::error() const
{
    if (!m_failed) return {};
    return QStringLiteral("%1 at offset %2").arg(QLatin1StringView(m_what)).arg(m_failedAt);
}

// Only the first failure is kept, so the message and offset name the cause rather than a later
// call that failed because of it.
void JsonReader::fail(const char* what)
{
    if (m_failed) return;
    m_failed = true;
    m_what = what;
    m_failedAt = m_pos - m_begin;
}

// Exactly JSON's four whitespace bytes are skipped; anything else is left for the caller to
// reject.
void JsonReader::skipWhitespace()
{
    while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t')) ++m_pos;
}

// Judged on one byte only, so a "t" may still fail in readBool. The end of the text, a byte that
// starts no value, or an earlier failure gives invalid.
JsonReader::Type JsonReader::peek()
{
    if (m_failed) return Type::invalid;
    skipWhitespace();
    if (m_pos == m_end) return Type::invalid;
    switch (*m_pos) {
    case 'n': return Type::null;
    case 't':
    case 'f': return Type::boolean;
    case '"': return Type::string;
    case '[': return Type::array;
    case '{': return Type::object;
    default: return (*m_pos == '-' || (*m_pos >= '0' && *m_pos <= '9')) ? Type::number : Type::invalid;
    }
}

bool JsonReader::atEnd()
{
    if (m_failed) return false;
    skipWhitespace();
    return m_pos == m_end;
}

bool JsonReader::beginArray()
{
    if (peek() != Type::array) return fail("expected an array"), false;
    ++m_pos;
    m_first.append(true);
    return true;
}

bool JsonReader::beginObject()
{
    if (peek() != Type::object) return fail("expected an object"), false;
    ++m_pos;
    m_first.append(true);
    return true;
}

// Returns false both at the closing bracket, after popping the container's flag, and on failure;
// callers tell these apart with failed(). The first element needs no comma and each later one
// needs one. A comma just before the closing bracket, as in [1,], fails. With no open container it
// returns false without failing.
bool JsonReader::nextInContainer(char close)
{
    if (m_failed || m_first.isEmpty()) return false;
    skipWhitespace();
    if (m_pos == m_end) return fail("unexpected end of text"), false;
    if (*m_pos == close) {
        ++m_pos;
        m_first.removeLast();
        return false;
    }
    if (m_first.last()) {
        m_first.last() = false;
        return true;
    }
    if (*m_pos != ',') return fail("expected a comma"), false;
    ++m_pos;
    skipWhitespace();
    if (m_pos < m_end && *m_pos == close) return fail("unexpected comma"), false;
    return true;
}

bool JsonReader::nextElement() { return nextInContainer(']'); }

// After nextInContainer, the member's name must start right at m_pos. The colon is consumed too,
// which leaves the reader at the value.
bool JsonReader::nextMember(std::string& name)
{
    if (!nextInContainer('}')) return false;
    if (m_pos == m_end || *m_pos != '"') return fail("expected a member name"), false;
    Utf8Sink sink{name};
    if (!readStringInto(sink)) return false;
    skipWhitespace();
    if (m_pos == m_end || *m_pos != ':') return fail("expected a colon"), false;
    ++m_pos;
    return true;
}

bool JsonReader::readString(QString& text)
{
    if (peek() != Type::string) return fail("expected a string"), false;
    Utf16Sink sink{text};
    return readStringInto(sink);
}

bool JsonReader::readUtf8(std::string& text)
{
    if (peek() != Type::string) return fail("expected a string"), false;
    Utf8Sink sink{text};
    if (!readStringInto(sink)) return false;
    if (sink.lone) return fail("a lone surrogate escape where whole characters are expected"), false;
    return true;
}

template <typename Sink>
bool JsonReader::readStringInto(Sink& sink)
{
    ++m_pos;  // the opening quotation mark
    // The text is at most as many UTF-16 units as bytes up to the closing mark.
    const char* close = m_pos;
    bool plain = true;  // printable ASCII without escapes: taken as it is
    // The first pass finds the closing mark. It steps over each backslash and the byte after it,
    // so an escaped quotation mark does not end the string, and it notes whether any byte needs
    // decoding.
    while (close < m_end && *close != '"') {
        const auto c = static_cast<unsigned char>(*close);
        if (c == '\\') {
            plain = false;
            close += 2;
            continue;
        }
        plain = plain && c >= 0x20 && c < 0x80;
        ++close;
    }
    if (close >= m_end) return fail("unterminated string"), false;
    // Printable ASCII with no escapes is handed over whole, and the decoding pass is skipped.
    if (plain) {
        sink.plain(m_pos, close);
        m_pos = close + 1;
        return true;
    }
    sink.begin(close - m_pos);

    // Each round copies a run of printable ASCII at once, then handles one control byte, escape or
    // UTF-8 sequence.
    while (m_pos < close) {
        const char* run = m_pos;
        while (m_pos < close && static_cast<unsigned char>(*m_pos) >= 0x20 && static_cast<unsigned char>(*m_pos) < 0x80
               && *m_pos != '\\')
            ++m_pos;
        sink.ascii(run, m_pos);
        if (m_pos == close) break;

        const auto c = static_cast<unsigned char>(*m_pos);
        if (c < 0x20) return fail("control character in a string"), false;
        if (c == '\\') {
            const char e = m_pos[1];
            m_pos += 2;
            switch (e) {
            case '"': sink.code(U'"'); break;
            case '\\': sink.code(U'\\'); break;
            case '/': sink.code(U'/'); break;
            case 'b': sink.code(U'\b'); break;
            case 'f': sink.code(U'\f'); break;
            case 'n': sink.code(U'\n'); break;
            case 'r': sink.code(U'\r'); break;
            case 't': sink.code(U'\t'); break;
            case 'u': {
                auto hex4 = [this](const char* at) {
                    if (m_end - at < 4) return -1;
                    int value = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = hexValue(at[i]);
                        if (digit < 0) return -1;
                        value = value << 4 | digit;
                    }
                    return value;
                };
                const int unit = hex4(m_pos);
                // m_pos goes back to the backslash, so the error offset points at the bad escape.
                if (unit < 0) return m_pos -= 2, fail("invalid \\u escape"), false;
                m_pos += 4;
                if (QChar::isHighSurrogate(char32_t(unit)) && m_end - m_pos >= 6 && m_pos[0] == '\\'
                    && m_pos[1] == 'u') {
                    const int low = hex4(m_pos + 2);
                    if (low >= 0 && QChar::isLowSurrogate(char32_t(low))) {
                        sink.code(QChar::surrogateToUcs4(char16_t(unit), char16_t(low)));
                        m_pos += 6;
                        break;
                    }
                }
                // Any other surrogate goes to sink.unit, including a high one not followed by a
                // low one. The UTF-16 sink keeps it, and the UTF-8 sink replaces it and flags it.
                if (QChar::isSurrogate(char32_t(unit))) sink.unit(char16_t(unit));
                else sink.code(char32_t(unit));
                break;
            }
            default: return m_pos -= 2, fail("invalid escape"), false;
            }
            if (m_pos > close) {  // the escape swallowed the closing mark: "\"
                return fail("unterminated string"), false;
            }
            continue;
        }

        // A multi-byte UTF-8 sequence, checked for shortest form and range.
        int length = 0;
        char32_t code = 0;
        char32_t min = 0;
        // The lead byte sets the length and the smallest code point that length may hold. 0xC0,
        // 0xC1, 0xF5 and above, and a stray continuation byte all fail here.
        if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07, min = 0x10000;
        else return fail("invalid UTF-8"), false;
        if (close - m_pos < length) return fail("invalid UTF-8"), false;
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(m_pos[i]);
            if ((next & 0xC0) != 0x80) return fail("invalid UTF-8"), false;
            code = code << 6 | (next & 0x3F);
        }
        // Rejects overlong forms (E0 80 80 gives 0, which is below 0x800), code points above
        // U+10FFFF, and encoded surrogates.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return fail("invalid UTF-8"), false;
        sink.code(code);
        m_pos += length;
    }
    sink.end();
    m_pos = close + 1;
    return true;
}

// The span is first checked against the grammar, so only JSON's spellings reach from_chars, which
// must then consume exactly that span.
bool JsonReader::readNumber(double& number)
{
    if (peek() != Type::number) return fail("expected a number"), false;
    // JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    const char* start = m_pos;
    const char* p = m_pos;
    auto digits = [&] {
        const char* from = p;
        while (p < m_end && *p >= '0' && *p <= '9') ++p;
        return p > from;
    };
    if (p < m_end && *p == '-') ++p;
    // A leading 0 stands alone: in "012" only "0" is taken, and "12" stays in the text.
    if (p < m_end && *p == '0') ++p;
    else if (!digits()) return fail("invalid number"), false;
    if (p < m_end && *p == '.') {
        ++p;
        // m_pos moves to where a digit was expected, so the error offset points there, for example
        // just after the dot in "1.".
        if (!digits()) return m_pos = p, fail("invalid number"), false;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-')) ++p;
        if (!digits()) return m_pos = p, fail("invalid number"), false;
    }
    const auto [end, status] = std::from_chars(start, p, number);
    // from_chars reports out of range for both overflow and underflow, and belowOne tells them
    // apart. "1e-400" reads as zero and keeps its sign, while "1e400" fails.
    if (status == std::errc::result_out_of_range && end == p && belowOne(std::string_view(start, size_t(p - start)))) {
        number = *start == '-' ? -0.0 : 0.0;  // too small for a double: it reads as zero
    } else if (status != std::errc() || end != p || !std::isfinite(number)) {
        return fail("number out of range"), false;
    }
    m_pos = p;
    return true;
}

// peek saw only the first letter, so the whole word is compared here and "tru" fails.
bool JsonReader::readBool(bool& flag)
{
    if (peek() != Type::boolean) return fail("expected true or false"), false;
    if (m_end - m_pos >= 4 && std::equal(m_pos, m_pos + 4, "true")) {
        flag = true;
        m_pos += 4;
        return true;
    }
    if (m_end - m_pos >= 5 && std::equal(m_pos, m_pos + 5, "false")) {
        flag = false;
        m_pos += 5;
        return true;
    }
    return fail("unexpected character"), false;
}

bool JsonReader::readNull()
{
    if (peek() == Type::null && m_end - m_pos >= 4 && std::equal(m_pos, m_pos + 4, "null")) {
        m_pos += 4;
        return true;
    }
    return fail("expected null"), false;
}

bool JsonReader::skipValue() { return skipValue(0); }

// Skips a value by reading it for real, so skipped text is held to the same rules as text that is
// read. Containers recurse at depth + 1. Their loops end either at the closing bracket or with
// m_failed set, which the return value reports.
bool JsonReader::skipValue(int depth)
{
    if (depth > maxDepth) return fail("nested too deeply"), false;
    switch (peek()) {
    case Type::null: return readNull();
    case Type::boolean: {
        bool flag;
        return readBool(flag);
    }
    case Type::number: {
        double number;
        return readNumber(number);
    }
    case Type::string: {
        QString text;
        return readString(text);
    }
    case Type::array:
        beginArray();
        while (nextElement()) {
            if (!skipValue(depth + 1)) return false;
        }
        return !m_failed;
    case Type::object: {
        beginObject();
        std::string name;
        while (nextMember(name)) {
            if (!skipValue(depth + 1)) return false;
        }
        return !m_failed;
    }
    case Type::invalid: break;
    }
    // For Type::invalid no failure has been recorded yet, so one is recorded here; an earlier
    // failure keeps its own message.
    if (!m_failed) fail(m_pos == m_end ? "unexpected end of text" : "unexpected character");
    return false;
}
