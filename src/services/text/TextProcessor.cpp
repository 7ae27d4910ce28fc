#include "services/text/TextProcessor.h"
#include "services/text/TextReplace.h"

namespace {

// Bracketed tags made of ASCII letters, underscores and spaces ("[BLANK_AUDIO]"),
// sound annotations in parentheses, and model control tokens ("<|endoftext|>").
const QString tagPattern = QStringLiteral(
    R"re(\[[A-Za-z_ ]+\]|\((?i:music|silence|applause|laughter|noise|inaudible|blank audio)\))re");
const QString controlTokenPattern = QStringLiteral(R"re(<\|[^|]*\|>)re");

}  // namespace

QString TextProcessor::stripNonSpeech(const QString& text)
{
    QString result = text;
    detail::replaceAll(result, tagPattern, QString());
    detail::replaceAll(result, controlTokenPattern, QString());
    return result;
}

std::chrono::milliseconds TextProcessor::cleaningBudget(qsizetype length)
{
    // An ordinary dictation cleans in a few milliseconds, a three-hour file in well under a second.
    return std::chrono::milliseconds(1000 + length / 200);
}

QString TextProcessor::process(const QString& text, const Options& options)
{
    QString result = text.trimmed();
    if (result.isEmpty()) return QString();
    const detail::RunBudget budget(options.budget.value_or(cleaningBudget(result.size())), result.size());
    result = stripNonSpeech(result);
    if (options.removeFillers) result = removeFillers(result, isEnglish(result, options.language, options.fallbackLanguage));
    if (options.spokenCommands) result = applySpokenCommands(result);
    result = applyDictionary(result, options.dictionary);
    result = applySnippets(result, options.snippets);

    QStringList keepCase;
    keepCase.reserve(options.dictionary.size() + options.snippets.size());
    for (const DictionaryTerm& term : options.dictionary) keepCase.append(term.term);
    for (const Snippet& snippet : options.snippets) keepCase.append(snippet.expansion);
    return tidy(result, keepCase);
}
