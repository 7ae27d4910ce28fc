/*
 * Draws twelve spokes around the widget's centre and moves the brightest one with the time a frame
 * clock reports, the given clock or the shared one, repainting only when the shown step changes.
 */
#include "ui/overlay/Spinner.h"

#include "ui/kit/FrameClock.h"

#include <QPainter>
#include <cmath>

Spinner::Spinner(QWidget* parent, FrameClock* clock)
    : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Working"));
    FrameClock& frames = clock ? *clock : FrameClock::shared();
    frames.subscribe(this, [this](double time) {
        // The fractional second picks one of twelve steps: time 3.55 gives 0.55 × 12 = 6.6, so
        // step 6.
        const int step = int(std::fmod(time, 1.0) * 12);
        if (step == m_step) return;  // redraw only when the spokes move
        m_step = step;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2.0, side / 2.0);
    for (int i = 0; i < 12; ++i) {
        // The spoke of the current step is brightest; those behind it fade.
        const int age = (m_step - i + 12) % 12;
        // Opacity falls by 0.07 for each step of age, so the oldest spoke (age 11) is drawn at
        // 0.23 and the current one at 1.
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(1.0 - age * 0.07)), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        // Each spoke is 30 degrees past the one before, so twelve spokes fill the circle.
        painter.rotate(i * 30.0);
        painter.drawLine(QPointF(0, -3.6), QPointF(0, -7));
        painter.restore();
    }
}
