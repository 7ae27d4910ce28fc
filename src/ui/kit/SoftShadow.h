#pragma once

#include <QImage>
#include <QPainterPath>
#include <QSize>

// A soft drop shadow for a shape drawn on a window with clear margins: the
// shape filled in black, moved down, blurred and faded, on an otherwise clear
// image of the window's size.
namespace SoftShadow {

struct Style {
    double opacity = 0.35;
    double sigma = 6;  // the blur's spread: it fades out about 3 sigma from the shape's edge
    int offset = 4;    // how far below the shape it falls
};

// `shape` and `size` in logical pixels; the image is made at `ratio` device
// pixels per logical pixel and carries that ratio.
QImage image(const QSize& size, const QPainterPath& shape, const Style& style, qreal ratio);

}  // namespace SoftShadow
