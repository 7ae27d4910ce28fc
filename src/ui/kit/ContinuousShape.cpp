#include "ui/kit/ContinuousShape.h"

#include <QPointF>
#include <algorithm>
#include <array>

namespace {

// One corner as three cubic segments in corner-local units of the radius:
// `x` runs back along the incoming edge from the corner, `y` along the
// outgoing edge. Ten points: start, then (control, control, end) three times.
using Corner = std::array<QPointF, 10>;

// The continuous corner: it leaves the edge 1.5287 radii before the corner.
constexpr qreal kExtent = 1.52866483;

Corner continuousCorner()
{
    const QPointF p0(kExtent, 0), c1(1.08849323, 0), c2(0.86840689, 0), p1(0.63149399, 0.07491100);
    // The middle segment continues the first one's direction, so the curve has no kink.
    const QPointF c3 = p1 + (p1 - c2) * 1.09;
    const auto mirror = [](QPointF p) { return QPointF(p.y(), p.x()); };
    return {p0, c1, c2, p1, c3, mirror(c3), mirror(p1), mirror(c2), mirror(c1), mirror(p0)};
}

QPointF lerp(QPointF a, QPointF b, qreal t) { return a + (b - a) * t; }

// A quarter circle of radius 1 cut into three cubic segments at t = 1/3 and 2/3.
Corner circularCorner()
{
    constexpr qreal k = 0.5522847498;
    const QPointF a(1, 0), b(1 - k, 0), c(0, 1 - k), d(0, 1);
    const auto point = [&](qreal t) {
        const QPointF ab = lerp(a, b, t), bc = lerp(b, c, t), cd = lerp(c, d, t);
        const QPointF abc = lerp(ab, bc, t), bcd = lerp(bc, cd, t);
        return std::array<QPointF, 7>{ab, bc, cd, abc, bcd, lerp(abc, bcd, t), QPointF()};
    };
    // Split [0,1] at 1/3, then split the rest [1/3,1] at its half.
    const auto first = point(1.0 / 3);
    const QPointF m1 = first[5];
    const QPointF r1 = first[4], r2 = first[2];  // the remaining curve: m1, r1, r2, d
    const QPointF s_ab = lerp(m1, r1, 0.5), s_bc = lerp(r1, r2, 0.5), s_cd = lerp(r2, d, 0.5);
    const QPointF s_abc = lerp(s_ab, s_bc, 0.5), s_bcd = lerp(s_bc, s_cd, 0.5);
    const QPointF m2 = lerp(s_abc, s_bcd, 0.5);
    return {a, first[0], first[3], m1, s_ab, s_abc, m2, s_bcd, s_cd, d};
}

// The corner for a radius `r` on a rectangle whose shorter half-side is `half`.
Corner cornerFor(qreal r, qreal half)
{
    static const Corner smooth = continuousCorner();
    static const Corner circle = circularCorner();
    const qreal room = r > 0 ? std::clamp((half - r) / ((kExtent - 1) * r), 0.0, 1.0) : 1.0;
    Corner corner;
    for (size_t i = 0; i < corner.size(); ++i) corner[i] = lerp(circle[i], smooth[i], room) * r;
    return corner;
}

// Appends a corner at `vertex`, where `back` points from the corner along the
// incoming edge and `along` along the outgoing one (unit vectors).
void addCorner(QPainterPath& path, const Corner& corner, QPointF vertex, QPointF back, QPointF along)
{
    const auto at = [&](QPointF local) { return vertex + back * local.x() + along * local.y(); };
    path.lineTo(at(corner[0]));
    for (size_t i = 1; i + 2 < corner.size(); i += 3)
        path.cubicTo(at(corner[i]), at(corner[i + 1]), at(corner[i + 2]));
}

}  // namespace

namespace ContinuousShape {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    const qreal r = std::clamp(radius, 0.0, half);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    const Corner corner = cornerFor(r, half);
    const qreal extent = corner[0].x();
    path.moveTo(rect.left() + extent, rect.top());
    addCorner(path, corner, rect.topRight(), {-1, 0}, {0, 1});
    addCorner(path, corner, rect.bottomRight(), {0, -1}, {-1, 0});
    addCorner(path, corner, rect.bottomLeft(), {1, 0}, {0, -1});
    addCorner(path, corner, rect.topLeft(), {0, 1}, {1, 0});
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) { return roundedRect(rect, std::min(rect.width(), rect.height()) / 2); }

QRectF strokeRect(const QRectF& rect, qreal width)
{
    const qreal inset = width / 2;
    return rect.adjusted(inset, inset, -inset, -inset);
}

}  // namespace ContinuousShape
