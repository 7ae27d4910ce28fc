#include "services/text/CaselessIndex.h"
#include "services/text/Graphemes.h"
#include "services/text/TextProcessor.h"
#include "services/text/TextReplace.h"

#include <algorithm>

using TextProcessor::detail::CaselessIndex;
using TextProcessor::detail::Span;
using TextProcessor::detail::replaceAll;
using TextProcessor::detail::replaceAtStarts;
using TextProcessor::detail::trimmedSpacesAndTabs;

namespace {

// Longest first by characters; a stable sort keeps equal lengths in order.
template <typename T, typename Text>
void sortLongestFirst(QList<T>& items, Text textOf)
{
    QList<std::pair<qsizetype, T>> keyed;
    keyed.reserve(items.size());
    for (const T& item : items) keyed.append({graphemeCount(textOf(item)), item});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
}

// A literal that stands alone: not directly after or before a word character.
const QString notAfterWord = QStringLiteral(R"re((?i)(?<![\w]))re");
const QString notBeforeWord = QStringLiteral(R"re((?![\w]))re");

// Replaces the matches of `pattern`, which can only start where `words` occur
// in any case, by `literal`: only those places are tried when the index can
// name them, the whole text otherwise.
// The index follows every change.
void replaceLiteral(QString& text, CaselessIndex& index, const QStringList& words, const QString& pattern,
                    const QString& literal)
{
    if (const auto starts = index.starts(words)) {
        QList<Span> matches;
        if (replaceAtStarts(text, pattern, literal, *starts, &matches)) index.replaced(text, matches, literal);
    } else if (replaceAll(text, pattern, TextProcessor::escapedTemplate(literal))) {
        index.update(text);
    }
}

void applyTerm(QString& text, CaselessIndex& index, const DictionaryTerm& term)
{
    const QString written = trimmedSpacesAndTabs(term.term);
    if (written.isEmpty()) return;
    QStringList variants{written};
    for (const QString& heard : term.heardAs) {
        const QString variant = trimmedSpacesAndTabs(heard);
        if (!variant.isEmpty()) variants.append(variant);
    }
    sortLongestFirst(variants, [](const QString& v) { return QStringView(v); });

    for (const QString& variant : variants) {
        replaceLiteral(text, index, {variant}, notAfterWord + TextProcessor::escapedPattern(variant) + notBeforeWord,
                       written);
    }
}

// The trigger's words, each literal, with any run of whitespace, commas, full
// stops and hyphens between them; one full stop or comma after it goes too.
QString triggerPattern(const QStringList& words)
{
    QStringList escaped;
    escaped.reserve(words.size());
    for (const QString& word : words) escaped.append(TextProcessor::escapedPattern(word));
    return notAfterWord + escaped.join(QStringLiteral(R"re([\s,.\-]*)re")) + notBeforeWord + QStringLiteral("[.,]?");
}

}  // namespace

QString TextProcessor::applyDictionary(const QString& text, const QList<DictionaryTerm>& terms)
{
    if (terms.isEmpty()) return text;
    QString result = text;
    CaselessIndex index(result);
    for (const DictionaryTerm& term : terms) applyTerm(result, index, term);
    return result;
}

QString TextProcessor::applySnippets(const QString& text, const QList<Snippet>& snippets)
{
    if (snippets.isEmpty()) return text;
    QList<Snippet> ordered = snippets;
    sortLongestFirst(ordered, [](const Snippet& s) { return QStringView(s.trigger); });

    QString result = text;
    CaselessIndex index(result);
    for (const Snippet& snippet : ordered) {
        const QString trigger = trimmedSpacesAndTabs(snippet.trigger);
        if (trigger.isEmpty()) continue;
        const QStringList words = trigger.split(u' ', Qt::SkipEmptyParts);
        replaceLiteral(result, index, words, triggerPattern(words), snippet.expansion);
    }
    return result;
}
