#include "services/text/CaselessIndex.h"

#include <QStringView>
#include <algorithm>
#include <functional>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

// Case-insensitive matching compares full case foldings, so a caseless match
// of a literal in the text is a match of the folded literal in the folded text,
// starting where the folding of some character of the text starts. A literal
// of one character is matched by its simple folding and case closure instead:
// for those the index gives no answer and the real pattern has to look.

using TextProcessor::detail::CaselessIndex;

namespace {

bool isSingleCodePoint(const QString& text)
{
    return text.size() == 1 || (text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate());
}

// Appends the full case folding of `text` to `out`; with `origins`, also the
// position in `text` (plus `offset`) of the character each folded unit comes
// from. Returns whether every character folded to as many units as it had.
bool appendFolded(QString& out, QStringView text, QList<qsizetype>* origins = nullptr, qsizetype offset = 0)
{
    bool sameLength = true;
    const char16_t* in = text.utf16();
    UChar buffer[32];
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = in[i];
        if (c < 0x80) {
            out += QChar(c >= u'A' && c <= u'Z' ? c + 0x20 : c);
            if (origins) origins->append(offset + i);
            ++i;
            continue;
        }
        const qsizetype units = (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(in[i + 1])) ? 2 : 1;
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = u_strFoldCase(buffer, 32, reinterpret_cast<const UChar*>(in + i), int32_t(units),
                                       U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status)) {
            length = int32_t(units);
            std::copy_n(reinterpret_cast<const UChar*>(in + i), units, buffer);
        }
        sameLength = sameLength && length == units;
        out.append(reinterpret_cast<const QChar*>(buffer), length);
        if (origins)
            for (int32_t k = 0; k < length; ++k) origins->append(offset + i);
        i += units;
    }
    return sameLength;
}

QString fullCaseFold(QStringView text)
{
    QString folded;
    folded.reserve(text.size() + 8);
    appendFolded(folded, text);
    return folded;
}

size_t trigramHash(const QChar* at)
{
    return (size_t(at[0].unicode()) * 961 + size_t(at[1].unicode()) * 31 + size_t(at[2].unicode())) & ((1 << 18) - 1);
}

// A separator between the words of a snippet trigger: whitespace, comma, full
// stop or hyphen. None of them has other case forms, so each folds to itself.
bool isSeparator(QChar c)
{
    return c == u',' || c == u'.' || c == u'-' || u_hasBinaryProperty(UChar32(c.unicode()), UCHAR_WHITE_SPACE);
}

}  // namespace

CaselessIndex::CaselessIndex(const QString& text) : trigrams(std::make_unique<std::bitset<1 << 18>>())
{
    update(text);
}

void CaselessIndex::update(const QString& text)
{
    found.clear();
    origins.clear();
    trigrams->reset();
    // ASCII, the common case, folds in place, position for position.
    folded.resize(text.size());
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype i = 0;
    for (; i < text.size() && in[i] < 0x80; ++i) out[i] = (in[i] >= u'A' && in[i] <= u'Z') ? in[i] + 0x20 : in[i];
    if (i < text.size()) {
        folded.truncate(i);
        QString rest;
        QList<qsizetype> restOrigins;
        if (!appendFolded(rest, QStringView(text).sliced(i), &restOrigins, i)) {
            origins.reserve(i + restOrigins.size());
            for (qsizetype f = 0; f < i; ++f) origins.append(f);
            origins.append(restOrigins);
        }
        folded += rest;
    }
    addTrigrams(0, folded.size());
}

void CaselessIndex::replaced(const QString& text, const QList<Span>& matches, const QString& literal)
{
    QString foldedLiteral;
    if (!origins.isEmpty() || !appendFolded(foldedLiteral, literal)) return update(text);
    // Folded and text positions are still the same: splice the folded literal
    // in where the literal went, and add the pieces around each seam.
    QString spliced;
    spliced.reserve(folded.size() + matches.size() * (foldedLiteral.size() + 1));
    qsizetype copied = 0;
    QList<qsizetype> seams;
    for (const Span& match : matches) {
        spliced += QStringView(folded).sliced(copied, match.start - copied);
        seams.append(spliced.size());
        spliced += foldedLiteral;
        copied = match.end;
    }
    spliced += QStringView(folded).sliced(copied);
    folded = spliced;
    for (const qsizetype seam : seams) addTrigrams(seam - 2, seam + foldedLiteral.size() + 2);
    for (auto place = found.begin(); place != found.end(); ++place)
        place.value() = shifted(place.value(), place.key(), matches, seams, foldedLiteral.size());
}

QList<qsizetype> CaselessIndex::shifted(const QList<qsizetype>& before, const QString& word, const QList<Span>& matches,
                                        const QList<qsizetype>& seams, qsizetype literalLength) const
{
    // Places clear of every replaced match keep their word and move with the
    // text; places that touch a seam are looked at afresh.
    const qsizetype length = word.size();
    QList<qsizetype> after;
    after.reserve(before.size() + seams.size());
    qsizetype m = 0;
    qsizetype delta = 0;
    for (const qsizetype at : before) {
        while (m < matches.size() && matches[m].end <= at) {
            delta += literalLength - (matches[m].end - matches[m].start);
            ++m;
        }
        const bool touches = m < matches.size() && at + length > matches[m].start;
        if (!touches) after.append(at + delta);
    }
    const QStringView view(folded);
    for (const qsizetype seam : seams) {
        for (qsizetype at = std::max<qsizetype>(seam - length + 1, 0); at < seam + literalLength; ++at)
            if (view.sliced(at).startsWith(word)) after.append(at);
    }
    std::sort(after.begin(), after.end());
    after.erase(std::unique(after.begin(), after.end()), after.end());
    return after;
}

void CaselessIndex::addTrigrams(qsizetype from, qsizetype to)
{
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, folded.size());
    const QChar* data = folded.constData();
    for (qsizetype i = from; i + 3 <= to; ++i) trigrams->set(trigramHash(data + i));
}

bool CaselessIndex::mayHaveTrigramsOf(const QString& foldedLiteral) const
{
    const QChar* data = foldedLiteral.constData();
    for (qsizetype i = 0; i + 3 <= foldedLiteral.size(); ++i)
        if (!trigrams->test(trigramHash(data + i))) return false;
    return true;
}

qsizetype CaselessIndex::originOf(qsizetype foldedPosition) const
{
    return origins.isEmpty() ? foldedPosition : origins[foldedPosition];
}

bool CaselessIndex::mayContain(const QString& literal) const
{
    if (literal.isEmpty() || isSingleCodePoint(literal)) return true;
    const QString foldedLiteral = fullCaseFold(literal);
    return mayHaveTrigramsOf(foldedLiteral) && folded.contains(foldedLiteral);
}

qsizetype CaselessIndex::nextCharacter(qsizetype at) const
{
    if (at >= folded.size()) return folded.size();
    if (origins.isEmpty()) return at + (folded[at].isHighSurrogate() && at + 1 < folded.size() ? 2 : 1);
    const qsizetype origin = origins[at];
    while (at < folded.size() && origins[at] == origin) ++at;
    return at;
}

const QList<qsizetype>& CaselessIndex::occurrences(const QString& foldedWord) const
{
    auto place = found.find(foldedWord);
    if (place == found.end()) {
        QList<qsizetype> at;
        for (qsizetype i = folded.indexOf(foldedWord); i >= 0; i = folded.indexOf(foldedWord, i + 1)) at.append(i);
        place = found.insert(foldedWord, at);
    }
    return place.value();
}

std::optional<QList<qsizetype>> CaselessIndex::starts(const QStringList& words) const
{
    QList<qsizetype> result;
    if (words.isEmpty()) return result;
    if (isSingleCodePoint(words.front())) return std::nullopt;
    // A word of one character is matched by its case closure, which folding
    // does not describe: it stands for any one character of the text.
    QStringList foldedWords;
    QList<bool> anyCharacter;
    for (const QString& word : words) {
        anyCharacter.append(isSingleCodePoint(word));
        foldedWords.append(anyCharacter.back() ? QString() : fullCaseFold(word));
        if (!anyCharacter.back() && !mayHaveTrigramsOf(foldedWords.back())) return result;
    }

    // Does word `w` and every word after it follow at `at`, with any run of
    // separators before each? Every length of the run is tried, as a word may
    // itself begin with a separator. Words made of separators could make that
    // search explode: past a budget, a place simply counts as possible.
    int budget = 100000;
    std::function<bool(qsizetype, qsizetype)> follows = [&](qsizetype at, qsizetype w) {
        if (w == foldedWords.size() || --budget < 0) return true;
        for (qsizetype from = at;; ++from) {
            if (anyCharacter[w]) {
                if (from < folded.size() && follows(nextCharacter(from), w + 1)) return true;
            } else if (QStringView(folded).sliced(from).startsWith(foldedWords[w])
                       && follows(from + foldedWords[w].size(), w + 1)) {
                return true;
            }
            if (from >= folded.size() || !isSeparator(folded[from])) return false;
        }
    };

    const QString& first = foldedWords.front();
    for (const qsizetype at : occurrences(first)) {
        if (!follows(at + first.size(), 1)) continue;
        const qsizetype origin = originOf(at);
        if (result.isEmpty() || result.back() != origin) result.append(origin);
    }
    return result;
}
