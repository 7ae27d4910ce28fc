#pragma once

// The text subsystem: the cleaning pipeline from a recogniser's raw text to the
// pasted text (fillers, spoken commands, dictionary, snippets, capitals, tidy
// spacing) and the one pattern replacement the program uses (ICU regex).
// Uses the model layer only.

#include "model/DictionaryTerm.h"
#include "model/Snippet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// Turns a speech model's raw text into the text that is pasted and stored.
// Stateless apart from a process-wide cache of compiled patterns; every
// function may be called from any thread.
namespace TextProcessor {

struct Options {
    bool removeFillers = false;
    bool spokenCommands = false;
    std::optional<QString> language;  // fixed language code; none = detect from the text
    QList<DictionaryTerm> dictionary;
    QList<Snippet> snippets;
    // The language to assume when the text is too short (or too mixed) for
    // the detection to tell: the user's dictation language, else the
    // desktop's. None means English.
    std::optional<QString> fallbackLanguage;
    // How long the whole run may take; none: cleaningBudget() of the text.
    // Once it is spent the remaining matches are skipped (and logged once).
    std::optional<std::chrono::milliseconds> budget;
};

// The time one cleaning run of a text of `length` characters may take: far
// beyond any ordinary text, a bound for hostile ones.
std::chrono::milliseconds cleaningBudget(qsizetype length);

QString process(const QString& text, const Options& options);

// One spoken punctuation command: a pattern (used with "(?i)" in front of it)
// and the template that replaces what it matches.
struct SpokenCommand {
    QString pattern;
    QString templ;
};

// The spoken commands, in the order they are applied.
const QList<SpokenCommand>& commands();

QString stripNonSpeech(const QString& text);
// With a fixed code: whether it is exactly "en". Otherwise the detected
// language when the detection is sure (60 % or more), else the fallback's
// language (English when there is none).
bool isEnglish(const QString& text, const std::optional<QString>& fixed,
               const std::optional<QString>& fallback = std::nullopt);
QString removeFillers(const QString& text, bool hesitations);
QString applySpokenCommands(const QString& text);
QString applyDictionary(const QString& text, const QList<DictionaryTerm>& terms);
QString applySnippets(const QString& text, const QList<Snippet>& snippets);
QString tidy(const QString& text, const QStringList& keepCase);
QString capitalizeSentences(const QString& text, const QStringList& keepCase);

// The one regular-expression replacement of the program (ICU syntax, "$1"
// templates). Compiled patterns are cached for the life of the process; a
// pattern that does not compile leaves the text unchanged and is not cached.
QString replace(const QString& text, const QString& pattern, const QString& templ);

// Literal forms of user text for use inside a pattern or a template.
QString escapedPattern(const QString& literal);
QString escapedTemplate(const QString& literal);

// How many patterns have been compiled in this process (for tests and benchmarks).
int compiledPatternCount();

}  // namespace TextProcessor
