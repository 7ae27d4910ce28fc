#include "services/TextProcessor.h"
#include "services/TextReplace.h"

namespace {

struct Rule {
    QString pattern;
    QString templ;
};

const QList<Rule>& tidyRules()
{
    static const QList<Rule> rules{
        {QStringLiteral(R"re([ \t]+)re"), QStringLiteral(" ")},          // one space for a run of blanks
        {QStringLiteral(R"re( +([,.;:!?]))re"), QStringLiteral("$1")},   // no space before punctuation
        {QStringLiteral(R"re(([,;:])\1+)re"), QStringLiteral("$1")},     // ",," -> ","
        {QStringLiteral(R"re((^|\n)[ ,;:.]+)re"), QStringLiteral("$1")}, // no punctuation opening a line
        {QStringLiteral(R"re( *\n *)re"), QStringLiteral("\n")},          // no blanks around a line feed
        {QStringLiteral(R"re(\n{3,})re"), QStringLiteral("\n\n")},        // at most one empty line
    };
    return rules;
}

}  // namespace

QString TextProcessor::tidy(const QString& text, const QStringList& keepCase)
{
    QString result = text;
    for (const Rule& rule : tidyRules()) detail::replaceAll(result, rule.pattern, rule.templ);
    return capitalizeSentences(result.trimmed(), keepCase);
}
