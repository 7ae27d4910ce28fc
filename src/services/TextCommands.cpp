/*
 * Turns spoken formatting words into characters through a fixed, ordered table of pattern and
 * template pairs. Each pair runs case-insensitively over the whole text, in table order, on the
 * output of the pair before it.
 */
#include "services/TextProcessor.h"
#include "services/TextReplace.h"

const QList<TextProcessor::SpokenCommand>& TextProcessor::commands()
{
    // Each pattern also takes in the comma, the spaces and the trailing punctuation around the
    // words. For example, "hello, new paragraph. Bye" becomes "hello\n\nBye".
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

QString TextProcessor::applySpokenCommands(const QString& text)
{
    static const QString caseless = QStringLiteral("(?i)");
    QString result = text;
    // The (?i) prefix makes every table pattern caseless, so "New Line" and "NEW LINE" both match.
    for (const SpokenCommand& command : commands()) detail::replaceAll(result, caseless + command.pattern, command.templ);
    return result;
}
