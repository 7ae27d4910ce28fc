#pragma once

#include "services/text/TextReplace.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <bitset>
#include <memory>
#include <optional>

namespace TextProcessor::detail {

// A case-folded copy of a text that answers, cheaply and conservatively,
// where a literal could match in it in any case. "Nowhere" is certain; a
// place it names still has to be confirmed by the real pattern. It saves
// running a pattern over the whole text for each of many dictionary variants
// and snippet triggers, most of which do not occur.
class CaselessIndex {
public:
    explicit CaselessIndex(const QString& text);
    void update(const QString& text);

    // Keeps the index in step after `matches` (ascending, in the text before
    // the change) were replaced by `literal`, giving `text`.
    void replaced(const QString& text, const QList<Span>& matches, const QString& literal);

    // Whether `literal` could occur in the text in any case.
    bool mayContain(const QString& literal) const;

    // Where, in the text, a caseless match of the words may start when any run
    // of whitespace, commas, full stops and hyphens may stand between them.
    // Nothing when that cannot be narrowed down (a first word of a single
    // character): then any position may.
    std::optional<QList<qsizetype>> starts(const QStringList& words) const;

private:
    qsizetype originOf(qsizetype foldedPosition) const;
    qsizetype nextCharacter(qsizetype foldedPosition) const;
    const QList<qsizetype>& occurrences(const QString& foldedWord) const;
    QList<qsizetype> shifted(const QList<qsizetype>& before, const QString& word, const QList<Span>& matches,
                             const QList<qsizetype>& seams, qsizetype literalLength) const;
    void addTrigrams(qsizetype from, qsizetype to);
    bool mayHaveTrigramsOf(const QString& foldedLiteral) const;

    QString folded;
    QList<qsizetype> origins;  // folded position -> text position; empty while they are the same
    // Hashed three-unit pieces of the folded text: a literal with a piece
    // that is not here cannot occur. Bits are only ever added.
    std::unique_ptr<std::bitset<1 << 18>> trigrams;
    // Places of words already looked for in this version of the text: the
    // first word is often shared by many snippet triggers ("my ...").
    mutable QHash<QString, QList<qsizetype>> found;
};

}  // namespace TextProcessor::detail
