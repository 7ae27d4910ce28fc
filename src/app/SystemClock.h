#pragma once

#include "app/Services.h"

#include <QElapsedTimer>

// The real clock: wall time, a monotonic timer and QTimer-driven calls on the
// thread that schedules them.
class SystemClock : public ClockPort {
public:
    SystemClock();
    QDateTime now() const override;
    double monotonic() const override;
    std::unique_ptr<TimerHandle> after(int milliseconds, std::function<void()> fire) override;
    std::unique_ptr<TimerHandle> every(int milliseconds, std::function<void()> fire) override;

private:
    QElapsedTimer m_elapsed;
};
