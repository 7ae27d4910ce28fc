#pragma once

#include <QList>

// The key events Tovrin posts itself (the paste chord, Return) reach its own
// key watching exactly like the user's: XTest events are indistinguishable in
// XInput 2 raw events. The poster announces each keycode just before posting
// it, and the watcher claims and drops exactly those events; a claim not used
// within the time given lapses, so a user's key is never swallowed for long.
namespace SyntheticKeys {

// One press and one release of each keycode are about to be posted.
void announce(const QList<int>& keycodes, int withinMs = 1000);

// True when this event is one announced (it is then used up).
bool claim(int keycode, bool down);

}  // namespace SyntheticKeys
