/*
 * Paints a filled, antialiased circle of a fixed diameter in the colour of its tone, repainting
 * only when the tone actually changes.
 */
#include "ui/shell/StatusDot.h"

#include "ui/kit/Theme.h"

#include <QPainter>

StatusDot::StatusDot(int diameter, QWidget* parent) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
}

void StatusDot::setTone(StatusTone tone)
{
    if (tone == m_tone) return;
    m_tone = tone;
    update();
}

QColor StatusDot::color(StatusTone tone, const QPalette& palette)
{
    switch (tone) {
    // Red is a fixed colour; green and accent come from the theme, and secondary from the palette
    // passed in, so it follows the widget's palette.
    case StatusTone::red: return QColor(255, 59, 48);
    case StatusTone::green: return Theme::whisper();
    case StatusTone::accent: return Theme::accent();
    case StatusTone::secondary: break;
    }
    return Theme::secondary(palette);
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(m_tone, palette()));
    painter.drawEllipse(QRectF(0, 0, m_diameter, m_diameter));
}
