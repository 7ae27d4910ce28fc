/*
 * Paints a key cap at the size it asks for. That size is the text advance plus 9 on each side, and
 * the font height plus 4 on each side. setText changes that size. setScale only repaints, so the
 * layout never moves when the key scales.
 */
#include "ui/kit/KeyCap.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/kit/ContinuousShape.h"
#include "ui/kit/Theme.h"

KeyCap::KeyCap(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setFont(Theme::callout(QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void KeyCap::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void KeyCap::setScale(qreal scale)
{
    // A zero or negative scale is ignored. The same scale skips the repaint.
    if (scale <= 0 || scale == m_scale) return;
    m_scale = scale;
    update();
}

QSize KeyCap::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

QSize KeyCap::minimumSizeHint() const { return sizeHint(); }

void KeyCap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing uses the hinted size, not the widget's. With scale 0.5 and a 30-high widget, the
    // key is drawn half size, its middle at y 15.
    const QSizeF key = sizeHint();
    // Scale about the left edge, keeping the key centred vertically.
    painter.translate(0, height() / 2.0);
    painter.scale(m_scale, m_scale);
    painter.translate(0, -key.height() / 2);

    const QColor primary = Theme::primary(palette());
    const QRectF bounds(QPointF(0, 0), key);
    painter.fillPath(ContinuousShape::roundedRect(bounds, kRadius), Theme::withOpacity(primary, kFillOpacity));
    painter.setPen(QPen(Theme::withOpacity(primary, kBorderOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    // The border's radius is half a pixel less than the fill's 7.
    painter.drawPath(ContinuousShape::roundedRect(ContinuousShape::strokeRect(bounds, 1), kRadius - 0.5));
    painter.setPen(primary);
    painter.setFont(font());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
