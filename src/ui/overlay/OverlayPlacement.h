#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// Where the recording overlay's window goes: at the top centre of the usable
// area of the screen under the pointer.
namespace OverlayPlacement {

inline constexpr QSize windowSize{340, 76};
// The window's top reaches this far above the usable area (over a top panel);
// the 40-high capsule in its middle then sits 6 below the area's top.
inline constexpr int reachAbove = 12;

struct Screen {
    QRect frame;      // the whole screen, in desktop coordinates
    QRect available;  // without panels and docks
};

// The window's top-left corner. The screen is the first whose frame contains
// the pointer, else the primary one (`primary` indexes `screens`); nothing
// when there is no screen at all.
std::optional<QPoint> origin(const QPoint& pointer, const QList<Screen>& screens, int primary);

}  // namespace OverlayPlacement
