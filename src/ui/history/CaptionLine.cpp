/*
 * Draws a dictation row's caption parts on one line, with the separator and kGap on either side
 * between them, in the secondary tone. Painting, isCut() and both size hints all work from m_parts
 * and the current font, and they cut long names through EntryCaption::fitted, so what is drawn and
 * what the layout is told agree. updateCut keeps the tooltip and the accessible description in
 * step with that cut, so it runs again on each resize and font change.
 */
#include "ui/history/CaptionLine.h"

#include "ui/history/EntryCaption.h"
#include "ui/kit/PlainToolTip.h"
#include "ui/kit/Theme.h"

#include <QEvent>
#include <QPainter>

CaptionLine::CaptionLine(const QStringList& parts, QWidget* parent)
    : QWidget(parent)
    , m_parts(parts)
{
    setFont(Theme::caption());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The accessible name is always the whole joined caption, whatever the width.
    setAccessibleName(EntryCaption::join(parts));
    // At construction the width is not final yet; resizeEvent runs this again once the layout
    // sizes the widget.
    updateCut();
}

QStringList CaptionLine::shownParts() const
{
    return EntryCaption::fitted(m_parts, fontMetrics(), contentsRect().width(), kGap);
}

QSize CaptionLine::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    QString line = EntryCaption::join(m_parts);
    // Line breaks read as spaces here, as they do in fitted(), so the hint measures the text that
    // paint draws.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // join() puts one space either side of a separator; the line puts kGap.
    const int gaps = int(m_parts.size() - 1) * 2 * (kGap - metrics.horizontalAdvance(QLatin1Char(' ')));
    // Example: with a space 3 px wide and kGap 8, each separator costs 10 px more than in the
    // joined text, so four parts add 30 px.
    return {metrics.horizontalAdvance(line) + gaps + 1, metrics.height()};
}

// The date and the word count whole, the names down to "…".
QSize CaptionLine::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // A width of 0 shrinks each flexible part to its least share, the width of "…", and leaves the
    // date and the word count whole.
    const QStringList least = EntryCaption::fitted(m_parts, metrics, 0, kGap);
    // Each separator costs its own advance plus kGap on both sides, as paintEvent spends it.
    int width = int(least.size() - 1) * (metrics.horizontalAdvance(EntryCaption::separator) + 2 * kGap);
    for (const QString& part : least) width += metrics.horizontalAdvance(part);
    return {width, metrics.height()};
}

void CaptionLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Theme::secondary(palette()));
    const QFontMetrics metrics = fontMetrics();
    const QRect area = contentsRect();
    // The baseline sits one ascent below the contents top, so the glyphs start at the top of the
    // contents rect.
    const int baseline = area.top() + metrics.ascent();
    int x = area.left();
    const QStringList shown = shownParts();
    for (int i = 0; i < shown.size(); ++i) {
        if (i > 0) {
            x += kGap;
            painter.drawText(QPoint(x, baseline), EntryCaption::separator);
            x += metrics.horizontalAdvance(EntryCaption::separator) + kGap;
        }
        painter.drawText(QPoint(x, baseline), shown[i]);
        x += metrics.horizontalAdvance(shown[i]);
    }
}

void CaptionLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateCut();
}

void CaptionLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font changes both what fits and the size hints, so the layout is told and the cut is
    // measured again.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateCut();
    }
}

void CaptionLine::updateCut()
{
    // The tooltip and the description are set only while something is cut; with the whole caption
    // visible both are cleared.
    const QString whole = isCut() ? EntryCaption::join(m_parts) : QString();
    setToolTip(whole.isEmpty() ? QString() : Kit::plainToolTip(whole));
    setAccessibleDescription(whole);
}
