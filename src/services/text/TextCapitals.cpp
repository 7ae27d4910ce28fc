/*
 * Capitalises the first letter of each sentence, walking the text by grapheme cluster. A sentence
 * starts at the beginning, after a newline, and at whitespace after a lone ".", "!" or "?"; a
 * leading "-", quote or "(" keeps the capital pending. An already lower-case letter stays lower
 * case when the text there begins with a keepCase entry whose first character is lower case,
 * compared character by character up to canonical equivalence. Upper-casing uses ICU's root
 * locale, so one character may become several units.
 */
#include "services/text/Graphemes.h"
#include "services/text/TextProcessor.h"
#include "services/text/TextReplace.h"

#include <algorithm>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

// What the sentence walk needs to know about one character (grapheme cluster).
class Character {
public:
    explicit Character(QStringView text) : text(text), first(text.first().unicode())
    {
        if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
            first = QChar::surrogateToUcs4(text[0], text[1]);
    }

    bool is(char16_t c) const { return text.size() == 1 && text[0] == c; }
    // True for a precomposed "é" (one unit) but false for "e" plus a combining accent (two units).
    bool isSingleScalar() const { return text.size() == (first > 0xFFFF ? 2 : 1); }
    bool isLetter() const { return u_isalpha(UChar32(first)); }
    bool isWhitespace() const { return u_hasBinaryProperty(UChar32(first), UCHAR_WHITE_SPACE); }

    bool isLowercase() const
    {
        if (isSingleScalar()) return u_hasBinaryProperty(UChar32(first), UCHAR_LOWERCASE);
        // Several scalars: lower case when lower-casing changes nothing and the character is cased.
        const icu::UnicodeString self = toIcu();
        icu::UnicodeString lower = self;
        icu::UnicodeString upper = self;
        lower.toLower(icu::Locale::getRoot());
        upper.toUpper(icu::Locale::getRoot());
        // For "e" plus a combining acute, lower-casing changes nothing and upper-casing gives "E"
        // plus acute, so it is lower case; a cluster that neither changes is uncased and is not.
        return lower == self && upper != self;
    }

    QString uppercased() const
    {
        // ASCII fast path: a–z map to A–Z by subtracting 0x20, and anything else stays as it is.
        if (text.size() == 1 && first < 0x80) return QString(QChar(first >= u'a' && first <= u'z' ? first - 0x20 : first));
        icu::UnicodeString upper = toIcu();
        upper.toUpper(icu::Locale::getRoot());
        return QString(reinterpret_cast<const QChar*>(upper.getBuffer()), upper.length());
    }

    icu::UnicodeString toIcu() const { return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size())); }

    QStringView text;

private:
    char32_t first;
};

// Two characters are the same when they are canonically equivalent, as in
// "é" written as one scalar or as "e" with a combining accent.
bool sameCharacter(QStringView a, QStringView b)
{
    // Identical units need no normalisation.
    if (a == b) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString na = nfc->normalize(Character(a).toIcu(), status);
    const icu::UnicodeString nb = nfc->normalize(Character(b).toIcu(), status);
    // A failure in either normalisation counts as different characters.
    return U_SUCCESS(status) && na == nb;
}

// Entries of keepCase that start with a lower-case letter, as lists of characters.
QList<QStringList> lowerCaseStarts(const QStringList& keepCase)
{
    QList<QStringList> starts;
    for (const QString& entry : keepCase) {
        const QString trimmed = TextProcessor::detail::trimmedSpacesAndTabs(entry);
        // Entries blank after trimming are skipped, so characters.first() below never sees an
        // empty list.
        if (trimmed.isEmpty()) continue;
        GraphemeWalker walker(trimmed);
        QStringList characters;
        for (qsizetype at = 0, end = 0; at < trimmed.size(); at = end) {
            end = walker.next(at);
            characters.append(trimmed.mid(at, end - at));
        }
        if (Character(characters.first()).isLowercase()) starts.append(characters);
    }
    return starts;
}

// The walker must walk `text`; the match fails when the text ends before the characters do.
bool beginsWith(QStringView text, qsizetype at, GraphemeWalker& walker, const QStringList& characters)
{
    for (const QString& expected : characters) {
        if (at >= text.size()) return false;
        const qsizetype end = walker.next(at);
        if (!sameCharacter(text.sliced(at, end - at), expected)) return false;
        at = end;
    }
    return true;
}

}  // namespace

QString TextProcessor::capitalizeSentences(const QString& text, const QStringList& keepCase)
{
    const QList<QStringList> starts = lowerCaseStarts(keepCase);
    const QStringView view(text);
    GraphemeWalker walker(view);

    QString result;
    result.reserve(text.size() + 8);
    bool capital = true;
    QChar lastNonWhitespace = u' ';  // only ever compared with ASCII punctuation
    // Set from the last non-whitespace cluster: "." followed by a combining mark is two units and
    // does not end a sentence.
    bool lastIsSingle = true;

    for (qsizetype at = 0, end = 0; at < view.size(); at = end) {
        end = walker.next(at);
        const Character c(view.sliced(at, end - at));
        const bool whitespace = c.isWhitespace();
        if (capital && c.isLetter()) {
            // Only a letter that is already lower case can be kept, so an entry never lowers a
            // capital.
            const bool keep = c.isLowercase() && std::any_of(starts.begin(), starts.end(), [&](const QStringList& s) {
                                  return beginsWith(view, at, walker, s);
                              });
            result += keep ? c.text.toString() : c.uppercased();
            capital = false;
        } else {
            result += c.text;
            // This reads the previous non-whitespace character, because the tracker is only
            // updated below.
            const bool afterSentence =
                lastIsSingle && (lastNonWhitespace == u'.' || lastNonWhitespace == u'!' || lastNonWhitespace == u'?');
            // In "ok. (so" the space sets capital, "(" keeps it and "s" becomes "S"; in "1. 2
            // apples" the "2" clears it and "apples" stays.
            if (c.is(u'\n')) capital = true;
            else if (whitespace && afterSentence) capital = true;
            else if (!whitespace) capital = capital && (c.is(u'-') || c.is(u'"') || c.is(u'('));
        }
        // Whitespace leaves the tracker alone, so "end.  \t next" still capitalises "next".
        if (!whitespace) {
            lastIsSingle = c.text.size() == 1;
            lastNonWhitespace = c.text.front();
        }
    }
    return result;
}
