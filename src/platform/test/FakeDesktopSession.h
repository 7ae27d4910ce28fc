#pragma once

#include "platform/DesktopSession.h"

#include <QList>
#include <functional>

// A desktop for tests: a settable active window and held-modifier state, and a
// record of every chord posted. Install with DesktopSession::setCurrentForTesting.
class FakeDesktopSession : public DesktopSession {
public:
    bool canPostKeys() override { return keyboardAccess; }
    std::optional<WindowInfo> activeWindow() override { return active; }
    bool modifiersHeld() override { return heldModifiers; }
    bool post(const Chord& chord) override
    {
        if (!keyboardAccess) return false;
        posted.append(chord);
        if (onPost) onPost(chord);
        return true;
    }

    bool keyboardAccess = true;
    bool heldModifiers = false;
    std::optional<WindowInfo> active;
    QList<Chord> posted;
    std::function<void(const Chord&)> onPost;  // e.g. a target program answering Ctrl+C
};
