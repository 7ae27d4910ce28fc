/*
 * Draws a capsule badge whose text comes from shownText(). That is the whole text, unless the pill
 * is shrinkable and too narrow; then it is elided to the width less 16. setText, setShrinkable and
 * resizeEvent refresh the tooltip, which holds the whole text only while it is elided. sizeHint
 * fits the whole text.
 */
#include "ui/kit/Pill.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/kit/ContinuousShape.h"
#include "ui/kit/PlainToolTip.h"
#include "ui/kit/Theme.h"

Pill::Pill(const QString& text, const QColor& color, bool filled, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_filled(filled)
{
    setFont(Theme::caption(QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void Pill::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    updateToolTip();
    update();
}

void Pill::setShrinkable(bool shrinkable)
{
    m_shrinkable = shrinkable;
    // Maximum lets the layout narrow the pill down to minimumSizeHint, but never widen it past
    // sizeHint.
    setSizePolicy(shrinkable ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    updateToolTip();
}

QString Pill::shownText() const
{
    const QFontMetrics metrics(font());
    // A pill narrower than its padding gives a negative room. The elision clamps it to 0.
    const int room = width() - 2 * kHorizontalPadding;
    if (!m_shrinkable || metrics.horizontalAdvance(m_text) <= room) return m_text;
    return metrics.elidedText(m_text, Qt::ElideRight, std::max(0, room));
}

void Pill::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void Pill::setFilled(bool filled)
{
    m_filled = filled;
    update();
}

QColor Pill::textColor() const { return m_filled ? QColor(Qt::black) : m_color; }
QColor Pill::fillColor() const { return m_filled ? m_color : Theme::withOpacity(m_color, kSoftOpacity); }

QSize Pill::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

QSize Pill::minimumSizeHint() const
{
    if (!m_shrinkable) return sizeHint();
    const QFontMetrics metrics(font());
    // A shrinkable pill keeps room for at most three average letters. With an advance of 12 and an
    // average of 7, least is 12, so the minimum width is 28.
    const int least = std::min(metrics.horizontalAdvance(m_text), 3 * metrics.averageCharWidth());
    return {least + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

void Pill::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}

void Pill::updateToolTip()
{
    const QString tip = m_shrinkable && shownText() != m_text ? Kit::plainToolTip(m_text) : QString();
    // Compared first, so a resize that keeps the same tooltip does not set it again.
    if (toolTip() != tip) setToolTip(tip);
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShape::capsule(rect()), fillColor());
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownText());
}
