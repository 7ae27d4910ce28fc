#pragma once

// The colour a progress bar paints its filled part with, for tests of its tint.
#include "ui/kit/Theme.h"

#include <QColor>
#include <QImage>
#include <QProgressBar>
#include <QtGlobal>

// The colour of a bar's filled part, half full.
inline QColor fillOf(QProgressBar* bar)
{
    bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) / 2);
    bar->resize(200, 12);
    const QImage image = bar->grab().toImage();
    return image.pixelColor(image.width() / 4, image.height() / 2);
}

inline bool nearAccent(const QColor& color)
{
    const QColor accent = Theme::accent();
    return qAbs(color.red() - accent.red()) < 60 && qAbs(color.green() - accent.green()) < 60
        && qAbs(color.blue() - accent.blue()) < 60;
}
