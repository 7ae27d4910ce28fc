#include "ui/onboarding/EmblemBackdrop.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kRingSize = 104;
constexpr double kRingLine = 1.5;
constexpr double kGlowRadius = 75;
constexpr double kGlowOpacity = 0.35;
constexpr double kLargestRing = 1.55;

// One ring in pixels: the middle of its border and half the border's width.
struct RingPixels {
    double radius = 0;
    double halfWidth = 0;
    double opacity = 0;
};
}  // namespace

EmblemBackdrop::Look EmblemBackdrop::look(const Welcome::Frame& frame, const QColor& accent, double opacity)
{
    Look look;
    look.accent = accent;
    look.glowScale = frame.glowScale;
    look.rings = frame.rings;
    look.ringStates = frame.ringStates;
    look.opacity = opacity;
    return look;
}

double EmblemBackdrop::reach()
{
    return std::max(kRingSize * kLargestRing / 2, kGlowRadius * 1.1) + 2;
}

void EmblemBackdrop::render(QImage& image, QPointF centre, double pixelsPerPoint, const Look& look)
{
    std::array<RingPixels, 3> rings{};
    int ringCount = 0;
    if (look.rings) {
        for (const Welcome::Ring& ring : look.ringStates) {
            if (ring.opacity <= 0) continue;
            // The border lies inside the circle and grows with it.
            const double line = kRingLine * ring.scale * pixelsPerPoint;
            const double outer = kRingSize * ring.scale * pixelsPerPoint / 2;
            rings[size_t(ringCount++)] = {outer - line / 2, line / 2, ring.opacity * look.opacity};
        }
    }
    const float glowRadius = float(kGlowRadius * look.glowScale * pixelsPerPoint);
    const float glowOpacity = float(kGlowOpacity * look.opacity);
    double farthest = glowRadius;
    for (int i = 0; i < ringCount; ++i)
        farthest = std::max(farthest, rings[size_t(i)].radius + rings[size_t(i)].halfWidth + 1);

    const QColor accent = look.accent.toRgb();
    const float red = float(accent.redF() * 255), green = float(accent.greenF() * 255),
                blue = float(accent.blueF() * 255), opaque = float(accent.alphaF() * 255);

    // Every layer is round: when the centre sits on a pixel corner, the lower
    // half mirrors the upper one and each row's right half its left one.
    const bool mirrorRows = centre.y() == std::floor(centre.y());
    const bool mirrorColumns = centre.x() == std::floor(centre.x());
    const int middleRow = int(centre.y());
    const int middleColumn = int(centre.x());
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int mirrored = 2 * middleRow - 1 - y;
        if (mirrorRows && y >= middleRow && mirrored >= 0 && mirrored < y) {
            std::copy_n(reinterpret_cast<const QRgb*>(image.constScanLine(mirrored)), image.width(), row);
            continue;
        }
        std::fill(row, row + image.width(), QRgb(0));
        // Only the span of this row that the farthest layer reaches.
        const double dy = y + 0.5 - centre.y();
        const double across = farthest * farthest - dy * dy;
        if (across <= 0) continue;
        const double half = std::sqrt(across);
        const int from = std::max(0, int(std::floor(centre.x() - half)));
        int to = std::min(image.width(), int(std::ceil(centre.x() + half)) + 1);
        const bool mirrorThisRow = mirrorColumns && middleColumn > from && 2 * middleColumn - from <= image.width();
        if (mirrorThisRow) to = middleColumn;
        const float fy = float(dy);
        for (int x = from; x < to; ++x) {
            const float dx = float(x + 0.5 - centre.x());
            const float distance = std::sqrt(dx * dx + fy * fy);
            // Each layer in the accent colour, laid over the ones before it.
            float clear = 1;
            for (int i = 0; i < ringCount; ++i) {
                const RingPixels& ring = rings[size_t(i)];
                const float coverage = float(ring.halfWidth + 0.5) - std::abs(distance - float(ring.radius));
                if (coverage > 0) clear *= 1 - std::min(coverage, 1.0f) * float(ring.opacity);
            }
            if (distance < glowRadius) clear *= 1 - glowOpacity * (1 - distance / glowRadius);
            const float alpha = 1 - clear;
            if (alpha <= 0) continue;
            row[x] = qRgba(int(red * alpha + 0.5f), int(green * alpha + 0.5f), int(blue * alpha + 0.5f),
                           int(opaque * alpha + 0.5f));
        }
        if (mirrorThisRow)
            for (int x = from; x < middleColumn; ++x) row[2 * middleColumn - 1 - x] = row[x];
    }
}
