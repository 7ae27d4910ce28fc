#pragma once

#include <QPainterPath>
#include <QRectF>

// Rounded shapes with continuous ("squircle") corners: the curvature eases in
// from the straight edges instead of jumping to a circle, as on a phone icon.
// Every rounded rectangle and capsule of the interface is drawn with these.
namespace ContinuousShape {

// A rounded rectangle whose corners have the look of a circular corner of
// `radius`. The smooth transition needs about 1.53 × radius of each edge;
// where a side is too short for that, the corner blends towards a circular arc.
QPainterPath roundedRect(const QRectF& rect, qreal radius);

// A capsule: a rounded rectangle whose radius is half its shorter side.
QPainterPath capsule(const QRectF& rect);

// The same shape laid inside `rect` for a stroke of `width`, so that the
// stroke stays within the shape's outline (an inner border).
QRectF strokeRect(const QRectF& rect, qreal width);

}  // namespace ContinuousShape
