#pragma once

#include <QEventLoop>
#include <QTimer>
#include <functional>

// Runs the event loop until `done()` holds or `timeoutMs` passes, and tells
// whether it holds. Unlike QTest::qWaitFor, which sleeps in 10 ms steps between
// its rounds of events, this serves every event as it comes, as the program's
// own loop does, so a chain of queued steps is timed as it runs there.
inline bool runEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    check.start(1);
    loop.exec();
    return done();
}
