/*
 * Draws a row of capsules, one per step, with the current one wider and in the accent colour.
 * dotRect lays them left to right and adds the current capsule's extra width only after passing
 * it. setCurrent renames and repaints only when the index changes.
 */
#include "ui/onboarding/StepDots.h"

#include "ui/kit/ContinuousShape.h"
#include "ui/kit/Theme.h"

#include <QPainter>

StepDots::StepDots(int count, QWidget* parent) : QWidget(parent), m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateName();
}

void StepDots::setCurrent(int index)
{
    if (index == m_current) return;
    m_current = index;
    updateName();
    update();
}

void StepDots::updateName()
{
    // Out-of-range indexes are clamped for the spoken name: with 4 steps, index 7 reads "Step 4 of
    // 4" and index -1 reads "Step 1 of 4".
    const int shown = std::clamp(m_current, 0, m_count - 1) + 1;
    setAccessibleName(QStringLiteral("Step %1 of %2").arg(shown).arg(m_count));
}

QRectF StepDots::dotRect(int index) const
{
    double x = 0;
    // With current = 1, dot 2 starts at (6 + 6) + (18 + 6) = 36.
    for (int i = 0; i < index; ++i) x += (i == m_current ? kCurrentWidth : kDot) + kSpacing;
    const double width = index == m_current ? kCurrentWidth : kDot;
    return QRectF(x, (height() - kDot) / 2.0, width, kDot);
}

QSize StepDots::sizeHint() const
{
    const bool currentShown = m_current >= 0 && m_current < m_count;
    // With 4 steps and a valid current index: 4·6 + 3·6 + (18 − 6) = 54. An index out of range
    // adds no extra width.
    const int width = m_count * kDot + (m_count - 1) * kSpacing + (currentShown ? kCurrentWidth - kDot : 0);
    return QSize(width, kDot);
}

void StepDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_count; ++i) {
        const QColor fill = i == m_current ? Theme::accent() : Theme::withOpacity(Theme::primary(palette()), 0.15);
        painter.fillPath(ContinuousShape::capsule(dotRect(i)), fill);
    }
}
