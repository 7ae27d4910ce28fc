#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>

// The tray icon's two monochrome images of the duck, 22 × 18 logical pixels:
// at rest, and quacking with an open beak and two sound arcs. Both are drawn
// in one colour on a clear background and marked as masks, so a desktop that
// tints symbolic icons may recolour them.
namespace MenuBarIcon {

inline constexpr QSize size{22, 18};

// The shared icons, each made once on first use (pixmaps at 1× and 2×).
const QIcon& idle();
const QIcon& recording();

// The image at a device pixel ratio, in a colour (black by default).
QImage image(bool recording, qreal devicePixelRatio = 1, const QColor& color = Qt::black);

}  // namespace MenuBarIcon
