#pragma once

#include "platform/KeyEventSource.h"

#include <functional>

// A key source driven by tests: each call reports one key change at the time
// given, so gesture timings can be exact.
class FakeKeyEventSource : public KeyEventSource {
    Q_OBJECT
public:
    using KeyEventSource::KeyEventSource;

    bool start() override
    {
        ++starts;
        watching = true;
        return true;
    }
    void stop() override { watching = false; }
    bool isWatching() const override { return watching; }
    void breakLoneModifier() override
    {
        if (watching && onBreak) onBreak();
    }

    void press(PhysicalKey key, qint64 timeMs, bool shiftHeld = false) { report(true, key, timeMs, shiftHeld); }
    void release(PhysicalKey key, qint64 timeMs, bool shiftHeld = false) { report(false, key, timeMs, shiftHeld); }

    int starts = 0;
    bool watching = false;
    std::function<void()> onBreak;  // called for each breakLoneModifier() while watching

private:
    void report(bool down, PhysicalKey key, qint64 timeMs, bool shiftHeld)
    {
        if (watching) emit keyChanged(KeyEvent{down, key, shiftHeld, timeMs});
    }
};
