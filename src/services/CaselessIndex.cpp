#include "services/TextReplace.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

QString fullCaseFold(const QString& text)
{
    icu::UnicodeString folded(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    return QString(reinterpret_cast<const QChar*>(folded.getBuffer()), folded.length());
}

bool isSingleCodePoint(const QString& text)
{
    return text.size() == 1 || (text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate());
}

}  // namespace

void TextProcessor::detail::CaselessIndex::update(const QString& text) { folded = fullCaseFold(text); }

bool TextProcessor::detail::CaselessIndex::mayContain(const QString& literal) const
{
    // Case-insensitive matching compares full case foldings, so a match in the
    // text is a match of the folded literal in the folded text. A single
    // character is matched by its simple folding and case closure instead:
    // leave that to the real pattern.
    if (literal.isEmpty() || isSingleCodePoint(literal)) return true;
    return folded.contains(fullCaseFold(literal));
}

QString TextProcessor::detail::trimmedSpacesAndTabs(const QString& text)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return (begin == 0 && end == text.size()) ? text : text.mid(begin, end - begin);
}
