#pragma once

#include <QColor>

class QPainter;
class QPainterPath;

// The ring that shows which of the kit's own controls has the keyboard focus:
// a line in the accent colour, drawn apart from the control's border so that
// it shows on an accent-coloured control too.
namespace FocusRing {
constexpr qreal kWidth = 2;
// The room the ring takes around (or inside) the shape it surrounds.
constexpr int kMargin = 3;
QColor color();
void paint(QPainter& painter, const QPainterPath& ring);
}  // namespace FocusRing

class QWidget;

namespace FocusRing {
// Draws the ring inside `widget`'s bounds, over what it paints, while it has the keyboard
// focus: for borderless buttons, whose style shows no focus of its own.
void showOn(QWidget* widget);
}  // namespace FocusRing
