/*
 * Supplies the Source cases with their stored names, and counts the words in a transcript's text.
 */
#include "model/TranscriptEntry.h"

#include <array>
#include <unicode/uchar.h>

namespace {
// The order here is the order in which allCases() yields the cases.
constexpr std::array sources{TranscriptEntry::Source::dictation, TranscriptEntry::Source::file,
                             TranscriptEntry::Source::command};
}

template <> std::span<const TranscriptEntry::Source> allCases<TranscriptEntry::Source>() { return sources; }

QString rawValue(TranscriptEntry::Source source)
{
    switch (source) {
    case TranscriptEntry::Source::dictation: return QStringLiteral("dictation");
    case TranscriptEntry::Source::file: return QStringLiteral("file");
    case TranscriptEntry::Source::command: return QStringLiteral("command");
    }
    // Reached only for a value outside the three cases, which gives an empty name.
    return {};
}

int countWords(QStringView text)
{
    int words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {  // ASCII: tab, line feed, vertical tab, form feed, carriage return and space
            const bool space = c == u' ' || (c >= u'\t' && c <= u'\r');
            if (!space && !inWord) ++words;
            inWord = !space;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        const bool space = u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

int TranscriptEntry::wordCount() const { return countWords(text); }
