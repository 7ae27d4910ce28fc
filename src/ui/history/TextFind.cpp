#include "ui/history/TextFind.h"

#include <QString>
#include <cstdint>
#include <cstring>

namespace TextFind {

namespace {

// Eight UTF-16 code units side by side (the compiler's vector type: one SSE2 register on x86-64).
using Units = std::uint16_t __attribute__((vector_size(16)));
constexpr qsizetype kUnits = 8;

Units load(const char16_t* units)
{
    Units lanes;
    std::memcpy(&lanes, units, sizeof lanes);
    return lanes;
}

Units inEveryLane(char16_t unit) { return Units{} + std::uint16_t(unit); }

bool anySet(Units lanes)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

char16_t asciiLower(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; }

enum class Outcome { found, absent, tooMuchWork, notAscii };

// Looks for `needle` in `text`; `lower` tells whether letters match in either case (needle and
// text then ASCII, the needle without capitals). With `asciiOnly`, every unit of the text is
// checked to be ASCII first, in the same pass. Gives up once the comparisons beyond first units
// pass about the text's length: such a text keeps repeating the needle's start.
template <bool asciiOnly>
Outcome search(QStringView text, QStringView needle, bool lower)
{
    const char16_t* t = text.utf16();
    const char16_t* q = needle.utf16();
    const qsizetype n = text.size(), m = needle.size();
    const qsizetype starts = n - m + 1;  // places the needle may begin
    const char16_t first = q[0];
    const char16_t caseBit = lower && first >= u'a' && first <= u'z' ? 0x20 : 0;
    qsizetype budget = n + 64;
    Outcome outcome = Outcome::absent;
    const auto tryAt = [&](qsizetype at) {
        if (outcome != Outcome::absent || at >= starts || char16_t(t[at] | caseBit) != first) return;
        qsizetype k = 1;
        if (lower)
            while (k < m && asciiLower(t[at + k]) == q[k]) ++k;
        else
            while (k < m && t[at + k] == q[k]) ++k;
        budget -= k;
        if (k == m) outcome = Outcome::found;
        else if (budget < 0) outcome = Outcome::tooMuchWork;
    };
    const Units bits = inEveryLane(caseBit), wanted = inEveryLane(first), outside = inEveryLane(0xFF80);
    qsizetype at = 0;
    for (; at + kUnits <= n; at += kUnits) {
        const Units lanes = load(t + at);
        if (asciiOnly && anySet(lanes & outside)) return Outcome::notAscii;
        if (outcome == Outcome::absent && at < starts && anySet(Units((lanes | bits) == wanted)))
            for (qsizetype k = at; k < at + kUnits; ++k) tryAt(k);
        if (!asciiOnly && outcome != Outcome::absent) return outcome;
    }
    for (; at < n; ++at) {
        if (asciiOnly && (t[at] & 0xFF80)) return Outcome::notAscii;
        tryAt(at);
    }
    return outcome;
}

}  // namespace

bool contains(QStringView text, QStringView needle)
{
    if (needle.isEmpty()) return true;
    if (needle.size() > text.size()) return false;
    const Outcome outcome = search<false>(text, needle, false);
    return outcome == Outcome::tooMuchWork ? text.contains(needle) : outcome == Outcome::found;
}

std::optional<bool> containsAsciiCaseless(QStringView text, QStringView caselessNeedle)
{
    // The caseless form of ASCII is ASCII without capitals: a needle with anything else isn't in it.
    bool possible = caselessNeedle.size() <= text.size();
    for (QChar c : caselessNeedle)
        if (const char16_t unit = c.unicode(); unit >= 0x80 || (unit >= u'A' && unit <= u'Z')) possible = false;
    if (!possible || caselessNeedle.isEmpty()) {
        for (QChar c : text)
            if (c.unicode() >= 0x80) return std::nullopt;
        return caselessNeedle.isEmpty();
    }
    switch (search<true>(text, caselessNeedle, true)) {
    case Outcome::notAscii: return std::nullopt;
    case Outcome::found: return true;
    case Outcome::absent: return false;
    case Outcome::tooMuchWork: break;
    }
    QString lowered(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(lowered.data());
    for (qsizetype i = 0; i < text.size(); ++i) out[i] = asciiLower(text.utf16()[i]);
    return lowered.contains(caselessNeedle);
}

}  // namespace TextFind
