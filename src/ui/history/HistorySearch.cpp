/*
 * Makes the caseless forms that History search compares, and matches queries against them.
 * caseless() first tries a per-letter table for text made only of code units below U+0300.
 * Otherwise it normalizes the text to NFC with ICU and applies full case folding. A Key holds an
 * entry's folded text and application name together with the very strings they came from, so
 * isKeyOf can tell by shared data whether a key still fits. fold() builds the keys of a history,
 * reusing known keys that Folded::find locates. matches() compares against a key; matchesEntry()
 * folds the entry's texts on the spot and does not keep the result.
 */
#include "ui/history/HistorySearch.h"

#include "ui/history/TextFind.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <QChar>
#include <array>
#include <string>

namespace HistorySearch {

namespace {

// Below U+0300 every text is already in NFC (no combining marks, nothing that
// composes), and each letter folds to one letter, the same as Qt's simple
// folding, except these four, which fold to two.
constexpr char16_t firstOutside = 0x300;

// Each letter below U+0300 folded; 0 for the four that fold to two.
const std::array<char16_t, firstOutside>& simpleFolds()
{
    // Filled once, on the first call; a function-local static is initialized only once even if
    // folds and searches on different threads reach it together.
    static const std::array<char16_t, firstOutside> table = [] {
        std::array<char16_t, firstOutside> folds{};
        for (char16_t c = 0; c < firstOutside; ++c) folds[c] = QChar(c).toCaseFolded().unicode();
        // Zero marks these four letters, so the letter-by-letter paths refuse any text that
        // contains one.
        for (char16_t c : {u'\u00DF', u'\u0130', u'\u0149', u'\u01F0'}) folds[c] = 0;
        return folds;
    }();
    return table;
}

// The caseless form of a text made only of letters below U+0300 (all but the
// four), letter by letter; nothing when the text holds any other.
std::optional<QString> simplyFolded(const QString& text)
{
    const std::array<char16_t, firstOutside>& folds = simpleFolds();
    // Every letter in the table folds to exactly one code unit, so the output has the input's
    // length and is written in place.
    QString folded(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i];
        // A zero entry means "folds to two", except for U+0000 itself, whose fold is zero. So "Ab"
        // gives "ab", while a text containing "ß" gives nothing and is left to ICU.
        if (c >= firstOutside || (folds[c] == 0 && c != 0)) return std::nullopt;
        out[i] = folds[c];
    }
    return folded;
}

// Whether the caseless form of `text` holds `caselessQuery`, without keeping that form.
// Most dictations are plain ASCII: those are compared in place.
bool holds(const QString& text, const QString& caselessQuery)
{
    // When TextFind settles the question for this text, its answer stands; otherwise the
    // letter-by-letter fold below runs.
    if (const std::optional<bool> found = TextFind::containsAsciiCaseless(text, caselessQuery)) return *found;
    const std::array<char16_t, firstOutside>& folds = simpleFolds();
    // A per-thread buffer that is reused from call to call, so searching many entries does not
    // allocate once per entry.
    thread_local std::u16string folded;
    folded.resize(std::size_t(text.size()));
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i];
        // When the text contains a letter outside the table, the whole text goes through full
        // folding instead.
        if (c >= firstOutside || (folds[c] == 0 && c != 0)) return TextFind::contains(caseless(text), caselessQuery);
        folded[std::size_t(i)] = folds[c];
    }
    return TextFind::contains(QStringView(folded), caselessQuery);
}

}  // namespace

QString caseless(const QString& text)
{
    if (text.isEmpty()) return text;
    if (std::optional<QString> folded = simplyFolded(text)) return *std::move(folded);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    QString normal = text;
    if (U_SUCCESS(status) && nfc) {
        // Wraps the QString's code units in a read-only alias without copying them; normal keeps
        // the original text unless normalization succeeds.
        const icu::UnicodeString source(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
        if (!nfc->isNormalized(source, status) && U_SUCCESS(status)) {
            const icu::UnicodeString done = nfc->normalize(source, status);
            if (U_SUCCESS(status)) normal = QString(reinterpret_cast<const QChar*>(done.getBuffer()), done.length());
        }
    }
    // ICU calls do nothing when they are handed a failing status, so the status left by
    // normalization must be cleared before folding.
    status = U_ZERO_ERROR;
    // Full folding may lengthen the text ("ß" becomes "ss"); try a little more room first.
    QString folded(normal.size() + 8, Qt::Uninitialized);
    int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
                                   reinterpret_cast<const UChar*>(normal.utf16()), int32_t(normal.size()),
                                   U_FOLD_CASE_DEFAULT, &status);
    // On overflow, ICU returns the length it needs. The text is folded again into a buffer of
    // exactly that size, which can happen when more than 8 letters each grow by one.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        folded.resize(length);
        length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
                               reinterpret_cast<const UChar*>(normal.utf16()), int32_t(normal.size()),
                               U_FOLD_CASE_DEFAULT, &status);
    }
    // If ICU fails, Qt's own folding of the NFC text is used, so a result is always returned.
    if (U_FAILURE(status)) return normal.toCaseFolded();
    folded.resize(length);
    return folded;
}

Key keyOf(const TranscriptEntry& entry)
{
    // A missing application name folds to an empty string; the source fields keep the exact
    // strings for isKeyOf.
    return Key{entry.id, caseless(entry.text), caseless(entry.appName.value_or(QString())), entry.text, entry.appName};
}

bool isKeyOf(const Key& key, const TranscriptEntry& entry)
{
    // Compares data pointer and size only: an equal string made separately counts as different,
    // and its key is folded again.
    const auto same = [](const QString& a, const QString& b) { return a.constData() == b.constData() && a.size() == b.size(); };
    if (!same(key.sourceText, entry.text) || key.sourceAppName.has_value() != entry.appName.has_value()) return false;
    // At this point both sides either have an application name or lack one; lacking one on both
    // sides is a match.
    return !entry.appName || same(*key.sourceAppName, *entry.appName);
}

QList<Key> keysOf(const QList<TranscriptEntry>& history)
{
    QList<Key> keys;
    keys.reserve(history.size());
    for (const TranscriptEntry& entry : history) keys.append(keyOf(entry));
    return keys;
}

const Key* Folded::find(const TranscriptEntry& entry, qsizetype position, qsizetype& offset) const
{
    // Looks first where the previous shift points. For example, with one entry added at the front,
    // position 1 with offset 0 finds the wrong id, the id lookup gives 0 and sets offset 1, and
    // position 2 then hits 1 directly.
    qsizetype at = position - offset;
    if (at < 0 || at >= keys.size() || keys[at].id != entry.id) {
        const auto found = positions.constFind(entry.id);
        if (found == positions.constEnd()) return nullptr;
        at = *found;
        offset = position - at;
    }
    // A matching id whose texts have since changed gives no key, so that entry is folded anew.
    return isKeyOf(keys[at], entry) ? &keys[at] : nullptr;
}

Folded fold(const QList<TranscriptEntry>& history, const Folded& known)
{
    Folded folded;
    folded.keys.reserve(history.size());
    folded.positions.reserve(history.size());
    qsizetype offset = 0;
    for (qsizetype i = 0; i < history.size(); ++i) {
        const TranscriptEntry& entry = history[i];
        const Key* reused = known.find(entry, i, offset);
        if (!reused) ++folded.made;
        folded.keys.append(reused ? *reused : keyOf(entry));
        // If two entries share an id, the later position overwrites the earlier one.
        folded.positions.insert(entry.id, i);
    }
    return folded;
}

bool matches(const Key& key, const QString& caselessQuery)
{
    // An empty query matches every entry; one made of spaces is still searched for as it stands.
    if (caselessQuery.isEmpty()) return true;
    return TextFind::contains(key.text, caselessQuery) || TextFind::contains(key.appName, caselessQuery);
}

bool matchesEntry(const TranscriptEntry& entry, const QString& caselessQuery)
{
    if (caselessQuery.isEmpty()) return true;
    return holds(entry.text, caselessQuery) || (entry.appName && holds(*entry.appName, caselessQuery));
}

QList<TranscriptEntry> filter(const QList<TranscriptEntry>& history, const QString& query)
{
    // An empty query returns the whole history; any other query folds each entry anew, with no
    // keys kept.
    if (query.isEmpty()) return history;
    const QString wanted = caseless(query);
    QList<TranscriptEntry> kept;
    for (const TranscriptEntry& entry : history)
        if (matches(keyOf(entry), wanted)) kept.append(entry);
    return kept;
}

}  // namespace HistorySearch
