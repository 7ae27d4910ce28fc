#include "services/text/TextProcessor.h"
#include "services/text/TextReplace.h"

namespace {

// Hesitation sounds as whole words in any case, with a comma in front (and the
// space between) and one comma plus all whitespace after; a hesitation written
// in two or more capitals (UM, ER) is an acronym and stays.
const QString hesitationPattern = QStringLiteral(
    R"re((?i)(?:,\s*)?(?<![\w'])(?-i:(?![A-Z]{2,}(?![\w'])))(um+|uh+|erm+|er|uhm+|hmm+|mm+hmm|ah+)(?![\w']),?\s*)re");

// A word of letters repeated right after itself, in any case.
const QString repeatPattern = QStringLiteral(R"re((?i)\b([^\W\d_]+)(\s+\1\b)+)re");

}  // namespace

QString TextProcessor::removeFillers(const QString& text, bool hesitations)
{
    QString result = text;
    if (hesitations) detail::replaceAll(result, hesitationPattern, QStringLiteral(" "));
    detail::replaceAll(result, repeatPattern, QStringLiteral("$1"));
    return result;
}
