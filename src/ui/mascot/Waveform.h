#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

class FrameClock;
class QPainter;

// A row of rounded level bars, one per level, centred vertically in a row
// `maxHeight` high. A change of the levels glides to the new heights.
class Waveform : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumBarHeight = 3;
    static constexpr double transitionSeconds = 0.09;

    Waveform(const QColor& color, double barWidth, double spacing, double maxHeight, QWidget* parent = nullptr,
             FrameClock* clock = nullptr);

    // The bars for these levels, left to right (not limited to maxHeight).
    static QList<QRectF> bars(const QList<float>& levels, double barWidth, double spacing, double maxHeight);
    static void paint(QPainter& painter, const QList<QRectF>& bars, const QColor& color);

    void setLevels(const QList<float>& levels);
    QList<float> levels() const { return m_to; }
    // The levels drawn now, part-way through a change.
    QList<float> shownLevels() const { return m_shown; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onFrame(double time);

    FrameClock& m_clock;
    QColor m_color;
    double m_barWidth;
    double m_spacing;
    double m_maxHeight;
    QList<float> m_from, m_to, m_shown;
    double m_start = 0;
};
