#pragma once

#include <QLineF>
#include <QRectF>
#include <QWidget>
#include <optional>

class QPainter;

// The duck mascot: a round yellow duck drawn on a 30 × 30 design grid, whose
// beak opens from 0 (closed) to 1 (wide open). Given a clock time it is alive:
// its crest wobbles, it blinks, rocks and stretches as it talks.
namespace Duck {

// Everything the drawing depends on, in grid units (origin top-left, y down).
struct Pose {
    double open = 0;        // clamped to 0...1
    double wobble = 0;      // sideways sway of the crest tips
    bool blinking = false;  // eyes flattened, no catch-lights
    double rotation = 0;    // radians about (15, 28)
    double scaleX = 0.9;
    double scaleY = 0.9;

    QLineF crest[3];
    QRectF leftEye, rightEye;
    QRectF lowerBeak;
    std::optional<QRectF> mouth;  // only when the beak is open enough
};

// The pose for a beak opening and an optional clock time in seconds.
Pose pose(double open, std::optional<double> time = std::nullopt);

// Draws the duck in the square `box` (its width sets the scale).
void paint(QPainter& painter, const QRectF& box, const Pose& pose);

}  // namespace Duck

// The duck as a square widget of side `size`.
class DuckFace : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double open READ open WRITE setOpen)

public:
    explicit DuckFace(int size = 30, QWidget* parent = nullptr);

    double open() const { return m_open; }
    void setOpen(double open);
    std::optional<double> time() const { return m_time; }
    void setTime(std::optional<double> time);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    double m_open = 0;
    std::optional<double> m_time;
};
