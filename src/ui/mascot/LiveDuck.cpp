/*
 * Drives a DuckFace from a frame clock. Each frame passes the clock time to the face, and during a
 * timed change it also eases the beak opening from where it was towards the target.
 */
#include "ui/mascot/LiveDuck.h"

#include "ui/mascot/Easing.h"
#include "ui/kit/FrameClock.h"

LiveDuck::LiveDuck(int size, QWidget* parent, FrameClock* clock)
    : DuckFace(size, parent), m_clock(clock ? *clock : FrameClock::shared())
{
    setTime(m_clock.now());
    m_clock.subscribe(this, [this](double time) { onFrame(time); });
}

void LiveDuck::setTargetOpen(double open, double duration)
{
    // Repeating the current target with a duration returns early, so a glide already under way is
    // not restarted from its midpoint.
    if (open == m_to && duration > 0) return;
    m_from = this->open();
    m_to = open;
    m_start = m_clock.now();
    m_duration = duration;
    if (duration <= 0) setOpen(open);
}

void LiveDuck::onFrame(double time)
{
    if (m_duration > 0) {
        const double progress = (time - m_start) / m_duration;
        setOpen(progress >= 1 ? m_to : m_from + (m_to - m_from) * Easing::easeOut(progress));
        // Setting the duration to zero marks the glide finished, so later frames only pass the
        // time along.
        if (progress >= 1) m_duration = 0;
    }
    setTime(time);
}
