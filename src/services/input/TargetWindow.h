#pragma once

#include "platform/DesktopSession.h"

#include <QString>
#include <QtGlobal>

// The window a paste or a copy goes to, as it is when it begins.
struct TargetWindow {
    quint64 window = 0;              // 0: no window is active or has the focus
    bool own = false;                // one of Tovrin's own windows
    bool terminal = false;
    bool pastesFromPrimary = false;  // the xterm family
    QString application;             // the window's class, for what earlier pastes showed about it

    static TargetWindow current();

    // The keys that paste here: Shift+Insert in the xterm family, Ctrl+Shift+V
    // in other terminals, Ctrl+V elsewhere.
    Chord pasteChord() const;
};
