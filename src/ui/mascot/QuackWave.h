#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

class QPainter;

// Sound arcs for the newest input levels beside the duck: the newest at the
// left, solid, older ones fading out to the right.
namespace Quack {

struct Arc {
    QPointF top;      // start of the curve
    QPointF bottom;   // end of the curve
    QPointF control;  // quadratic control point, bulging to the right
    double opacity = 1;
};

// The arcs for `levels` (oldest first) in a canvas of the given height.
QList<Arc> arcs(const QList<float>& levels, int count, double height, double gap);

// The canvas width for `count` arcs.
inline double width(int count, double gap) { return gap * count + 4; }

void paint(QPainter& painter, const QList<Arc>& arcs, const QColor& color);

}  // namespace Quack

class QuackWave : public QWidget {
    Q_OBJECT
public:
    QuackWave(const QColor& color, int count, double height, double gap, QWidget* parent = nullptr);

    void setLevels(const QList<float>& levels);
    QList<float> levels() const { return m_levels; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<float> m_levels;
    QColor m_color;
    int m_count;
    double m_height;
    double m_gap;
};
