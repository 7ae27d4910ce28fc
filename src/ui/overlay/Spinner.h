#pragma once

#include <QWidget>

class FrameClock;

// A small indeterminate spinner for a dark background: twelve spokes, the
// brightest one turning once a second.
class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 16;
    explicit Spinner(QWidget* parent = nullptr, FrameClock* clock = nullptr);
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_step = 0;
};
