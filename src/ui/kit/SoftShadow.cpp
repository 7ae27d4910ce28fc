/*
 * Makes a drop-shadow image. The shape is moved down by the style's offset and filled into an
 * 8-bit alpha mask at device resolution. The mask is box-blurred three times along rows and along
 * columns. It then serves as coverage for black at the style's opacity, in a premultiplied image
 * that carries the ratio, so it paints at the logical size.
 */
#include "ui/kit/SoftShadow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a box blur along rows (or columns) of an 8-bit alpha image.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    const int w = image.width(), h = image.height();
    // Horizontal passes walk h rows of w pixels; vertical passes walk w columns of h pixels.
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    std::vector<int> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar& {
            return horizontal ? image.scanLine(l)[i] : image.scanLine(i)[l];
        };
        // The line is copied first, because the writes below would otherwise feed into later
        // windows.
        for (int i = 0; i < length; ++i) line[size_t(i)] = at(i);
        int sum = 0;
        // Seeds the running sum for position 0 with the window −radius..radius. Pixels past either
        // end count as zero, so the shadow fades toward clear at the image edges.
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            // Each pixel becomes the mean of its window; radius 2, for example, divides by 5.
            at(i) = uchar(sum / (2 * radius + 1));
            // Slides the window one step: the pixel at i−radius leaves and the pixel at i+radius+1
            // enters.
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0) sum -= line[size_t(out)];
            if (in < length) sum += line[size_t(in)];
        }
    }
}

}  // namespace

namespace SoftShadow {

QImage image(const QSize& size, const QPainterPath& shape, const Style& style, qreal ratio)
{
    // The mask is in device pixels; the painter scales by the same ratio, so the logical-pixel
    // shape lands on device pixels.
    QImage alpha(size * ratio, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.fillPath(shape.translated(0, style.offset), QColor(0, 0, 0, 255));
    }
    // Three box blurs in each direction come close to a Gaussian.
    const int radius = std::max(1, int(std::lround(style.sigma * ratio)));
    // The radius is sigma in device pixels, never below 1; sigma 6 at ratio 2 gives radius 12.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, radius, true);
        boxBlur(alpha, radius, false);
    }
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.drawImage(0, 0, alpha);
        // SourceIn keeps the blurred alpha as coverage and replaces its colour with black at the
        // style's opacity.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shadow.rect(), QColor::fromRgbF(0, 0, 0, float(style.opacity)));
    }
    shadow.setDevicePixelRatio(ratio);
    return shadow;
}

}  // namespace SoftShadow
