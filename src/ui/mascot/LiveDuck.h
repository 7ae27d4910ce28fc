#pragma once

#include "ui/mascot/DuckFace.h"

class FrameClock;

// A DuckFace that is always alive: while visible it is redrawn on every frame
// of the shared frame clock with the frame's time.
class LiveDuck : public DuckFace {
    Q_OBJECT
public:
    explicit LiveDuck(int size = 30, QWidget* parent = nullptr, FrameClock* clock = nullptr);

    // The beak opening it moves to; with a duration it gets there on an
    // ease-out curve over that many seconds, from where it is now.
    void setTargetOpen(double open, double duration = 0);
    double targetOpen() const { return m_to; }

private:
    void onFrame(double time);

    FrameClock& m_clock;
    double m_from = 0;
    double m_to = 0;
    double m_start = 0;
    double m_duration = 0;
};
