/*
 * Wraps plain text to the widget's width and cuts it after m_maxLines lines. The static clamp does
 * all the work. heightForWidth, paintEvent (through shownLines) and refreshTooltip each call it
 * afresh, so nothing is cached. The tooltip is rebuilt on text, resize and font changes, since
 * whether the text is cut depends on all three.
 */
#include "ui/kit/ClampedLines.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

ClampedLines::ClampedLines(int maxLines, Theme::Tone tone, QWidget* parent)
    : QWidget(parent), m_maxLines(std::max(1, maxLines)), m_tone(tone)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLines::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    setAccessibleDescription(text);
    refreshTooltip();
    updateGeometry();
    update();
}

QStringList ClampedLines::clamp(const QString& text, const QFont& font, int width, int maxLines)
{
    if (text.isEmpty() || width <= 0) return {};
    QString flowing = text;
    while (!flowing.isEmpty() && flowing.back().isSpace()) flowing.chop(1);
    // Newlines become the layout's line separator so QTextLayout breaks there; trailing blanks
    // were stripped first so they make no empty last line.
    flowing.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    bool lastEndsInBreak = false;
    bool more = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line past the limit is created only to learn that more text follows; it is not kept.
        if (lines.size() == maxLines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        QString shown = flowing.mid(line.textStart(), line.textLength());
        lastEndsInBreak = shown.endsWith(QChar::LineSeparator);
        if (lastEndsInBreak) shown.chop(1);
        while (shown.endsWith(u' ')) shown.chop(1);
        lines.append(shown);
    }
    layout.endLayout();
    if (more) {
        // A line cut by the text's own break keeps its words; otherwise the
        // rest of the text runs on in the last line, cut at the width.
        const QFontMetrics metrics(font);
        const QString ellipsis(QChar(0x2026));
        if (lastEndsInBreak) {
            lines.last() = metrics.elidedText(lines.last() + u' ' + ellipsis, Qt::ElideRight, width);
        } else {
            // Otherwise the text from the last line's start, with breaks turned into spaces, is
            // elided as one line, so that line is filled up to the width before the ellipsis.
            QString rest = flowing.mid(lastStart);
            rest.replace(QChar::LineSeparator, u' ');
            lines.last() = metrics.elidedText(rest, Qt::ElideRight, width);
        }
    }
    return lines;
}

int ClampedLines::heightForWidth(int width) const
{
    // Empty text still takes one line of height.
    const int lines = std::max<qsizetype>(1, clamp(m_text, font(), width, m_maxLines).size());
    return lines * fontMetrics().lineSpacing();
}

QSize ClampedLines::sizeHint() const
{
    // Asks for the single-line width plus one, capped at 40 average characters, so long text does
    // not demand a wide widget.
    const int width = std::min(fontMetrics().horizontalAdvance(m_text) + 1, fontMetrics().averageCharWidth() * 40);
    return {width, heightForWidth(width)};
}

QSize ClampedLines::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()};
}

void ClampedLines::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_tone == Theme::Tone::primary     ? Theme::primary(palette())
                   : m_tone == Theme::Tone::secondary ? Theme::secondary(palette())
                                                      : Theme::tertiary(palette()));
    const int step = fontMetrics().lineSpacing();
    int y = 0;
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += step;
    }
}

void ClampedLines::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshTooltip();
}

void ClampedLines::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        refreshTooltip();
    }
}

void ClampedLines::refreshTooltip()
{
    // Clamping to one line over the limit reveals a cut: getting back more than m_maxLines lines
    // means some text is hidden.
    const bool cut = width() > 0 && clamp(m_text, font(), width(), m_maxLines + 1).size() > m_maxLines;
    // Tooltips guess rich text: the text goes in escaped, as a paragraph that keeps its line breaks.
    setToolTip(cut ? QStringLiteral("<p style='white-space:pre-wrap'>") + m_text.toHtmlEscaped() + QStringLiteral("</p>")
                   : QString());
}
