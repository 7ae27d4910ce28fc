#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

// A top-level window of another program, as the window manager reports it.
struct WindowInfo {
    quint64 id = 0;
    qint64 pid = 0;          // _NET_WM_PID; 0 when the window does not say
    QString instance;        // WM_CLASS instance name
    QString windowClass;     // WM_CLASS class name
    QStringList statedIds;   // _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE, where set
    QString clientMachine;   // WM_CLIENT_MACHINE: the computer the window's program runs on
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// The keys Tovrin posts.
enum class SyntheticKey { v, c, enter, insert };

// The two selections a paste uses: CLIPBOARD (Ctrl+V) and PRIMARY (the
// xterm family's Shift+Insert, and the text selected in a terminal).
enum class Selection { clipboard, primary };

// Another program's request for a selection this process owns.
struct ClipboardRequest {
    Selection selection = Selection::clipboard;
    quint64 requestor = 0;     // the window the answer goes to
    bool formatsOnly = false;  // it asked only which formats there are (TARGETS), not for the contents
};

struct Chord {
    bool ctrl = false;
    bool shift = false;
    SyntheticKey key = SyntheticKey::v;
    friend bool operator==(const Chord&, const Chord&) = default;
};

// What the text inserter needs from the desktop: the active window, the keys
// the user is holding, and synthetic key presses. All calls run on the GUI thread.
class DesktopSession {
public:
    virtual ~DesktopSession() = default;

    // "Keyboard access": synthetic keys can be posted to other programs.
    virtual bool canPostKeys() = 0;
    // The active window (_NET_ACTIVE_WINDOW; where the window manager sets
    // none, the top-level window holding the input focus), or nothing.
    virtual std::optional<WindowInfo> activeWindow() = 0;
    // Whether any modifier key (Shift, Ctrl, Alt, Super, AltGr, ...) is held down.
    virtual bool modifiersHeld() = 0;
    // Presses and releases the chord with the keycodes of the current layout;
    // false when nothing could be posted.
    virtual bool post(const Chord& chord) = 0;

    // Calls `observer` for every request for a selection this process owns,
    // just before it is answered. One observer: a new one replaces the last.
    virtual void observeSelectionRequests(std::function<void(const ClipboardRequest&)> observer) = 0;
    // Whether two windows belong to one program: the same client connection
    // (a program's top-level window and the hidden window it reads selections
    // with), or two connections of one local process (some programs read the
    // clipboard over a connection of their own). Where the process of either
    // is unknown, only the same connection counts.
    virtual bool sameProgram(quint64 window, quint64 other) = 0;
    // The window owning the selection, or nothing.
    virtual std::optional<quint64> selectionOwner(Selection selection) = 0;

    // The session Tovrin runs in: X11 on the xcb platform, otherwise one that
    // can post nothing and sees no windows.
    static DesktopSession& current();
    // Replaces the session for tests; nullptr restores the real one.
    static void setCurrentForTesting(DesktopSession* session);
};
