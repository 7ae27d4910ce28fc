#pragma once

#include <QList>
#include <QString>
#include <chrono>

// Internals of the text cleaner shared by its steps.
namespace TextProcessor::detail {

// The time left for one cleaning run on this thread, from its construction
// to its end. While one is active, replaceAll and replaceAtStarts stop
// matching once it is spent (even inside a match), keep the replacements made
// so far and skip the rest; the first skip of a run is logged.
class RunBudget {
public:
    RunBudget(std::chrono::milliseconds budget, qsizetype textLength);
    ~RunBudget();
    RunBudget(const RunBudget&) = delete;
    RunBudget& operator=(const RunBudget&) = delete;

    bool spent() const;
    void noteSkipped();

private:
    std::chrono::steady_clock::time_point m_deadline;
    qsizetype m_textLength;
    bool m_logged = false;
    RunBudget* m_outer;
};

// Replaces every match of `pattern` in `text` by `templ`; returns whether
// anything matched. An invalid pattern matches nothing.
bool replaceAll(QString& text, const QString& pattern, const QString& templ);

// Replaces by `literal` every match of `pattern` in `text`, given the
// ascending positions where a match may start (every real match must start at
// one of them): the same matches as replaceAll, found without scanning the
// whole text. Returns whether anything matched.
// `matches`, when given, receives the [start, end) of each replaced match.
struct Span {
    qsizetype start;
    qsizetype end;
};
bool replaceAtStarts(QString& text, const QString& pattern, const QString& literal, const QList<qsizetype>& starts,
                     QList<Span>* matches = nullptr);

// `text` without spaces and tabs at either end (line breaks stay).
QString trimmedSpacesAndTabs(const QString& text);

}  // namespace TextProcessor::detail
