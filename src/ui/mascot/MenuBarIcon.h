#pragma once

#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QSize>

// The tray icon's two images of the duck, 22 × 18 logical pixels: at rest,
// and quacking with an open beak and two sound arcs.
//
// A tray panel's colour is unknown to the program (it need not follow the
// application's palette), so each image is drawn in two tones: the duck in
// one ink with a thin rim of the opposite one around it and in its eyes. The
// ink suits the desktop's theme; the rim keeps the duck readable on a panel
// of any colour.
namespace MenuBarIcon {

inline constexpr QSize size{22, 18};

// A dark duck with a light rim (for light themes), or the reverse.
enum class Ink { dark, light };

// The ink for a palette: a light duck when the window colour is dark.
Ink inkFor(const QPalette& palette);

// The tray's image for a phase in an ink, made once per pair on first use and
// kept for the whole run. It holds the duck drawn across squares of every
// size a panel asks for, from 16 to 256 pixels.
const QIcon& icon(bool recording, Ink ink);

// The image at a device pixel ratio.
QImage image(bool recording, qreal devicePixelRatio = 1, Ink ink = Ink::dark);

// The colours of an ink: the duck's and its rim's.
QColor inkColor(Ink ink);
QColor rimColor(Ink ink);

}  // namespace MenuBarIcon
