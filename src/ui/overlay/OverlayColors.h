#pragma once

#include <QColor>

// The brand colours the overlay uses.
namespace OverlayColors {
inline QColor accent() { return QColor::fromRgbF(1.0f, 0.6f, 0.1f); }
inline QColor whisper() { return QColor::fromRgbF(0.2f, 0.78f, 0.55f); }
inline QColor parakeet() { return QColor::fromRgbF(0.62f, 0.48f, 1.0f); }
}
