#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

#include "ui/onboarding/WelcomeScene.h"

// The welcome emblem's expanding rings and pulsing glow, rasterised straight
// into an image, in one pass over its pixels. Drawn as vector shapes, these
// two large round layers were most of the cost of a frame: the raster engine
// hands every fill of more than about a hundred spans to the thread pool, and
// at 60 frames a second the hand-offs cost far more than the pixels.
namespace EmblemBackdrop {

// What the backdrop shows, in the emblem's own points: the rings are
// 104-point circles with a 1.5-point inner border, the glow a 150-point
// circle of the accent at 0.35 fading to nothing at its edge.
struct Look {
    QColor accent;
    double glowScale = 1;
    bool rings = true;
    std::array<Welcome::Ring, 3> ringStates{};
    double opacity = 1;  // of the whole emblem
};
Look look(const Welcome::Frame& frame, const QColor& accent, double opacity);

// The half-size, in points, of the square the backdrop can reach.
double reach();

// Paints the backdrop into `image` (premultiplied ARGB, every pixel written),
// centred at `centre` in the image's pixels, `pixelsPerPoint` pixels to a point.
void render(QImage& image, QPointF centre, double pixelsPerPoint, const Look& look);

}  // namespace EmblemBackdrop
