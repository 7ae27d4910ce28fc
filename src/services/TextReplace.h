#pragma once

#include <QString>
#include <QStringView>

// Internals of the text cleaner shared by its steps.
namespace TextProcessor::detail {

// Replaces every match of `pattern` in `text` by `templ`; returns whether
// anything matched. An invalid pattern matches nothing.
bool replaceAll(QString& text, const QString& pattern, const QString& templ);

// `text` without spaces and tabs at either end (line breaks stay).
QString trimmedSpacesAndTabs(const QString& text);

// A case-folded copy of a text that answers, cheaply and conservatively,
// whether a literal could match somewhere in it in any case. "No" is certain;
// "yes" means the real pattern has to look. Saves running a pattern over the
// whole text for each of many dictionary variants and snippet triggers.
class CaselessIndex {
public:
    explicit CaselessIndex(const QString& text) { update(text); }
    void update(const QString& text);
    bool mayContain(const QString& literal) const;

private:
    QString folded;
};

}  // namespace TextProcessor::detail
