/*
 * Draws a chart of words per day. setSeries stores the days and builds their short labels and a
 * spoken description. scale picks round marks up to the largest count. plotArea leaves room for
 * the scale at the right, half a caption line above and the labels below. barCentre and labelBox
 * split that area into equal slots. paintEvent recomputes all of this from the current size and
 * series on each paint.
 */
#include "ui/home/WordsChart.h"

#include "ui/history/DateText.h"
#include "ui/kit/ContinuousShape.h"
#include "ui/kit/Theme.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

WordsChart::WordsChart(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Words per day"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WordsChart::setSeries(const QList<DayWords>& series)
{
    m_series = series;
    m_labels.clear();
    QStringList spoken;
    for (const DayWords& point : series) {
        m_labels.append(DateText::shortDay(point.day));
        // Each day is spoken as its label and its locale-formatted count, and the days are joined
        // with commas.
        spoken.append(m_labels.last() + QStringLiteral(": ") + QLocale().toString(point.words));
    }
    setAccessibleDescription(spoken.join(QStringLiteral(", ")));
    update();
}

QList<int> WordsChart::scale(int largest)
{
    // With nothing said, the top mark is 1, so paintEvent never divides by zero and every bar has
    // zero height.
    if (largest <= 0) return {0, 1};
    // A round step (1, 2 or 5 times a power of ten) giving three to five marks.
    const double rough = largest / 4.0;
    const double power = std::pow(10.0, std::floor(std::log10(std::max(rough, 1.0))));
    int step = int(power);
    for (const int factor : {1, 2, 5, 10}) {
        step = int(power * factor);
        if (step * 4 >= largest) break;
    }
    step = std::max(step, 1);
    QList<int> marks;
    // Marks stop at the first one at or above largest, so the last mark is the chart's top.
    for (int value = 0;; value += step) {
        marks.append(value);
        if (value >= largest) break;
    }
    return marks;
}

QRectF WordsChart::plotArea() const
{
    const QFontMetrics metrics(Theme::caption());
    int largest = 0;
    for (const DayWords& point : m_series) largest = std::max(largest, point.words);
    int scaleWidth = 0;
    for (int mark : scale(largest)) scaleWidth = std::max(scaleWidth, metrics.horizontalAdvance(QLocale().toString(mark)));
    // The half-line top offset lets the top mark's text, centred on its line, fit. Below the plot,
    // one caption line plus 6 pixels holds the labels, drawn 4 pixels down.
    return {0, metrics.height() / 2.0, width() - scaleWidth - 8.0, height() - metrics.height() * 1.5 - 6};
}

qreal WordsChart::barCentre(int dayIndex) const
{
    const QRectF plot = plotArea();
    // With no days the whole width counts as one slot, avoiding a division by zero.
    const qreal slot = m_series.isEmpty() ? plot.width() : plot.width() / m_series.size();
    // For example, 14 days across 280 pixels give 20-pixel slots, and day 3 is centred at 70.
    return plot.left() + slot * (dayIndex + 0.5);
}

QRectF WordsChart::labelBox(int dayIndex) const
{
    if (dayIndex < 0 || dayIndex >= m_labels.size()) return {};
    const QRectF plot = plotArea();
    const QFontMetrics metrics(Theme::caption());
    const qreal textWidth = metrics.horizontalAdvance(m_labels[dayIndex]) + 2;
    // The label is kept inside the plot's edges. The std::max keeps the clamp's lower bound at or
    // below its upper bound when the label is wider than the plot, and the label then starts at
    // the left.
    const qreal left = std::clamp(barCentre(dayIndex) - textWidth / 2, plot.left(), std::max(plot.left(), plot.right() - textWidth));
    return {left, plot.bottom() + 4, textWidth, qreal(metrics.height())};
}

QSize WordsChart::sizeHint() const { return {400, kHeight}; }
QSize WordsChart::minimumSizeHint() const { return {140, kHeight}; }

void WordsChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QFont font = Theme::caption();
    const QFontMetrics metrics(font);
    painter.setFont(font);

    int largest = 0;
    for (const DayWords& point : m_series) largest = std::max(largest, point.words);
    const QList<int> marks = scale(largest);
    // The top is the divisor for every height, and it is always positive because scale ends at 1
    // or at least largest.
    const int top = marks.last();
    const QRectF plot = plotArea();
    const qreal scaleWidth = width() - plot.right() - 8;

    // Grid lines with the scale at the right.
    for (int mark : marks) {
        const qreal y = plot.bottom() - plot.height() * mark / top;
        painter.setPen(QPen(Theme::withOpacity(Theme::primary(pal), mark == 0 ? 0.25 : 0.1), 1));
        // Rounding and adding 0.5 put each 1-pixel line on a pixel centre, so it stays sharp.
        painter.drawLine(QPointF(plot.left(), std::round(y) + 0.5), QPointF(plot.right(), std::round(y) + 0.5));
        painter.setPen(Theme::secondary(pal));
        painter.drawText(QRectF(plot.right() + 8, y - metrics.height() / 2.0, scaleWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QLocale().toString(mark));
    }
    // The grid and the scale are still drawn when there are no days.
    if (m_series.isEmpty()) return;

    const qreal slot = plot.width() / m_series.size();
    // Each bar takes 60% of its slot, but never less than 2 pixels.
    const qreal barWidth = std::max(2.0, slot * 0.6);
    QLinearGradient fill(0, plot.top(), 0, plot.bottom());
    fill.setColorAt(0, Theme::accent().lighter(118));
    fill.setColorAt(1, Theme::accent());
    for (int i = 0; i < m_series.size(); ++i) {
        const qreal centre = barCentre(i);
        const qreal height = plot.height() * m_series[i].words / top;
        if (height > 0) {
            const QRectF bar(centre - barWidth / 2, plot.bottom() - height, barWidth, height);
            // The corner radius is capped at half the bar's height, so short bars still get a
            // valid rounded shape.
            painter.fillPath(ContinuousShape::roundedRect(bar, std::min(kCornerRadius, height / 2)), fill);
        }
        if (labelled(i) && i < m_labels.size()) {
            painter.setPen(Theme::secondary(pal));
            painter.drawText(labelBox(i), Qt::AlignHCenter | Qt::AlignTop, m_labels[i]);
        }
    }
}
