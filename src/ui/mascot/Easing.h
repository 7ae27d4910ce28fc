#pragma once

#include <algorithm>

namespace Easing {

// The standard ease-out curve (CSS "ease-out", cubic Bézier 0, 0, 0.58, 1):
// fast at first, settling gently. `progress` runs from 0 to 1.
inline double easeOut(double progress)
{
    const double x = std::clamp(progress, 0.0, 1.0);
    // Solve the curve's x(u) = x for u by Newton steps, then return y(u).
    auto curveX = [](double u) { return 3 * (1 - u) * u * u * 0.58 + u * u * u; };
    auto curveY = [](double u) { return 3 * (1 - u) * u * u + u * u * u; };
    double u = x;
    for (int i = 0; i < 8; ++i) {
        const double dx = 3 * 0.58 * (2 * u - 3 * u * u) + 3 * u * u;
        if (dx < 1e-6) break;
        u = std::clamp(u - (curveX(u) - x) / dx, 0.0, 1.0);
    }
    return curveY(u);
}

}  // namespace Easing
