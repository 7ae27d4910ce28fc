#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// A top-level window of another program, as the window manager reports it.
struct WindowInfo {
    quint64 id = 0;
    qint64 pid = 0;          // _NET_WM_PID; 0 when the window does not say
    QString instance;        // WM_CLASS instance name
    QString windowClass;     // WM_CLASS class name
    QStringList statedIds;   // _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE, where set
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// The keys Tovrin posts.
enum class SyntheticKey { v, c, enter };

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
    // The active window (_NET_ACTIVE_WINDOW), or nothing.
    virtual std::optional<WindowInfo> activeWindow() = 0;
    // Whether any modifier key (Shift, Ctrl, Alt, Super, AltGr, ...) is held down.
    virtual bool modifiersHeld() = 0;
    // Presses and releases the chord with the keycodes of the current layout;
    // false when nothing could be posted.
    virtual bool post(const Chord& chord) = 0;

    // The session Tovrin runs in: X11 on the xcb platform, otherwise one that
    // can post nothing and sees no windows.
    static DesktopSession& current();
    // Replaces the session for tests; nullptr restores the real one.
    static void setCurrentForTesting(DesktopSession* session);
};
