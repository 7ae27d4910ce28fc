#include "platform/x11/KeymapLookup.h"

#include <algorithm>

namespace {
bool sameSymbol(unsigned long a, unsigned long b)
{
    auto fold = [](unsigned long s) { return (s >= 'A' && s <= 'Z') ? s + ('a' - 'A') : s; };
    return fold(a) == fold(b);
}
}  // namespace

int keycodeForKeysym(const KeymapTable& table, unsigned long keysym, int fallback)
{
    if (keysym == 0) return fallback;
    for (const auto& [code, groups] : table.keys) {
        if (groups.empty()) continue;
        const auto group = std::size_t(std::max(table.activeGroup, 0)) % groups.size();
        if (sameSymbol(groups[group], keysym)) return code;
    }
    std::size_t groupCount = 0;
    for (const auto& entry : table.keys) groupCount = std::max(groupCount, entry.second.size());
    for (std::size_t group = 0; group < groupCount; ++group) {
        for (const auto& [code, groups] : table.keys) {
            if (group < groups.size() && sameSymbol(groups[group], keysym)) return code;
        }
    }
    return fallback;
}
