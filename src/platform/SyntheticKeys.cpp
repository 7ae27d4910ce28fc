/*
 * Keeps a list, under one mutex, of key events announced as about to be posted; claim first drops
 * expired entries, then removes the first entry matching keycode and direction.
 */
#include "platform/SyntheticKeys.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <vector>

namespace {

struct Expected {
    int keycode;
    bool down;
    qint64 untilMs;
};

QMutex lock;
std::vector<Expected> expected;

qint64 nowMs()
{
    // The clock starts on first use; only differences between readings matter, so announce and
    // claim share it.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

}  // namespace

void SyntheticKeys::announce(const QList<int>& keycodes, int withinMs)
{
    QMutexLocker locker(&lock);
    const qint64 until = nowMs() + withinMs;
    for (int keycode : keycodes) {
        // Announcing a keycode twice adds two presses and two releases, each claimed once.
        expected.push_back({keycode, true, until});
        expected.push_back({keycode, false, until});
    }
}

bool SyntheticKeys::claim(int keycode, bool down)
{
    QMutexLocker locker(&lock);
    const qint64 now = nowMs();
    std::erase_if(expected, [now](const Expected& e) { return e.untilMs < now; });
    const auto found = std::find_if(expected.begin(), expected.end(),
                                    [&](const Expected& e) { return e.keycode == keycode && e.down == down; });
    if (found == expected.end()) return false;
    expected.erase(found);
    return true;
}
