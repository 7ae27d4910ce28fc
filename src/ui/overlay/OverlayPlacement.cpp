/*
 * Picks the screen under the pointer, falling back to the primary index only when it is in range,
 * and centres the window on that screen's usable area.
 */
#include "ui/overlay/OverlayPlacement.h"

#include <cmath>

namespace OverlayPlacement {

std::optional<QPoint> origin(const QPoint& pointer, const QList<Screen>& screens, int primary)
{
    const Screen* screen = nullptr;
    for (const Screen& candidate : screens) {
        if (candidate.frame.contains(pointer)) {
            screen = &candidate;
            break;
        }
    }
    if (!screen && primary >= 0 && primary < screens.size()) screen = &screens[primary];
    if (!screen) return std::nullopt;

    const QRect& area = screen->available;
    const double middle = area.x() + area.width() / 2.0;
    // An area at x 0 with width 1920 and top 32 gives (790, 20).
    return QPoint(int(std::floor(middle - windowSize.width() / 2.0)), area.y() - reachAbove);
}

}  // namespace OverlayPlacement
