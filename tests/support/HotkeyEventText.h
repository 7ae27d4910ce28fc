#pragma once

#include "services/input/HotkeyMonitor.h"

#include <QString>

// A hotkey event as the gesture tables write it: "start", "start(command)", "stop", "cancel".
inline QString describe(const HotkeyMonitor::Event& e)
{
    using Kind = HotkeyMonitor::Event::Kind;
    switch (e.kind) {
    case Kind::start: return e.command ? QStringLiteral("start(command)") : QStringLiteral("start");
    case Kind::stop: return QStringLiteral("stop");
    case Kind::cancel: return QStringLiteral("cancel");
    }
    return {};
}
