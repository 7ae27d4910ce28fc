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
    void observeSelectionRequests(std::function<void(const ClipboardRequest&)> observer) override
    {
        selectionObserver = std::move(observer);
    }
    // Windows belong to the same program when their ids agree above the low 16 bits.
    bool sameProgram(quint64 window, quint64 other) override { return window >> 16 == other >> 16; }
    std::optional<quint64> selectionOwner(Selection selection) override
    {
        return selection == Selection::primary ? primaryOwner : std::nullopt;
    }

    // Another program asks for a selection this process owns.
    void request(Selection selection, quint64 requestor, bool formatsOnly = false)
    {
        if (selectionObserver) selectionObserver({selection, requestor, formatsOnly});
    }

    bool keyboardAccess = true;
    bool heldModifiers = false;
    std::optional<WindowInfo> active;
    QList<Chord> posted;
    std::function<void(const Chord&)> onPost;  // e.g. a target program answering Ctrl+C
    std::function<void(const ClipboardRequest&)> selectionObserver;
    std::optional<quint64> primaryOwner;
};
