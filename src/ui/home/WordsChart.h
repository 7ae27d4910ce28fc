#pragma once

#include "model/store/UsageStatistics.h"

#include <QList>
#include <QWidget>

// A bar chart of words per day: one bar per day (oldest at the left), filled
// with an accent gradient and rounded at the top, the day of the month and
// short month under every second day, and word counts along a scale at the
// right with faint grid lines.
class WordsChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 150;
    static constexpr qreal kCornerRadius = 4;

    explicit WordsChart(QWidget* parent = nullptr);

    void setSeries(const QList<DayWords>& series);
    const QList<DayWords>& series() const { return m_series; }

    // The scale's marks for a largest count: 0 and a few round steps up to
    // at least `largest` (0, 1 when nothing was said).
    static QList<int> scale(int largest);
    // Which days carry a label: every second one, from the first.
    static bool labelled(int dayIndex) { return dayIndex % 2 == 0; }

    // Where the bars and labels go at the current size: the middle of a day's
    // bar, and the box of its label, centred under that bar (moved inwards
    // only as far as the chart's edges ask).
    qreal barCentre(int dayIndex) const;
    QRectF labelBox(int dayIndex) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF plotArea() const;

    QList<DayWords> m_series;
    QStringList m_labels;
};
