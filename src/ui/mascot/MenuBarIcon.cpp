#include "ui/mascot/MenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace MenuBarIcon {

namespace {

// The drawing is laid out with the origin at the bottom-left and y growing
// upwards; these turn such a point or box into the image's own coordinates.
constexpr double height = 18;

QPointF up(double x, double y)
{
    return {x, height - y};
}

QRectF up(double x, double y, double w, double h)
{
    return {x, height - y - h, w, h};
}

// The arc of the circle about `centre` from `from` to `to` radians,
// counter-clockwise in upward coordinates.
QPainterPath arc(QPointF centre, double radius, double from, double to)
{
    const QPointF c = up(centre.x(), centre.y());
    const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    const double degrees = 180.0 / M_PI;
    QPainterPath path;
    // Qt's angles turn counter-clockwise on screen, as upward angles do.
    path.arcMoveTo(box, from * degrees);
    path.arcTo(box, from * degrees, (to - from) * degrees);
    return path;
}

// The duck's shape in one colour on a clear background.
void drawShape(QPainter& p, bool recording, const QColor& color)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(up(9.3, 13.6), up(7.8, 16.2));
    p.drawLine(up(11, 13.6), up(11.2, 17.1));
    p.drawLine(up(12.7, 13.6), up(14.4, 16.2));

    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(up(3.7, 1.1, 14.6, 13));

    // Eyes and the mouth are holes cut out of the head.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setBrush(Qt::black);
    p.drawEllipse(up(6.85, 8.2, 2.1, 2.8));
    p.drawEllipse(up(13.05, 8.2, 2.1, 2.8));
    p.drawEllipse(recording ? up(7.1, 1.7, 7.8, 6.4) : up(7, 4, 8, 4));

    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(color);
    p.drawEllipse(recording ? up(8, 5.6, 6, 2.2) : up(8, 4.9, 6, 2.2));

    if (recording) {
        pen.setWidthF(1.3);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc({11, 7.6}, 9.8, -0.42, 0.42));
        p.drawPath(arc({11, 7.6}, 9.8, M_PI - 0.42, M_PI + 0.42));
    }
}

QImage blank(qreal devicePixelRatio)
{
    const QSize pixels(qRound(size.width() * devicePixelRatio), qRound(size.height() * devicePixelRatio));
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    return result;
}

// The shape in `color`, in device pixels.
QImage shape(bool recording, qreal devicePixelRatio, const QColor& color)
{
    QImage result = blank(devicePixelRatio);
    QPainter painter(&result);
    painter.scale(devicePixelRatio, devicePixelRatio);
    drawShape(painter, recording, color);
    return result;
}

// The squares a tray may ask for, from a small panel at scale 1 to a large one
// at scale 2 or more, each drawn at its own size rather than scaled from another.
constexpr int sides[] = {16, 22, 24, 32, 44, 48, 64, 96, 128, 256};

// The duck across the whole width of a square, in its middle.
QImage square(bool recording, int side, Ink ink)
{
    QImage duck = image(recording, qreal(side) / size.width(), ink);
    duck.setDevicePixelRatio(1);
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(0, (side - duck.height()) / 2, duck);
    return result;
}

QIcon makeIcon(bool recording, Ink ink)
{
    QIcon icon;
    for (int side : sides) icon.addPixmap(QPixmap::fromImage(square(recording, side, ink)));
    return icon;
}

}  // namespace

QColor inkColor(Ink ink)
{
    return ink == Ink::dark ? QColor(0x1f, 0x1f, 0x1f) : QColor(0xf4, 0xf4, 0xf4);
}

QColor rimColor(Ink ink)
{
    return ink == Ink::dark ? QColor(0xff, 0xff, 0xff, 235) : QColor(0x0a, 0x0a, 0x0a, 235);
}

Ink inkFor(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? Ink::light : Ink::dark;
}

QImage image(bool recording, qreal devicePixelRatio, Ink ink)
{
    // The rim: the shape spread by one logical pixel in every direction, under the duck.
    const QImage rim = shape(recording, devicePixelRatio, rimColor(ink));
    QImage result = blank(devicePixelRatio);
    {
        QPainter painter(&result);
        const int reach = std::max(1, qRound(devicePixelRatio));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (dx * dx + dy * dy <= reach * reach + reach) painter.drawImage(dx, dy, rim);
        // Where copies overlap the rim grows denser: even it out to one coat.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), rimColor(ink));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, shape(recording, devicePixelRatio, inkColor(ink)));
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

const QIcon& icon(bool recording, Ink ink)
{
    static const QIcon icons[2][2] = {{makeIcon(false, Ink::dark), makeIcon(false, Ink::light)},
                                      {makeIcon(true, Ink::dark), makeIcon(true, Ink::light)}};
    return icons[recording ? 1 : 0][ink == Ink::light ? 1 : 0];
}

}  // namespace MenuBarIcon
