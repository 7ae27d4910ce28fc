#include "services/text/TextProcessor.h"
#include "services/text/TextReplace.h"

namespace {

struct Rule {
    QString pattern;
    QString templ;
    // When given: false means the rule cannot change this text. The first and
    // the fifth rule match every space or line feed, yet change nothing
    // unless blanks are doubled, tabs occur, or blanks touch a line feed.
    bool (*canChange)(QStringView text) = nullptr;
};

const QList<Rule>& tidyRules()
{
    static const QList<Rule> rules{
        // One space for a run of blanks.
        {QStringLiteral(R"re([ \t]+)re"), QStringLiteral(" "),
         [](QStringView text) { return text.contains(u'\t') || text.contains(u"  "); }},
        // No space before punctuation.
        {QStringLiteral(R"re( +([,.;:!?]))re"), QStringLiteral("$1")},
        // ",," -> ","
        {QStringLiteral(R"re(([,;:])\1+)re"), QStringLiteral("$1")},
        // No punctuation opening a line.
        {QStringLiteral(R"re((^|\n)[ ,;:.]+)re"), QStringLiteral("$1")},
        // No blanks around a line feed.
        {QStringLiteral(R"re( *\n *)re"), QStringLiteral("\n"),
         [](QStringView text) { return text.contains(u" \n") || text.contains(u"\n "); }},
        // At most one empty line.
        {QStringLiteral(R"re(\n{3,})re"), QStringLiteral("\n\n")},
    };
    return rules;
}

}  // namespace

QString TextProcessor::tidy(const QString& text, const QStringList& keepCase)
{
    QString result = text;
    for (const Rule& rule : tidyRules()) {
        if (rule.canChange && !rule.canChange(result)) continue;
        detail::replaceAll(result, rule.pattern, rule.templ);
    }
    return capitalizeSentences(result.trimmed(), keepCase);
}
