/*
 * Draws a row of rounded level bars and glides between sets of levels. setLevels takes the drawn
 * heights as the start and the new levels as the target, then subscribes to the frame clock.
 * onFrame eases the drawn heights towards the target over transitionSeconds and then unsubscribes.
 * bars and paint are static, so geometry and drawing depend only on their arguments.
 */
#include "ui/mascot/Waveform.h"

#include "ui/kit/FrameClock.h"
#include "ui/mascot/Easing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

Waveform::Waveform(const QColor& color, double barWidth, double spacing, double maxHeight, QWidget* parent,
                   FrameClock* clock)
    : QWidget(parent),
      m_clock(clock ? *clock : FrameClock::shared()),
      m_color(color),
      m_barWidth(barWidth),
      m_spacing(spacing),
      m_maxHeight(maxHeight)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Input level"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QList<QRectF> Waveform::bars(const QList<float>& levels, double barWidth, double spacing, double maxHeight)
{
    QList<QRectF> result;
    double x = 0;
    for (float level : levels) {
        // Levels are not clamped. A level above 1 gives a bar taller than maxHeight, and a level
        // near 0 still shows a minimumBarHeight stub.
        const double h = std::max(maxHeight * double(level), minimumBarHeight);
        result.append(QRectF(x, (maxHeight - h) / 2, barWidth, h));
        x += barWidth + spacing;
    }
    return result;
}

void Waveform::paint(QPainter& painter, const QList<QRectF>& bars, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QRectF& bar : bars) {
        // A radius of half the shorter side gives the bars rounded, pill-shaped ends.
        const double radius = std::min(bar.width(), bar.height()) / 2;
        painter.drawRoundedRect(bar, radius, radius);
    }
    painter.restore();
}

void Waveform::setLevels(const QList<float>& levels)
{
    // The check compares with the target, not the drawn levels, so repeats are ignored even while
    // a glide is still running.
    if (levels == m_to) return;
    const bool resized = levels.size() != m_shown.size();
    // Bars are matched by position; new ones grow from nothing.
    m_from = m_shown;
    // Extra bars start at 0 so they grow from nothing. When the list shrinks, resize drops the
    // surplus start values.
    m_from.resize(levels.size(), 0.0f);
    m_to = levels;
    m_start = m_clock.now();
    // A change in bar count changes sizeHint, so the layout is asked to measure again.
    if (resized) updateGeometry();
    if (isVisible()) {
        m_clock.subscribe(this, [this](double time) { onFrame(time); });
    } else {
        m_shown = m_to;  // nothing to watch glide
    }
    update();
}

void Waveform::onFrame(double time)
{
    const double progress = (time - m_start) / transitionSeconds;
    const double eased = Easing::easeOut(progress);
    // Resizing first keeps indices valid when the bar count changed since the drawn levels were
    // last set.
    m_shown.resize(m_to.size());
    for (qsizetype i = 0; i < m_to.size(); ++i) m_shown[i] = float(m_from[i] + (m_to[i] - m_from[i]) * eased);
    // At full progress the exact targets replace the interpolated values and the subscription
    // ends, so no frames arrive until the next change.
    if (progress >= 1) {
        m_shown = m_to;
        m_clock.unsubscribe(this);
    }
    update();
}

QSize Waveform::sizeHint() const
{
    // Width covers the larger of the target and drawn counts. For example, 5 bars 3 wide with
    // spacing 2 give 5*3 + 4*2 = 23.
    const qsizetype n = std::max(m_to.size(), m_shown.size());
    const double width = n > 0 ? n * m_barWidth + (n - 1) * m_spacing : 0;
    return {int(std::ceil(width)), int(std::ceil(m_maxHeight))};
}

void Waveform::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, bars(m_shown, m_barWidth, m_spacing, m_maxHeight), m_color);
}
