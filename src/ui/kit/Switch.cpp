/*
 * Paints a checkable switch. The track is the widget inset by the focus-ring margin on each side.
 * It is filled with the accent when checked, or faint text colour otherwise. When focused, a ring
 * is drawn in that margin; a white knob sits at the left or right end.
 */
#include "ui/kit/Switch.h"

#include "ui/kit/FocusRing.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Track size plus the focus margin on both sides, so the ring fits inside the widget.
QSize Switch::sizeHint() const { return {kWidth + 2 * FocusRing::kMargin, kHeight + 2 * FocusRing::kMargin}; }

QRectF Switch::trackRect() const
{
    const QRectF room = QRectF(rect()).adjusted(FocusRing::kMargin, FocusRing::kMargin, -FocusRing::kMargin, -FocusRing::kMargin);
    return room.adjusted(0.5, 0.5, -0.5, -0.5);
}

QColor Switch::trackColor() const
{
    return isChecked() ? Theme::accent() : Theme::withOpacity(Theme::primary(palette()), 0.18);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled switch draws everything at 45% opacity instead of using other colours.
    if (!isEnabled()) painter.setOpacity(0.45);

    const QRectF track = trackRect();
    const qreal radius = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);
    painter.fillPath(capsule, trackColor());
    if (hasFocus()) {
        // Outside the track, with a gap: an accent line on the accent track would not show.
        const qreal out = FocusRing::kMargin - FocusRing::kWidth / 2;
        const QRectF around = track.adjusted(-out, -out, out, out);
        QPainterPath ring;
        ring.addRoundedRect(around, around.height() / 2, around.height() / 2);
        FocusRing::paint(painter, ring);
    }

    // The knob diameter is the track height less an inset at each end. At kHeight 20 the track is
    // 19 high after the half-pixel insets, giving a 15px knob.
    const qreal knob = track.height() - 2 * kKnobInset;
    // Checked places the knob against the right end, unchecked against the left, each kKnobInset
    // from the edge.
    const qreal x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    const QRectF knobRect(x, track.top() + kKnobInset, knob, knob);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
}
