/*
 * Turns the newest input levels into quadratic sound arcs and paints them. QuackWave keeps only as
 * many levels as it can show, repaints when they or the colour change, and rebuilds the arcs from
 * scratch on each paint.
 */
#include "ui/mascot/QuackWave.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace Quack {

QList<Arc> arcs(const QList<float>& levels, int count, double height, double gap)
{
    QList<Arc> result;
    if (count <= 0) return result;
    const qsizetype n = std::min<qsizetype>(count, levels.size());
    const double mid = height / 2;
    for (qsizetype i = 0; i < n; ++i) {
        // Index i counts back from the end of the list, so i = 0 is the newest level and sits at
        // the left.
        const double level = std::clamp(double(levels[levels.size() - 1 - i]), 0.0, 1.0);
        // Amplitude runs from 2 at silence to mid - 1 at full level. For example, height 20 gives
        // mid 10, so the amplitude spans 2 to 9.
        const double amp = (mid - 3) * level + 2;
        const double x = gap * double(i) + 1.5;
        // Opacity falls by 0.9 spread over count. With count 5 the arcs get 1, 0.82, 0.64, 0.46
        // and 0.28.
        result.append({{x, mid - amp}, {x, mid + amp}, {x + 0.55 * amp, mid}, 1 - 0.9 * double(i) / count});
    }
    return result;
}

void paint(QPainter& painter, const QList<Arc>& arcs, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const Arc& arc : arcs) {
        QColor c = color;
        // The arc's opacity scales the colour's own alpha rather than replacing it, so a
        // translucent colour stays translucent.
        c.setAlphaF(float(color.alphaF() * arc.opacity));
        painter.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
        QPainterPath path(arc.top);
        path.quadTo(arc.control, arc.bottom);
        painter.drawPath(path);
    }
    painter.restore();
}

}  // namespace Quack

QuackWave::QuackWave(const QColor& color, int count, double height, double gap, QWidget* parent)
    : QWidget(parent), m_color(color), m_count(std::max(count, 0)), m_height(height), m_gap(gap)
{
    // The widget's size is fixed from the arc count, gap and height, rounded up to whole pixels.
    setFixedSize(int(std::ceil(Quack::width(m_count, gap))), int(std::ceil(height)));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Input level"));
}

void QuackWave::setLevels(const QList<float>& levels)
{
    // Only the arcs that are drawn matter.
    const qsizetype shown = std::min<qsizetype>(m_count, levels.size());
    // Only the last `shown` levels are kept and compared. A longer history that differs only in
    // unseen old levels causes no repaint.
    const QList<float> tail = levels.mid(levels.size() - shown);
    if (tail == m_levels) return;
    m_levels = tail;
    update();
}

void QuackWave::setColor(const QColor& color)
{
    if (color == m_color) return;
    m_color = color;
    update();
}

void QuackWave::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Quack::paint(painter, Quack::arcs(m_levels, m_count, m_height, m_gap), m_color);
}
