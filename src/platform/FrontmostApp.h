#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The application in front: the owner of the active window.
struct FrontmostApp {
    QString id;            // desktop-file ID without ".desktop" (the WM_CLASS class when none matches)
    QString name;          // the desktop file's Name, else the class
    qint64 pid = 0;        // _NET_WM_PID, 0 when the window does not say
    quint64 window = 0;    // the active window
    bool terminal = false; // a terminal emulator
    bool pastesFromPrimary = false; // the xterm family: pastes PRIMARY with Shift+Insert
    friend bool operator==(const FrontmostApp&, const FrontmostApp&) = default;
};

// The application whose window is active, or nothing when no window is active
// or the active window is one of Tovrin's own. Desktop files are re-read only
// when one of the application folders has changed.
std::optional<FrontmostApp> frontmostApplication();
