#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QStringView>
#include <vector>

// The advance of each character in one font, measured once per character:
// enough to break a long history's texts into lines in a moment, where
// shaping every text whole would take seconds.
class CharacterWidths {
public:
    explicit CharacterWidths(const QFont& font);

    const QFont& font() const { return m_font; }
    qreal advance(char32_t character) const;

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    mutable std::vector<float> m_basic;  // the Basic Multilingual Plane; negative: not measured yet
    mutable QHash<char32_t, float> m_others;
};

// One line of a wrapped text: where it starts in the text and how long it is,
// without the spaces it ends with and without the line break.
struct TextLine {
    qsizetype start = 0;
    qsizetype length = 0;

    bool operator==(const TextLine&) const = default;
};

struct WrappedText {
    QList<TextLine> lines;
    bool cut = false;  // the text goes on past the last line
};

// Breaks plain text into lines no wider than `width`: after spaces, or
// anywhere between characters in a word longer than a line (never before a
// combining mark). The text's own line breaks stay, empty lines included.
// At most `maximumLines` lines; `cut` tells when the text goes on.
namespace TextWrap {
WrappedText wrap(QStringView text, qreal width, const CharacterWidths& widths, int maximumLines);
}
