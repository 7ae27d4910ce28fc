#include "ui/kit/Pill.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/kit/ContinuousShape.h"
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
    update();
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

QSize Pill::minimumSizeHint() const { return sizeHint(); }

void Pill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShape::capsule(rect()), fillColor());
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
