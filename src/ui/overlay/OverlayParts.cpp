/*
 * Two small painted widgets for the overlay: a spinner whose brightest spoke steps with the frame
 * clock, and a symbol that renders an SVG resource tinted in one colour.
 */
#include "ui/overlay/OverlayParts.h"

#include "ui/kit/FrameClock.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

Spinner::Spinner(QWidget* parent, FrameClock* clock)
    : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Working"));
    FrameClock& frames = clock ? *clock : FrameClock::shared();
    frames.subscribe(this, [this](double time) {
        // The fraction of the current second picks one of 12 steps; for example, time 3.5 gives
        // step 6.
        const int step = int(std::fmod(time, 1.0) * 12);
        if (step == m_step) return;  // redraw only when the spokes move
        m_step = step;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2.0, side / 2.0);
    for (int i = 0; i < 12; ++i) {
        // The spoke of the current step is brightest; those behind it fade.
        const int age = (m_step - i + 12) % 12;
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(1.0 - age * 0.07)), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 30.0);
        painter.drawLine(QPointF(0, -3.6), QPointF(0, -7));
        painter.restore();
    }
}

OverlaySymbol::OverlaySymbol(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void OverlaySymbol::setSymbol(const QString& name, const QColor& color, const QString& meaning)
{
    // The accessible name is updated even when the picture stays the same.
    setAccessibleName(meaning);
    if (name == m_name && color == m_color) return;
    m_name = name;
    m_color = color;
    update();
}

void OverlaySymbol::paintEvent(QPaintEvent*)
{
    if (m_name.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // The symbol is drawn off screen so that the tint below touches only its own pixels, not what
    // lies under the widget.
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer svg(QStringLiteral(":/icons/%1.svg").arg(m_name));
        if (svg.isValid()) {
            svg.render(&p, QRectF(0, 0, side, side));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawEllipse(QRectF(2, 2, side - 4, side - 4));
        }
        // SourceIn keeps the alpha already drawn and replaces its colour, so the SVG's own
        // colours, or the fallback disc's black, all become m_color.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, side, side), m_color);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image);
}
