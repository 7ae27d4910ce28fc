/*
 * Draws the input levels as a row of capsules. setLevels stores the list and repaints, and
 * sizeHint reserves room for at least 28 bars. paintEvent clamps each level to 0..1, scales it to
 * kMaxHeight with kMinHeight as the floor, and centres each bar on the widget's middle line.
 */
#include "ui/home/LevelBars.h"

#include "ui/kit/ContinuousShape.h"

#include <QPainter>
#include <algorithm>

LevelBars::LevelBars(const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    setAccessibleName(QStringLiteral("Input level"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LevelBars::setLevels(const QList<float>& levels)
{
    // The bar count drives sizeHint, so a change in count asks the layout to query the size again.
    if (levels.size() != m_levels.size()) updateGeometry();
    m_levels = levels;
    update();
}

QSize LevelBars::sizeHint() const
{
    // Shorter lists still reserve 28 slots: 28 × 3 + 27 × 2.5 = 151.5, rounded up to 152 pixels
    // wide.
    const int count = std::max<qsizetype>(m_levels.size(), 28);
    return {int(std::ceil(count * kBarWidth + (count - 1) * kSpacing)), int(kMaxHeight)};
}

void LevelBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    for (int i = 0; i < m_levels.size(); ++i) {
        const qreal level = std::clamp(qreal(m_levels[i]), 0.0, 1.0);
        const qreal barHeight = std::max(kMinHeight, level * kMaxHeight);
        const QRectF bar(i * (kBarWidth + kSpacing), middle - barHeight / 2, kBarWidth, barHeight);
        painter.fillPath(ContinuousShape::capsule(bar), m_color);
    }
}
