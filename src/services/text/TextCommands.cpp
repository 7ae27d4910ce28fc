/*
 * Applies the spoken punctuation commands case-insensitively, each in table order over the text
 * left by the one before. Before a command's pattern runs, a CaselessIndex of the current text is
 * asked whether any of that command's words could occur; if none can, the pattern is not run.
 * After any replacement the index is rebuilt from the new text, because later commands must look
 * at the changed text.
 */
#include "services/text/CaselessIndex.h"
#include "services/text/TextProcessor.h"
#include "services/text/TextReplace.h"

#include <algorithm>

const QList<TextProcessor::SpokenCommand>& TextProcessor::commands()
{
    static const QList<SpokenCommand> table{
        {QStringLiteral(R"re(,?\s*\bnew paragraph\b[,.]?\s*)re"), QStringLiteral("\n\n")},
        {QStringLiteral(R"re(,?\s*\b(new line|newline|next line)\b[,.]?\s*)re"), QStringLiteral("\n")},
        {QStringLiteral(R"re(\s*\bbullet point\b[,.:]?\s*)re"), QStringLiteral("\n- ")},
        {QStringLiteral(R"re(\s*\bopen (paren|parenthesis)\b\s*)re"), QStringLiteral(" (")},
        {QStringLiteral(R"re(\s*\bclose (paren|parenthesis)\b)re"), QStringLiteral(")")},
        {QStringLiteral(R"re(\s*\bopen quote\b\s*)re"), QStringLiteral(" \"")},
        {QStringLiteral(R"re(\s*\b(close|end) quote\b)re"), QStringLiteral("\"")},
    };
    return table;
}

namespace {

// For each command, the words that every match of it contains: a command whose
// words do not occur in the text (in any case) cannot match, and its pattern
// need not run over the text.
const QList<QStringList>& commandWords()
{
    // Rows line up by index with commands(); "open paren" also covers "open parenthesis", which
    // begins with it.
    static const QList<QStringList> words{
        {"new paragraph"},
        {"new line", "newline", "next line"},
        {"bullet point"},
        {"open paren"},
        {"close paren"},
        {"open quote"},
        {"close quote", "end quote"},
    };
    return words;
}

}  // namespace

QString TextProcessor::applySpokenCommands(const QString& text)
{
    static const QString caseless = QStringLiteral("(?i)");
    QString result = text;
    detail::CaselessIndex index(result);
    // Each row index reads both tables, so they need the same length and order.
    for (qsizetype row = 0; row < commands().size(); ++row) {
        const QStringList& words = commandWords()[row];
        if (std::none_of(words.begin(), words.end(), [&](const QString& w) { return index.mayContain(w); })) continue;
        const SpokenCommand& command = commands()[row];
        // replaceAll reports false when nothing was replaced, and then the index is still correct
        // and is not rebuilt.
        if (detail::replaceAll(result, caseless + command.pattern, command.templ)) index.update(result);
    }
    return result;
}
