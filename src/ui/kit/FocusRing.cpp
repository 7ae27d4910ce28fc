#include "ui/kit/FocusRing.h"

#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

QColor FocusRing::color() { return Theme::accent(); }

void FocusRing::paint(QPainter& painter, const QPainterPath& ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(), kWidth));
    painter.drawPath(ring);
    painter.restore();
}
