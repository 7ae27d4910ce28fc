#include "ui/history/HistorySearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace HistorySearch {

QString caseless(const QString& text)
{
    if (text.isEmpty()) return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    QString normal = text;
    if (U_SUCCESS(status) && nfc) {
        const icu::UnicodeString source(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
        if (!nfc->isNormalized(source, status) && U_SUCCESS(status)) {
            const icu::UnicodeString done = nfc->normalize(source, status);
            if (U_SUCCESS(status)) normal = QString(reinterpret_cast<const QChar*>(done.getBuffer()), done.length());
        }
    }
    status = U_ZERO_ERROR;
    // Full folding may lengthen the text ("ß" becomes "ss"); try a little more room first.
    QString folded(normal.size() + 8, Qt::Uninitialized);
    int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
                                   reinterpret_cast<const UChar*>(normal.utf16()), int32_t(normal.size()),
                                   U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        folded.resize(length);
        length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
                               reinterpret_cast<const UChar*>(normal.utf16()), int32_t(normal.size()),
                               U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status)) return normal.toCaseFolded();
    folded.resize(length);
    return folded;
}

Key keyOf(const TranscriptEntry& entry)
{
    return Key{caseless(entry.text), caseless(entry.appName.value_or(QString())), entry.text, entry.appName};
}

bool isKeyOf(const Key& key, const TranscriptEntry& entry)
{
    const auto same = [](const QString& a, const QString& b) { return a.constData() == b.constData() && a.size() == b.size(); };
    if (!same(key.sourceText, entry.text) || key.sourceAppName.has_value() != entry.appName.has_value()) return false;
    return !entry.appName || same(*key.sourceAppName, *entry.appName);
}

QList<Key> keysOf(const QList<TranscriptEntry>& history)
{
    QList<Key> keys;
    keys.reserve(history.size());
    for (const TranscriptEntry& entry : history) keys.append(keyOf(entry));
    return keys;
}

Folded fold(const QList<TranscriptEntry>& history, const QHash<QUuid, Key>& known)
{
    Folded folded;
    folded.keys.reserve(history.size());
    folded.byId.reserve(history.size());
    for (const TranscriptEntry& entry : history) {
        auto found = known.constFind(entry.id);
        Key key = found != known.constEnd() && isKeyOf(*found, entry) ? *found : keyOf(entry);
        folded.byId.insert(entry.id, key);
        folded.keys.append(std::move(key));
    }
    return folded;
}

bool matches(const Key& key, const QString& caselessQuery)
{
    if (caselessQuery.isEmpty()) return true;
    return key.text.contains(caselessQuery) || key.appName.contains(caselessQuery);
}

QList<TranscriptEntry> filter(const QList<TranscriptEntry>& history, const QString& query)
{
    if (query.isEmpty()) return history;
    const QString wanted = caseless(query);
    QList<TranscriptEntry> kept;
    for (const TranscriptEntry& entry : history)
        if (matches(keyOf(entry), wanted)) kept.append(entry);
    return kept;
}

}  // namespace HistorySearch
