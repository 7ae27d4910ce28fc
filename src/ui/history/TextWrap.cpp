#include "ui/history/TextWrap.h"


CharacterWidths::CharacterWidths(const QFont& font)
    : m_font(font)
    , m_metrics(font)
    , m_basic(0x10000, -1.0f)
{
}

qreal CharacterWidths::advance(char32_t character) const
{
    if (character < 0x10000) {
        float& known = m_basic[character];
        if (known < 0) known = float(m_metrics.horizontalAdvance(QChar(char16_t(character))));
        return known;
    }
    auto found = m_others.constFind(character);
    if (found == m_others.constEnd())
        found = m_others.insert(character, float(m_metrics.horizontalAdvance(QString::fromUcs4(&character, 1))));
    return *found;
}

namespace {

bool isLineBreak(QChar c) { return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; }
bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }

// A character that belongs to the one before it: a line never starts with one.
bool clingsToPrevious(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    return c.isLowSurrogate() || c.isMark() || c == QChar(0x200D) || (c.unicode() >= 0xFE00 && c.unicode() <= 0xFE0F);
}

}  // namespace

namespace TextWrap {

WrappedText wrap(QStringView text, qreal width, const CharacterWidths& widths, int maximumLines)
{
    WrappedText wrapped;
    const qsizetype size = text.size();
    qsizetype start = 0;
    auto addLine = [&](qsizetype from, qsizetype end) {
        while (end > from && isSpace(text[end - 1])) --end;
        wrapped.lines.append(TextLine{from, end - from});
    };
    while (true) {
        if (wrapped.lines.size() == maximumLines) {
            wrapped.cut = start < size;
            return wrapped;
        }
        qreal x = 0;
        qsizetype wordStart = -1;  // where the last word that followed a space on this line starts
        qsizetype at = start;
        while (at < size) {
            const QChar c = text[at];
            if (isLineBreak(c)) break;
            if (isSpace(c)) {
                // Spaces hang past the edge: they never push a line over.
                x += widths.advance(c == u'\t' ? u' ' : c.unicode()) * (c == u'\t' ? 4 : 1);
                ++at;
                if (at < size && !isSpace(text[at]) && !isLineBreak(text[at])) wordStart = at;
                continue;
            }
            char32_t code = c.unicode();
            qsizetype step = 1;
            if (c.isHighSurrogate() && at + 1 < size && text[at + 1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(c, text[at + 1]);
                step = 2;
            }
            const qreal advance = widths.advance(code);
            if (x + advance > width && at > start) {
                qsizetype end = at;
                if (wordStart > start) {
                    end = wordStart;
                } else {
                    // One word fills the line: break between characters, keeping marks with their letters.
                    while (end > start + 1 && clingsToPrevious(text, end)) --end;
                }
                addLine(start, end);
                start = end;
                break;
            }
            x += advance;
            at += step;
        }
        if (at >= size) {
            addLine(start, size);
            return wrapped;
        }
        if (isLineBreak(text[at])) {
            addLine(start, at);
            start = at + 1;
            if (start == size) {
                // A text that ends with a line break ends with an empty line.
                if (wrapped.lines.size() == maximumLines) wrapped.cut = true;
                else wrapped.lines.append(TextLine{size, 0});
                return wrapped;
            }
        }
    }
}

}  // namespace TextWrap
