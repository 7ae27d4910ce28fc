#pragma once

#include <map>
#include <vector>

// A keyboard layout as the lookup needs it: for every keycode, the keysym each
// group types at the first shift level (0 where a group has none).
struct KeymapTable {
    std::map<int, std::vector<unsigned long>> keys;
    int activeGroup = 0;
};

// The lowest keycode that types `keysym` in the active group (keys with fewer
// groups wrap around, as XKB does); else the lowest keycode that types it in the
// first group having it (a Latin group beside a Cyrillic one: toolkits match
// Ctrl shortcuts there); else `fallback`. Latin letters match in either case.
int keycodeForKeysym(const KeymapTable& table, unsigned long keysym, int fallback);
