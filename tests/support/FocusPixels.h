#pragma once

#include <QImage>
#include <QWidget>
#include <cstdlib>

// How many pixels of `widget` look clearly different with the keyboard focus than without it
// (a channel apart by more than a faint tint's worth). The widget's window must be active.
inline int pixelsTheFocusChanges(QWidget* widget, QWidget* elsewhere)
{
    elsewhere->setFocus(Qt::TabFocusReason);
    const QImage plain = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    widget->setFocus(Qt::TabFocusReason);
    const QImage focused = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (plain.size() != focused.size() || !widget->hasFocus()) return 0;
    constexpr int kClear = 96;
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb a = plain.pixel(x, y);
            const QRgb b = focused.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > kClear || std::abs(qGreen(a) - qGreen(b)) > kClear
                || std::abs(qBlue(a) - qBlue(b)) > kClear)
                ++changed;
        }
    }
    return changed;
}
